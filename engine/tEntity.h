// Named engine objects. An entity does not keep its name, only a 64-bit hash of it (its UID);
// stores are keyed by the UID and searched through a class filter, so that a lookup by name
// returns only an object of the wanted class.
#pragma once
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "tRefCounted.h"

class tEntity : public tRefCounted {
public:
    tEntity() = default;
    ~tEntity() override = default;

    // The name hash: 0 for null; otherwise for each byte up to the terminating zero,
    // uid = uid * 65599 (mod 2^64), then uid ^= the byte sign-extended to 64 bits. The empty text
    // gives 0 as well, and case matters.
    static uint64_t MakeUID(const char* name) {
        uint64_t uid = 0;
        if (!name) return 0;
        for (const char* c = name; *c; ++c)
            uid = (uid * 65599u) ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(*c)));
        return uid;
    }

    void SetName(const char* name) { uid = MakeUID(name); }
    void SetUID(uint64_t value) { uid = value; }
    void CopyName(const tEntity* other) {
        if (other) uid = other->uid;
    }
    uint64_t GetUID() const { return uid; }

private:
    uint64_t uid = 0;  // 0: no name
};

// A class filter for store lookups: the entity when it passes, else null.
class tSafeEntityCasterBase {
public:
    virtual tEntity* safe_cast(tEntity* entity) = 0;

protected:
    ~tSafeEntityCasterBase() = default;
};

// Passes an entity of class T or a class derived from it (checked run-time cast). An entity of
// exactly class T, the common case, is recognised by its type alone; only another class takes the
// full cast (none for a final T, which has no derived classes).
template <class T>
class tSafeEntityCaster : public tSafeEntityCasterBase {
public:
    tEntity* safe_cast(tEntity* entity) override {
        if (!entity) return nullptr;
        if (typeid(*entity) == typeid(T)) return static_cast<T*>(entity);
        if constexpr (std::is_final_v<T>) return nullptr;
        else return dynamic_cast<T*>(entity);
    }
    // The entity a lookup through this filter found, as a T.
    static T* As(tEntity* found) { return static_cast<T*>(found); }
};

template <>
inline tEntity* tSafeEntityCaster<tEntity>::safe_cast(tEntity* entity) {
    return entity;
}

// Passes only an entity whose most-derived class is exactly the example's: neither a derived nor
// a base class. The inventory finds name collisions with it.
class tSafeCasterObj : public tSafeEntityCasterBase {
public:
    explicit tSafeCasterObj(tEntity* example) : example(example) {}
    tEntity* safe_cast(tEntity* entity) override {
        return entity && example && typeid(*entity) == typeid(*example) ? entity : nullptr;
    }

private:
    tEntity* example;
};

// The store interface loaders are given: the inventory and the load manager's private buffer.
class tEntityStore : public tRefCounted {
public:
    virtual tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) = 0;
    virtual void Store(tEntity* entity) = 0;
};
