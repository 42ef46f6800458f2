/*
 * Records the messages that pass through the message handler so that tests can inspect them
 * afterwards. The fixture attaches a new capture as a listener for each test, and Process turns
 * each message into an entry with its ids. A table keyed by category and message id supplies the
 * class name and a function that copies the message as its own type.
 */
#include "message_capture.h"

#include <map>
#include <utility>

#include "BErrHandler.h"
#include "BMsgDebug.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgRegistrar.h"
#include "BMsgSound.h"
#include "BMsgStat.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "ZHMessages.h"

namespace {

typedef std::shared_ptr<const BMsgMessage> (*Copier)(const BMsgMessage& msg);

struct Kind {
    const char* name = nullptr;
    Copier copy = nullptr;
};

// Copies are built in ordinary memory: the message pools are never touched.
template <class T>
std::shared_ptr<const BMsgMessage> CopyAs(const BMsgMessage& msg) {
    // The cast is unchecked. It holds only because the table picks T by the same category and
    // message id that T is registered under.
    return std::make_shared<T>(static_cast<const T&>(msg));
}

template <class T>
void Add(std::map<std::pair<uint8_t, uint8_t>, Kind>& kinds) {
    Kind kind;
    kind.name = BMsgRegistrar<T>::s_ClassName;
    kind.copy = &CopyAs<T>;
    // Two classes with the same pair of ids would share one slot, and the later one would win.
    kinds[{BMsgRegistrar<T>::CATID, BMsgRegistrar<T>::MSGID}] = kind;
}

// The classes by (category, message id), from their registration.
const std::map<std::pair<uint8_t, uint8_t>, Kind>& Kinds() {
    // Built once, when the first message is captured, and not refreshed afterwards. A class left
    // out of this list is captured with its ids only.
    static const std::map<std::pair<uint8_t, uint8_t>, Kind> kinds = [] {
        std::map<std::pair<uint8_t, uint8_t>, Kind> k;
        Add<BMsgPlayframeSetup>(k);
        Add<BMsgPlayframeCreate>(k);
        Add<BMsgPlayframeSetPos>(k);
        Add<BMsgPlayframeMoveToPos>(k);
        Add<BMsgPlayframeMoveGrpRelative>(k);
        Add<BMsgPlayframeClear>(k);
        Add<BMsgPlayframeDestroyAll>(k);
        Add<BMsgZentriCustomEvent>(k);
        Add<BMsgPlayframeListPushPiece>(k);
        Add<BMsgPlayframeListPopPiece>(k);
        Add<BMsgPlayframeSetVisible>(k);
        Add<BMsgWorldPause>(k);
        Add<BMsgWorldResume>(k);
        Add<BMsgWorldRestart>(k);
        Add<BMsgWorldExit>(k);
        Add<BMsgWorldGameOver>(k);
        Add<BMsgWorldNextLevel>(k);
        Add<BMsgWorldEnvironment>(k);
        Add<BMsgWorldScoreboardText>(k);
        Add<BMsgWorldGameEnd>(k);
        Add<BMsgUserInput>(k);
        Add<BMsgSound>(k);
        Add<BMsgMoodMessage>(k);
        Add<BMsgIntensityMessage>(k);
        Add<BMsgNetTest>(k);
        Add<BMsgNetKeepalive>(k);
        Add<BMsgGoal>(k);
        Add<BMsgRank>(k);
        Add<BMsgStartTimer>(k);
        Add<BMsgSetTimer>(k);
        Add<BMsgEndTimer>(k);
        Add<BMsgDebug>(k);
        return k;
    }();
    return kinds;
}

}  // namespace

// A null message is refused. Any other is recorded and reported as handled, even when its class is
// not in the table.
bool MessageCapture::Process(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (!msg.GetPtr()) return false;
    Entry entry;
    entry.player = msg->GetPlayerID();
    entry.category = msg->GetCatagoryID();
    entry.message = msg->GetMessageID();
    auto kind = Kinds().find({entry.category, entry.message});
    if (kind != Kinds().end() && kind->second.name) {
        entry.className = kind->second.name;
        // Copying as the registered class keeps the derived fields, and the entry does not depend
        // on the original message staying alive.
        entry.copy = kind->second.copy(*msg.GetPtr());
    }
    m_Entries.push_back(entry);
    return true;
}

// Gives one name per entry in order of arrival, so positions match m_Entries even where a class
// was not found.
std::vector<std::string> MessageCapture::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : m_Entries) names.push_back(e.className);
    return names;
}

BUtlSmartPointer<MessageCapture> MakeCapture() { return BUtlSmartPointer<MessageCapture>(new MessageCapture); }

BUtlSmartPointer<BMsgMessageListener> AsListener(const BUtlSmartPointer<MessageCapture>& capture) {
    return BUtlSmartPointerCast<BMsgMessageListener>(capture);
}

// Message classes are registered once per process, while the errors and the capture start fresh
// for each test.
void CapturedMessages::SetUp() {
    static bool registered = false;
    if (!registered) {
        ZHMessages::RegisterMessages();
        registered = true;
    }
    BErrHandler::GetInstance()->ClearErrors();
    m_Capture = MakeCapture();
    BMsgHandler::GetInstance()->AttachListener(AsListener(m_Capture));
}

void CapturedMessages::TearDown() {
    // Skipped when no handler exists. Otherwise the handler is ended before the fixture lets go of
    // its capture.
    if (BMsgHandler::sInstance) BMsgHandler::sInstance->Terminate();
    m_Capture = BUtlSmartPointer<MessageCapture>();
}
