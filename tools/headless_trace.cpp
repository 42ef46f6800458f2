#include "headless_trace.h"

#include <cstring>

#include "BMsgMessage.h"
#include "BUtlBoid.h"

namespace zvplay {

namespace {

// A binary stream with no room: every write overflows into the hash, byte for byte in order.
class HashingBoid final : public BUtlBoid {
public:
    explicit HashingBoid(uint64_t* hash) : BUtlBoid(m_Room, 0, false), m_Out(hash) {}
    BErrCode WriteOverflow(const unsigned char* bytes, unsigned int count) override {
        *m_Out = HashBytes(*m_Out, bytes, count);
        SetBroken(false);
        return BErrCode(0);
    }

private:
    unsigned char m_Room[1] = {};
    uint64_t* m_Out;
};

}  // namespace

MessageTrace::MessageTrace() : BMsgMessageListener(BUtlString("HeadlessTrace")) {}

void MessageTrace::Reset() {
    m_Hash = kHashStart;
    m_Count = 0;
    m_ByClass.clear();
}

bool MessageTrace::Process(BUtlSmartPointer<BMsgMessage> msg) {
    const BMsgMessage* message = msg.GetPtr();
    if (!message) return false;
    const char* name = message->GetClassName();
    m_Hash = HashBytes(m_Hash, name, std::strlen(name) + 1);
    m_Hash = HashValue(m_Hash, message->GetPlayerID());
    HashingBoid boid(&m_Hash);
    message->WriteTo(boid);
    ++m_Count;
    auto counted = m_ByClass.find(name);
    if (counted == m_ByClass.end()) counted = m_ByClass.emplace(name, 0).first;
    ++counted->second;
    if (m_Echo) {
        BUtlString text = message->ToHumanString();
        std::fprintf(m_Echo, "%s\n", text.GetChars());
    }
    return false;
}

}  // namespace zvplay
