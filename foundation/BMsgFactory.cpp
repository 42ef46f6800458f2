/*
 * Keeps two maps from a class to its creator and destroyer functions. Creation goes by name and
 * ends in CreateAt, which runs the creator and clears the result; release goes by the ids the
 * message carries, through FindId. Failures become soft errors if an error handler exists, and
 * creation then returns null.
 */
#include "BMsgFactory.h"

#include "BErrHandler.h"

namespace {

void ReportUnregistered() {
    if (BErrHandler* handler = BErrHandler::GetInstance())
        handler->SoftError("", 0, BErrCode(BErrCode::UNREGISTERED_MESSAGE));
}

}  // namespace

BMsgFactory::BMsgFactory() : m_ById(INITIAL_ENTRIES), m_ByName(INITIAL_ENTRIES) { ++s_Generation; }

void BMsgFactory::RegisterMsg(const BUtlString& name, uint8_t category, uint8_t message, BMsgCreator create,
                              BMsgDestroyer destroy) {
    BMsgFactory* factory = GetInstance();
    // Without a factory the registration is dropped silently, so the factory must exist first.
    if (!factory) return;
    factory->RegisterMessageByString(name, create, destroy);
    factory->RegisterMessage(category, message, create, destroy);
}

void BMsgFactory::RegisterMessageByString(const BUtlString& name, BMsgCreator create, BMsgDestroyer destroy) {
    m_ByName[name] = Functions(create, destroy);
    ++s_Generation;
}

void BMsgFactory::RegisterMessage(uint8_t category, uint8_t message, BMsgCreator create,
                                  BMsgDestroyer destroy) {
    // The generation stays as it is: handles hold indices into m_ByName only.
    m_ById[IdPair(category, message)] = Functions(create, destroy);
    // Entries are never removed, so an entry's index stays its own.
    if (category < TABLE_IDS && message < TABLE_IDS)
        m_IdTable[category][message] = static_cast<int16_t>(m_ById.Find(IdPair(category, message)) + 1);
}

int BMsgFactory::FindId(uint8_t category, uint8_t message) const {
    // The table stores index + 1, so entry 5 is kept as 6, and an untouched 0 gives -1.
    if (category < TABLE_IDS && message < TABLE_IDS) return m_IdTable[category][message] - 1;
    return m_ById.Find(IdPair(category, message));
}

BUtlSmartPointer<BMsgMessage> BMsgFactory::CreateMessage(const BUtlString& name) {
    return CreateAt(m_ByName.Find(name), name.GetChars());
}

BUtlSmartPointer<BMsgMessage> BMsgFactory::CreateMessage(const char* name, BMsgClassHandle& handle) {
    // Compares the pointer, not the characters: equal text at another address only costs a new
    // search, but the text behind a kept pointer must not change. A failed search is cached too,
    // as -1, until the next registration.
    if (handle.name != name || handle.generation != s_Generation) {
        // Names are kept unique (ignoring case), so the index found stays the one match.
        handle.index = m_ByName.Find(BUtlString(name));
        handle.name = name;
        handle.generation = s_Generation;
    }
    return CreateAt(handle.index, name);
}

BUtlSmartPointer<BMsgMessage> BMsgFactory::CreateAt(int i, const char* name) {
    BUtlSmartPointer<BMsgMessage> result;
    if (i < 0 || !m_ByName.PairAt(i).second.first) {
        ReportUnregistered();
        return result;
    }
    result = m_ByName.PairAt(i).second.first();
    if (!result.GetPtr()) {
        // Every slot of the class is alive; the sender skips the message.
        if (BErrHandler* handler = BErrHandler::GetInstance())
            handler->SoftError("", 0, "Message pool full: %s", name ? name : "");
        return result;
    }
    // Virtual, so the class's own Clear resets what a reused object may still hold.
    result->Clear();
    return result;
}

void BMsgFactory::DestroyMessage(BUtlSmartPointer<BMsgMessage> msg) {
    if (!msg.GetPtr()) return;
    // Uses the message's current ids, so changing them after creation selects another destroyer or
    // none.
    const int i = FindId(msg->GetCatagoryID(), msg->GetMessageID());
    if (i < 0 || !m_ById.PairAt(i).second.second) {
        ReportUnregistered();
        return;
    }
    m_ById.PairAt(i).second.second(msg);
}
