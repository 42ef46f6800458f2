// Registration of one message class T: constructing a BMsgRegistrar<T> stores T's ids and name,
// registers T's creator and destroyer with the factory and sets up T's pool. The registrar is
// never deleted and carries no data of its own.
#pragma once
#include <cstdint>

#include "BMsgFactory.h"
#include "BMsgMessage.h"
#include "BUtlSmartPointer.h"
#include "guMemory.h"

template <class T>
class BMsgRegistrar : public BMsgMessage {
public:
    GU_MEMORY_CLASS_OPERATORS

    BMsgRegistrar(uint8_t category, uint8_t message, const char* className)
        : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {
        MSGID = message;
        CATID = category;
        s_ClassName = className;
        BMsgFactory::RegisterMsg(BUtlString(className), category, message, CreateThis, DestroyThis);
        T::InitializeMsgs();
    }
    ~BMsgRegistrar() override = default;

    const char* GetClassName() const override { return s_ClassName; }

    // A new T in its pool with T's ids; the player id stays NULLID. Null when the pool is full
    // (T's operator new gives null and no T is built).
    static BUtlSmartPointer<BMsgMessage> CreateThis() {
        T* msg = new T;
        if (!msg) return BUtlSmartPointer<BMsgMessage>();
        msg->SetMessageID(MSGID);
        msg->SetCatagoryID(CATID);
        return BUtlSmartPointer<BMsgMessage>(msg);
    }
    // Drops the reference it was given.
    static void DestroyThis(BUtlSmartPointer<BMsgMessage> msg) { msg = BUtlSmartPointer<BMsgMessage>(); }

    static inline uint8_t MSGID = NULLID;
    static inline uint8_t CATID = NULLID;
    static inline const char* s_ClassName = nullptr;
};
