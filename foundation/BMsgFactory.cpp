#include "BMsgFactory.h"

#include "BErrHandler.h"

namespace {

void ReportUnregistered() {
    if (BErrHandler* handler = BErrHandler::GetInstance())
        handler->SoftError("", 0, BErrCode(BErrCode::UNREGISTERED_MESSAGE));
}

}  // namespace

BMsgFactory::BMsgFactory() : m_ById(INITIAL_ENTRIES), m_ByName(INITIAL_ENTRIES) {}

void BMsgFactory::RegisterMsg(const BUtlString& name, uint8_t category, uint8_t message, BMsgCreator create,
                              BMsgDestroyer destroy) {
    BMsgFactory* factory = GetInstance();
    if (!factory) return;
    factory->RegisterMessageByString(name, create, destroy);
    factory->RegisterMessage(category, message, create, destroy);
}

void BMsgFactory::RegisterMessageByString(const BUtlString& name, BMsgCreator create, BMsgDestroyer destroy) {
    m_ByName[name] = Functions(create, destroy);
}

void BMsgFactory::RegisterMessage(uint8_t category, uint8_t message, BMsgCreator create,
                                  BMsgDestroyer destroy) {
    m_ById[IdPair(category, message)] = Functions(create, destroy);
}

BUtlSmartPointer<BMsgMessage> BMsgFactory::CreateMessage(const BUtlString& name) {
    BUtlSmartPointer<BMsgMessage> result;
    const int i = m_ByName.Find(name);
    if (i < 0 || !m_ByName.PairAt(i).second.first) {
        ReportUnregistered();
        return result;
    }
    result = m_ByName.PairAt(i).second.first();
    if (!result.GetPtr()) {
        // Every slot of the class is alive; the sender skips the message.
        if (BErrHandler* handler = BErrHandler::GetInstance())
            handler->SoftError("", 0, "Message pool full: %s", name.GetChars());
        return result;
    }
    result->Clear();
    return result;
}

void BMsgFactory::DestroyMessage(BUtlSmartPointer<BMsgMessage> msg) {
    if (!msg.GetPtr()) return;
    const int i = m_ById.Find(IdPair(msg->GetCatagoryID(), msg->GetMessageID()));
    if (i < 0 || !m_ById.PairAt(i).second.second) {
        ReportUnregistered();
        return;
    }
    m_ById.PairAt(i).second.second(msg);
}
