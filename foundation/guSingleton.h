// Base of the game's managers: one instance per type, created on first use in allocator 0 and
// living until its Terminate.
#pragma once

#include "guMemory.h"

// Reports a singleton whose memory could not be allocated (a fatal error for the error handler).
void guSingletonCreationFailed(unsigned int size);

template <class T>
class guSingleton {
public:
    GU_MEMORY_CLASS_OPERATORS

    // The instance, created and initialised on the first call. Null, after a fatal error has been
    // reported, when its memory cannot be allocated.
    static T* GetInstance() {
        if (!sInstance) {
            T* instance = new (0) T;
            if (!instance) {
                guSingletonCreationFailed(static_cast<unsigned int>(sizeof(T)));
                return nullptr;
            }
            sInstance = instance;
            instance->Initialize();
        }
        return sInstance;
    }

    virtual void Initialize() {}
    virtual void Reset() {}
    // Deletes the instance; the next GetInstance creates a new one.
    virtual void Terminate() { delete this; }
    virtual ~guSingleton() { sInstance = nullptr; }

    // Set by GetInstance; a class whose instance is made some other way sets it in its constructor.
    static inline T* sInstance = nullptr;

protected:
    guSingleton() = default;
    guSingleton(const guSingleton&) = delete;
    guSingleton& operator=(const guSingleton&) = delete;
};
