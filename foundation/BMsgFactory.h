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

// A sender's note of where the factory keeps a class it creates often: the name it was found
// under and the registrations it was found after. A sender keeps one per class (a static);
// the factory fills it at the first creation and looks the name up again only when the name or
// the registrations have changed since.
struct BMsgClassHandle {
    const char* name = nullptr;
    int index = -1;
    uint32_t generation = 0;
};

class BMsgFactory : public guSingleton<BMsgFactory> {
public:
    typedef BUtlPair<BMsgCreator, BMsgDestroyer> Functions;
    typedef BUtlPair<uint8_t, uint8_t> IdPair;

    static constexpr int INITIAL_ENTRIES = 48;

    BMsgFactory();
    ~BMsgFactory() override { ++s_Generation; }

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
    // The same for a class name kept in the handle: the same result, errors included, without a
    // search of the names once the handle has found the class.
    BUtlSmartPointer<BMsgMessage> CreateMessage(const char* name, BMsgClassHandle& handle);
    // Hands msg to its class's destroyer, which drops that reference; the message goes back to
    // its pool once the last reference anywhere is gone. A soft error "Unregistered message" when
    // its id pair is not registered.
    void DestroyMessage(BUtlSmartPointer<BMsgMessage> msg);

    int GetNameCount() const { return m_ByName.Size(); }
    int GetIdCount() const { return m_ById.Size(); }
    // The registered name at index i (registration order), for tools and tests.
    const BUtlString& GetNameAt(int i) const { return m_ByName.PairAt(i).first; }

private:
    // The class at index i of the names (-1: none), created as CreateMessage does.
    BUtlSmartPointer<BMsgMessage> CreateAt(int i, const char* name);
    // Index of the id pair's entry, or -1: from the table for the ids below 16 that every
    // registered class has, else by search.
    int FindId(uint8_t category, uint8_t message) const;

    static constexpr int TABLE_IDS = 16;

    // Changes with every registration and every factory made or destroyed, so that no handle
    // outlives what it found.
    static inline uint32_t s_Generation = 1;

    BUtlMap<IdPair, Functions> m_ById;
    BUtlMap<BUtlString, Functions> m_ByName;
    // Index in m_ById + 1 of each (category, message) pair below TABLE_IDS; 0: not registered.
    int16_t m_IdTable[TABLE_IDS][TABLE_IDS] = {};
};
