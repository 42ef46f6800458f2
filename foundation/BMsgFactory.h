// The message factory: every message class is registered under its name and under its
// (category, message) id pair with a function that creates an object of the class in its pool
// and one that lets an object go. Senders never construct messages: they ask the factory by name,
// fill the result and hand it to the handler.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BUtlMap.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "guSingleton.h"

typedef BUtlSmartPointer<BMsgMessage> (*BMsgCreator)();
typedef void (*BMsgDestroyer)(BUtlSmartPointer<BMsgMessage> msg);

class BMsgFactory : public guSingleton<BMsgFactory> {
public:
    typedef BUtlPair<BMsgCreator, BMsgDestroyer> Functions;
    typedef BUtlPair<uint8_t, uint8_t> IdPair;

    static constexpr int INITIAL_ENTRIES = 48;

    BMsgFactory();
    ~BMsgFactory() override = default;

    // Registers a class under both keys. An entry with the same name (ignoring case) or the
    // same id pair has its functions replaced; otherwise one is added.
    static void RegisterMsg(const BUtlString& name, uint8_t category, uint8_t message, BMsgCreator create,
                            BMsgDestroyer destroy);
    void RegisterMessageByString(const BUtlString& name, BMsgCreator create, BMsgDestroyer destroy);
    void RegisterMessage(uint8_t category, uint8_t message, BMsgCreator create, BMsgDestroyer destroy);

    // A new message of the named class (any letter case), already cleared; the caller holds the
    // only reference. Null, with a soft error, when no class has the name ("Unregistered
    // message") or the class's pool is full.
    BUtlSmartPointer<BMsgMessage> CreateMessage(const BUtlString& name);
    // Hands msg to its class's destroyer, which drops that reference; the message goes back to
    // its pool once the last reference anywhere is gone. A soft error "Unregistered message" when
    // its id pair is not registered.
    void DestroyMessage(BUtlSmartPointer<BMsgMessage> msg);

    int GetNameCount() const { return m_ByName.Size(); }
    int GetIdCount() const { return m_ById.Size(); }
    // The registered name at index i (registration order), for tools and tests.
    const BUtlString& GetNameAt(int i) const { return m_ByName.PairAt(i).first; }

private:
    BUtlMap<IdPair, Functions> m_ById;
    BUtlMap<BUtlString, Functions> m_ByName;
};
