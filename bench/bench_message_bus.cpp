// The message bus on a game-shaped listener tree: create by name + fill + send, then one pump,
// per message, for bursts of 1, 16, 256, 960 and 1,000 messages in a frame, beside a plain
// std::vector push-and-clear of the same message contents timed in the same run.
//
// Tree: eight top-level listeners (session, world manager, game world, front end, Mino, two
// rule-engine fronts and the sound manager, a filter on category 5) and the playframe filter
// (category 2) with four playframes that each take their own player's messages. Every receiver
// tests the ids and reads the fields it would use.
//
// Every allocation of the program goes through the game's memory front; a counting allocator
// stands in as the system-new allocator (over the main heap), so the figure heap_allocs_per_msg
// counts what the bus takes from the heap per message after warm-up. The warm-up starts with one
// frame as large as the pools allow, so every burst is measured after a larger one.
//
// Figures per burst: ns_per_msg (bus), vector_ns_per_msg (baseline), bus_over_vector (the ratio),
// heap_allocs_per_msg, and items_per_second. The burst mix is a piece's traffic (input, falling
// and ghost positions, moves, sounds, list and visibility changes, moods); in a burst larger than
// a class's pool the class is skipped once its pool is used up, as the game never holds more.
// BM_VectorMessages does the same for the three playframe classes that carry vectors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BAppMemory.h"
#include "bench_counting_allocator.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "ZHMessages.h"
#include "orvMemory.h"

namespace {

typedef BenchCountingAllocator CountingAllocator;

constexpr int kCountingAllocator = 20;
CountingAllocator g_Counter;

unsigned long long Allocations() {
    return g_Counter.allocations;
}

typedef BUtlSmartPointer<BMsgMessage> MsgPtr;
typedef BUtlSmartPointer<BMsgMessageListener> ListenerPtr;

volatile uint32_t g_Sink = 0;

// A top-level receiver: takes the categories in its mask and reads a field of what it takes.
class Receiver : public BMsgMessageListener {
public:
    Receiver(const char* name, uint32_t categories, uint8_t player = BMsgMessage::NULLID)
        : BMsgMessageListener(BUtlString(name)), m_Categories(categories), m_Player(player) {}
    bool Process(MsgPtr msg) override {
        const uint8_t category = msg->GetCatagoryID();
        if (!(m_Categories & (1u << category))) return false;
        if (m_Player != BMsgMessage::NULLID && msg->GetPlayerID() != m_Player) return false;
        switch (category) {
            case 4:
                g_Sink = g_Sink + BUtlSmartPointerCast<BMsgUserInput>(msg)->pressed;
                break;
            case 5:
                g_Sink = g_Sink + static_cast<uint32_t>(BUtlSmartPointerCast<BMsgSound>(msg)->parameter);
                break;
            case 6:
                g_Sink = g_Sink + msg->GetMessageID();
                break;
            default:
                g_Sink = g_Sink + 1;
                break;
        }
        return true;
    }

private:
    uint32_t m_Categories;
    uint8_t m_Player;
};

// A playframe: its own player's category-2 messages, dispatched on the message id.
class Playframe : public BMsgMessageListener {
public:
    explicit Playframe(uint8_t player) : BMsgMessageListener(BUtlString("playframe")), m_Player(player) {}
    bool Process(MsgPtr msg) override {
        if (msg->GetPlayerID() != m_Player) return false;
        switch (msg->GetMessageID()) {
            case 3:
                g_Sink = g_Sink + BUtlSmartPointerCast<BMsgPlayframeSetPos>(msg)->id;
                break;
            case 4:
                g_Sink = g_Sink + BUtlSmartPointerCast<BMsgPlayframeMoveToPos>(msg)->id;
                break;
            case 2:
                g_Sink = g_Sink +
                         static_cast<uint32_t>(BUtlSmartPointerCast<BMsgPlayframeCreate>(msg)->groups.Size());
                break;
            case 5:
                g_Sink = g_Sink + static_cast<uint32_t>(
                                      BUtlSmartPointerCast<BMsgPlayframeMoveGrpRelative>(msg)->ids.Size());
                break;
            case 6:
                g_Sink = g_Sink +
                         static_cast<uint32_t>(BUtlSmartPointerCast<BMsgPlayframeClear>(msg)->groups.Size());
                break;
            default:
                g_Sink = g_Sink + 1;
                break;
        }
        return true;
    }

private:
    uint8_t m_Player;
};

class SoundManager : public BMsgFilterListener {
public:
    SoundManager() : BMsgFilterListener(BUtlString("BSndManager"), NULLFILTER, 5, 1) {}
    bool Process(MsgPtr msg) override {
        g_Sink = g_Sink + static_cast<uint32_t>(BUtlSmartPointerCast<BMsgSound>(msg)->command);
        return true;
    }
};

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    guMemoryStartSystem();
    orvMemoryRegisterAllocator(kCountingAllocator, BAPP_HEAP_MAIN, &g_Counter);
    guMemorySetSystemNewAllocator(kCountingAllocator);
    ZHMessages::RegisterMessages();
    BMsgHandler* handler = BMsgHandler::GetInstance();
    const uint32_t cat = 1;
    handler->AttachListener(ListenerPtr(new Receiver("Session Manager", cat << 3)));
    handler->AttachListener(ListenerPtr(new Receiver("World Manager", cat << 3)));
    handler->AttachListener(ListenerPtr(new Receiver("Game World", (cat << 3) | (cat << 2))));
    handler->AttachListener(ListenerPtr(new Receiver("Front End Manager", (cat << 3) | (cat << 4))));
    handler->AttachListener(ListenerPtr(new Receiver("Mino", (cat << 4) | (cat << 6))));
    handler->AttachListener(ListenerPtr(new Receiver("QE Manager 0", cat << 4, 0)));
    handler->AttachListener(ListenerPtr(new Receiver("QE Manager 1", cat << 4, 1)));
    handler->AttachListener(ListenerPtr(new SoundManager));
    BMsgFilterListener* playframes = new BMsgFilterListener(
        BUtlString("playframeFilter"), BMsgFilterListener::NULLFILTER, 2, BMsgFilterListener::NULLFILTER);
    for (uint8_t player = 0; player < 4; ++player)
        playframes->AttachListener(ListenerPtr(new Playframe(player)));
    handler->AttachListener(ListenerPtr(playframes));
}

enum Kind : uint8_t {
    INPUT,
    SETPOS,
    MOVETO,
    SOUND,
    MOOD,
    INTENSITY,
    PUSH,
    POP,
    VISIBLE,
    DESTROYALL,
    CREATE,
    MOVEGRP,
    CLEAR
};

struct KindInfo {
    const char* name;
    int pool;
};
const KindInfo kKinds[] = {
    {"BMsgUserInput", BMsgUserInput::POOL_SIZE},
    {"BMsgPlayframeSetPos", BMsgPlayframeSetPos::POOL_SIZE},
    {"BMsgPlayframeMoveToPos", BMsgPlayframeMoveToPos::POOL_SIZE},
    {"BMsgSound", BMsgSound::POOL_SIZE},
    {"BMsgMoodMessage", BMsgMoodMessage::POOL_SIZE},
    {"BMsgIntensityMessage", BMsgIntensityMessage::POOL_SIZE},
    {"BMsgPlayframeListPushPiece", BMsgPlayframeListPushPiece::POOL_SIZE},
    {"BMsgPlayframeListPopPiece", BMsgPlayframeListPopPiece::POOL_SIZE},
    {"BMsgPlayframeSetVisible", BMsgPlayframeSetVisible::POOL_SIZE},
    {"BMsgPlayframeDestroyAll", BMsgPlayframeDestroyAll::POOL_SIZE},
    {"BMsgPlayframeCreate", BMsgPlayframeCreate::POOL_SIZE},
    {"BMsgPlayframeMoveGrpRelative", BMsgPlayframeMoveGrpRelative::POOL_SIZE},
    {"BMsgPlayframeClear", BMsgPlayframeClear::POOL_SIZE},
};

// One piece's traffic, repeated.
const Kind kPieceMix[] = {INPUT, SETPOS, SETPOS, SOUND, MOVETO,  INPUT,     SETPOS, SETPOS,
                          SOUND, MOOD,   POP,    PUSH,  VISIBLE, INTENSITY, INPUT,  DESTROYALL};
const Kind kVectorMix[] = {CREATE, MOVEGRP, CLEAR, CREATE};

// The burst: the mix repeated, skipping a class once its pool is used up.
std::vector<Kind> Burst(const Kind* mix, int mixSize, int n) {
    std::vector<Kind> burst;
    int used[sizeof kKinds / sizeof kKinds[0]] = {};
    for (int i = 0; static_cast<int>(burst.size()) < n && i < 100 * n + 100; ++i) {
        const Kind k = mix[i % mixSize];
        if (used[k] >= kKinds[k].pool) continue;
        ++used[k];
        burst.push_back(k);
    }
    return burst;
}

// What a sender writes into each message, the same for the bus and the baseline.
struct Record {
    Kind kind;
    uint8_t player;
    uint32_t a;
    uint32_t b;
    float f;
    const char* name;
};

Record Contents(Kind kind, int i) {
    return Record{
        kind,     static_cast<uint8_t>(i & 3), static_cast<uint32_t>(i), static_cast<uint32_t>(i * 7), 16.0f,
        "FX_MOVE"};
}

void Fill(const MsgPtr& m, const Record& r) {
    m->SetPlayerID(r.player);
    switch (r.kind) {
        case INPUT: {
            auto* p = static_cast<BMsgUserInput*>(m.GetPtr());
            p->pressed = r.a;
            p->held = r.b;
            break;
        }
        case SETPOS: {
            auto* p = static_cast<BMsgPlayframeSetPos*>(m.GetPtr());
            p->id = r.a;
            p->position = BMsgCell(4, static_cast<int8_t>(r.b & 15));
            p->rotation = 1;
            p->active = 1;
            break;
        }
        case MOVETO: {
            auto* p = static_cast<BMsgPlayframeMoveToPos*>(m.GetPtr());
            p->id = r.a;
            p->position = BMsgCell(4, 10);
            p->time = r.f;
            break;
        }
        case SOUND: {
            auto* p = static_cast<BMsgSound*>(m.GetPtr());
            p->name = r.name;
            p->command = BMsgSound::Play;
            break;
        }
        case MOOD:
            static_cast<BMsgMoodMessage*>(m.GetPtr())->mood = static_cast<int32_t>(r.a & 7);
            break;
        case INTENSITY:
            static_cast<BMsgIntensityMessage*>(m.GetPtr())->intensity = BMsgIntensityMessage::INTENSITY_MED;
            break;
        case PUSH: {
            auto* p = static_cast<BMsgPlayframeListPushPiece*>(m.GetPtr());
            p->id = r.a;
            p->list = BMsgPlayframeList::LIST_NEXT;
            break;
        }
        case POP:
            static_cast<BMsgPlayframeListPopPiece*>(m.GetPtr())->list = BMsgPlayframeList::LIST_NEXT;
            break;
        case VISIBLE:
            static_cast<BMsgPlayframeSetVisible*>(m.GetPtr())->id = r.a;
            break;
        case DESTROYALL:
            break;
        case CREATE: {
            // As the rule engine sends it: the group is filled in its slot, whose storage stays.
            auto* p = static_cast<BMsgPlayframeCreate*>(m.GetPtr());
            if (BMsgPlayframeCreate::BlkGrp* group = p->AppendGroup()) {
                group->id = r.a;
                for (int8_t x = 0; x < 4; ++x) group->minos.Append(SZynMino(x, 0, 1));
            }
            p->environment = ENVIRONMENT_ZENTRI;
            break;
        }
        case MOVEGRP: {
            auto* p = static_cast<BMsgPlayframeMoveGrpRelative*>(m.GetPtr());
            p->delta = BMsgCell(0, -1);
            for (uint32_t id = 0; id < 8; ++id) p->ids.Append(r.a + id);
            p->time = r.f;
            break;
        }
        case CLEAR: {
            auto* p = static_cast<BMsgPlayframeClear*>(m.GetPtr());
            p->kind = 1;
            p->duration = 500;
            for (uint32_t id = 0; id < 8; ++id) p->groups.Append(BMsgPlayframeClear::SClearGroup{r.a + id});
            break;
        }
    }
}

void OneFrame(const std::vector<Record>& burst, BMsgFactory* factory, BMsgHandler* handler) {
    for (const Record& r : burst) {
        MsgPtr m = factory->CreateMessage(kKinds[r.kind].name);
        if (!m.GetPtr()) continue;
        Fill(m, r);
        handler->Send(m);
    }
    handler->Pump();
}

// Every class of both mixes up to its pool size.
std::vector<Record> LargestFrame() {
    std::vector<Record> frame;
    for (const std::vector<Kind>& kinds : {Burst(kPieceMix, static_cast<int>(sizeof kPieceMix / sizeof kPieceMix[0]), 4096),
                                           Burst(kVectorMix, static_cast<int>(sizeof kVectorMix / sizeof kVectorMix[0]), 4096)})
        for (Kind k : kinds) frame.push_back(Contents(k, static_cast<int>(frame.size())));
    return frame;
}

void RunBus(benchmark::State& state, const Kind* mix, int mixSize) {
    SetUp();
    const int n = static_cast<int>(state.range(0));
    std::vector<Record> burst;
    for (Kind k : Burst(mix, mixSize, n)) burst.push_back(Contents(k, static_cast<int>(burst.size())));
    BMsgFactory* factory = BMsgFactory::GetInstance();
    BMsgHandler* handler = BMsgHandler::GetInstance();
    // Warm-up: the largest frame grows the queues to their largest size, then queues, string slots
    // and counters reach their working size for this burst.
    OneFrame(LargestFrame(), factory, handler);
    for (int i = 0; i < 3; ++i) OneFrame(burst, factory, handler);

    using Clock = std::chrono::steady_clock;
    double busNs = 0;
    unsigned long long frames = 0;
    const unsigned long long before = Allocations();
    for (auto _ : state) {
        const auto a = Clock::now();
        OneFrame(burst, factory, handler);
        busNs += std::chrono::duration<double, std::nano>(Clock::now() - a).count();
        ++frames;
    }
    const unsigned long long allocations = Allocations() - before;

    // The baseline: the same contents pushed into a std::vector and cleared, frame by frame.
    std::vector<Record> plain;
    plain.reserve(burst.size());
    double vectorNs = 0;
    for (unsigned long long f = 0; f < frames; ++f) {
        const auto a = Clock::now();
        for (const Record& r : burst) plain.push_back(r);
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        plain.clear();
        vectorNs += std::chrono::duration<double, std::nano>(Clock::now() - a).count();
    }

    const double messages = static_cast<double>(frames) * static_cast<double>(burst.size());
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.counters["burst"] = static_cast<double>(burst.size());
    state.counters["ns_per_msg"] = busNs / messages;
    state.counters["vector_ns_per_msg"] = vectorNs / messages;
    state.counters["bus_over_vector"] = busNs / vectorNs;
    state.counters["heap_allocs_per_msg"] = static_cast<double>(allocations) / messages;
    state.counters["msgs_per_s"] = messages / (busNs * 1e-9);
}

void BM_MessageBus(benchmark::State& state) {
    RunBus(state, kPieceMix, static_cast<int>(sizeof kPieceMix / sizeof kPieceMix[0]));
}
BENCHMARK(BM_MessageBus)->Arg(1)->Arg(16)->Arg(256)->Arg(960)->Arg(1000);

void BM_VectorMessages(benchmark::State& state) {
    RunBus(state, kVectorMix, static_cast<int>(sizeof kVectorMix / sizeof kVectorMix[0]));
}
BENCHMARK(BM_VectorMessages)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
