// The sound system: start-up and memory, output modes, the service and its update list,
// termination, statistics, aux effects and gains, and the host audio output it drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "byte_order.h"
#include "orvSoundHalListener.h"
#include "orvSoundVoiceGcn.h"
#include "sound_test_support.h"
#include "support/temp_folder.h"

using namespace sound_test;

namespace {

// Integer division, so the result is whole clock ticks; the tests multiply it by a count of
// milliseconds to move the host clock.
constexpr uint64_t kTicksPerMillisecond = HOST_OS_TIMER_CLOCK / 1000;

// An updatable object whose Update runs a test's function.
class Updatable final : public orvSoundUpdatableObject {
public:
    // The function receives the object itself, so a lambda written before the object exists can
    // still make it leave the list or release it from inside its own Update.
    explicit Updatable(std::function<void(Updatable*, unsigned int)> onUpdate) : m_OnUpdate(std::move(onUpdate)) {}
    void Update(unsigned int elapsed) override { m_OnUpdate(this, elapsed); }

private:
    std::function<void(Updatable*, unsigned int)> m_OnUpdate;
};

// An effect that logs what the system calls on it.
class RecordingEffect final : public orvSoundEffectGcn {
public:
    // The log is borrowed, not owned. The tests declare it before their effects, so it is
    // destroyed after the references they hold.
    RecordingEffect(std::string name, std::vector<std::string>* log, bool feeds) : m_Name(std::move(name)), m_Log(log) {
        // Decides whether attaching puts Process on the hardware bus: with true the bus gets the
        // callback, with false it has none.
        SetFeedsHardwareAux(feeds);
    }
    // Logs the index at the moment of the call, so an entry such as "hw attach 1" also shows that
    // the aux index was set before OnAttach ran.
    void OnAttach() override { m_Log->push_back(m_Name + " attach " + std::to_string(GetAuxIndex())); }
    void OnDetach() override { m_Log->push_back(m_Name + " detach"); }
    void UpdateParameters() override { m_Log->push_back(m_Name + " parameters"); }
    void GetAuxCallback(HostAxAuxCallback* callback, void** context) override {
        *callback = Process;
        *context = this;
    }
    // Leaves the buffers as they are; the tests compare its address to see which callback a bus
    // holds.
    static void Process(void*, void*) {}

private:
    std::string m_Name;
    std::vector<std::string>* m_Log;
};

// An effect of another class, which the system treats as none.
class ForeignEffect final : public IOrvSoundHalEffect {
public:
    // Counts instead of deleting, because the test keeps this object on the stack. A count of 0
    // afterwards means that any reference taken was given back.
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void OnAttach() override {}
    void UpdateParameters() override {}
    void OnDetach() override {}
    void GetAuxCallback(HostAxAuxCallback*, void**) override {}
    int refs = 0;
};

class SystemTest : public SoundTest {};

// Starts from nullptr, which is what the tests expect of a bus that no effect feeds. The context
// is not asked for.
HostAxAuxCallback AuxCallback(int bus) {
    HostAxAuxCallback callback = nullptr;
    hostAxControlAuxCallback(bus, &callback, nullptr);
    return callback;
}

}  // namespace

TEST_F(SystemTest, InitializeMemoryTakesAnAlignedRootAndSetsTheRate) {
    // 0x580000 is 5,767,168 bytes, the size the root region must report below in full, with
    // nothing taken off for alignment.
    IOrvSoundHalSystem* system = Start(0x580000, 2, 32000);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetNumAuxSends(), 2u);
    EXPECT_EQ(system->GetReferenceClock(), nullptr);
    EXPECT_EQ(hostArControlBlockCount(), 1);
    IOrvSoundHalMemoryRegion* root = system->GetRootMemoryRegion();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetSize(), 5767168u);
    IOrvMemoryObject* first = nullptr;
    // One byte is enough to get an address inside the root region and check its alignment and
    // lower bound.
    root->CreateMemoryObject(&first, 1, "first");
    ASSERT_NE(first, nullptr);
    // The pointer carries an audio RAM address, not one in main memory, so it is narrowed to 32
    // bits for the comparison and must not be dereferenced.
    auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first->GetMemoryAddress()));
    EXPECT_EQ(address % 32, 0u);
    EXPECT_GE(address, hostArGetBaseAddress());
    // Given back before termination, so that the test's own object is not among the live
    // allocations counted at the end.
    first->Release();
    EXPECT_EQ(hostAxControlDspSampleRate(), static_cast<uint32_t>(HOST_AI_SAMPLE_RATE_32KHZ));
    EXPECT_EQ(orvSoundVoiceGcn::s_HardwarePlaybackRate, 32000.0f);
    EXPECT_TRUE(hostAxControlAxRunning());
    EXPECT_TRUE(hostAxControlMixRunning());
    EXPECT_NE(orvSoundHalListener::GetInstance(), nullptr);

    orvSoundHalSystemTerminate();
    EXPECT_EQ(orvSoundHalSystemGet(), nullptr);
    EXPECT_EQ(hostArControlBlockCount(), 0);  // the block went back
    EXPECT_FALSE(hostAxControlAxRunning());
    EXPECT_FALSE(hostAxControlMixRunning());
    EXPECT_EQ(orvSoundHalListener::GetInstance(), nullptr);
    // Checked last: everything allocated through the sound allocator, the test's object included,
    // must have been freed by now.
    EXPECT_EQ(TestAllocator::Registered(kSound).Live(), 0);
}

TEST_F(SystemTest, MixingRates) {
    struct Case {
        unsigned int rate;
        uint32_t dspBefore, dspAfter;
        float playbackRate;
    } cases[] = {
        {32000, HOST_AI_SAMPLE_RATE_48KHZ, HOST_AI_SAMPLE_RATE_32KHZ, 32000.0f},
        {48000, HOST_AI_SAMPLE_RATE_32KHZ, HOST_AI_SAMPLE_RATE_48KHZ, 48000.0f},
        {44100, HOST_AI_SAMPLE_RATE_48KHZ, HOST_AI_SAMPLE_RATE_48KHZ, 32000.0f},  // the DSP keeps its rate
    };
    // In the first two cases the rate set beforehand differs from the expected one, so a start-up
    // that left the DSP alone would fail. At 44,100 the 48 kHz set beforehand must survive, while
    // the playback rate becomes 32,000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        orvSoundHalSystemInitialize(kSound);
        // Has to stand between the two start-up steps: InitializeMemory is the call whose effect
        // on the rate is measured.
        hostAiSetDspSampleRate(c.dspBefore);
        orvSoundHalSystemGet()->InitializeMemory(0x1000, 2, c.rate);
        EXPECT_EQ(hostAxControlDspSampleRate(), c.dspAfter);
        EXPECT_EQ(orvSoundVoiceGcn::s_HardwarePlaybackRate, c.playbackRate);
        orvSoundHalSystemTerminate();
    }
}

TEST_F(SystemTest, OutputModeFollowsTheConsoleSettingWithoutWritingItBack) {
    struct Case {
        uint32_t consoleMode;
        orvSoundOutputMode expected;
    } cases[] = {{0, orvSoundOutputMode_Mono}, {1, orvSoundOutputMode_Stereo}, {5, orvSoundOutputMode_Surround}};
    // Setting 5 is neither mono nor stereo. It must keep the mode already set, while 0 and 1 must
    // replace it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consoleMode);
        hostOsControlSetSoundMode(c.consoleMode);
        orvSoundHalSystemInitialize(kSound);
        auto* system = static_cast<orvSoundHalSystem*>(orvSoundHalSystemGet());
        system->SetOutputMode(orvSoundOutputMode_Surround, false);  // what an unknown setting leaves
        // Counted after the SetOutputMode call above, so the comparison covers InitializeMemory
        // alone.
        int writes = hostOsControlSoundModeWrites();
        system->InitializeMemory(0x1000, 2, 32000);
        EXPECT_EQ(system->GetOutputMode(), c.expected);
        // The count is needed next to the value check below: writing the same value back would
        // leave the setting equal and go unnoticed there.
        EXPECT_EQ(hostOsControlSoundModeWrites(), writes);
        EXPECT_EQ(hostOsGetSoundMode(), c.consoleMode);
        orvSoundHalSystemTerminate();
    }

    // Set by the game: the console's setting is mono or stereo, and surround reaches the listener.
    IOrvSoundHalSystem* system = Start();
    struct Set {
        orvSoundOutputMode mode;
        uint32_t console;
        bool surround;
    } sets[] = {{orvSoundOutputMode_Mono, 0, false}, {orvSoundOutputMode_Surround, 1, true},
                {orvSoundOutputMode_Stereo, 1, false}};
    // The order switches surround on and then off again, so the last entry also proves that the
    // listener's flag is cleared and not just set.
    for (const Set& s : sets) {
        // Without the second argument the call does change the console's setting, unlike the call
        // with false above. Surround is stored there as 1, the same as stereo.
        system->SetOutputMode(s.mode);
        EXPECT_EQ(system->GetOutputMode(), s.mode);
        EXPECT_EQ(hostOsGetSoundMode(), s.console);
        EXPECT_EQ(orvSoundHalListener::GetInstance()->GetSupportSurround(), s.surround);
    }
}

TEST_F(SystemTest, ServiceWalksTheUpdateListAgainAfterEveryChange) {
    IOrvSoundHalSystem* system = Start();
    std::vector<std::string> log;
    // The returned function keeps a reference to the log and the name's pointer; the names are
    // string literals, so the pointer stays valid.
    auto record = [&log](const char* name) {
        return [&log, name](Updatable*, unsigned int elapsed) { log.push_back(name + std::to_string(elapsed)); };
    };
    ref<Updatable> a = new (kSound) Updatable(record("a"));
    ref<Updatable> b = new (kSound) Updatable([&log](Updatable* self, unsigned int elapsed) {
        log.push_back("b" + std::to_string(elapsed));
        // Changes the list while the system is walking it, which is what makes the walk start
        // again from the head.
        self->LeaveUpdateList();  // as a clip that has started its load
    });
    ref<Updatable> c = new (kSound) Updatable(record("c"));
    a->JoinUpdateList();
    b->JoinUpdateList();
    c->JoinUpdateList();
    c->JoinUpdateList();  // already in: no second entry
    EXPECT_EQ(orvSoundUpdatableObject::s_UpdatingCount, 3u);

    // Seven milliseconds have to arrive as elapsed 7. The clock is not moved before the second
    // service, so that one passes 0.
    hostOsControlAdvanceTime(7 * kTicksPerMillisecond);
    // The list is c, b, a. c runs, b runs and leaves, the walk restarts at c and then reaches a.
    // An Update must therefore bear being called twice in one service with the same elapsed time.
    system->Service();
    // The head is the newest; after b leaves, the walk starts again and c is updated twice.
    EXPECT_EQ(log, (std::vector<std::string>{"c7", "b7", "c7", "a7"}));
    // Leaving the list does not destroy b, as the test still holds a reference; that is why three
    // updatable objects are counted further down.
    EXPECT_FALSE(b->IsInUpdateList());
    EXPECT_EQ(orvSoundUpdatableObject::s_UpdatingCount, 2u);

    // An object that releases its last reference inside its own Update.
    Updatable* d = new (kSound) Updatable([](Updatable* self, unsigned int) { self->Release(); });
    // The single reference, which the object drops in its own Update. It is kept as a raw pointer
    // because no holder may release it a second time, and it must not be used after the service.
    d->AddRef();
    d->JoinUpdateList();
    log.clear();
    system->Service();
    // d joined last and so is the head. It goes before anything else has run, and the restarted
    // walk then updates c and a once.
    EXPECT_EQ(log, (std::vector<std::string>{"c0", "a0"}));
    EXPECT_EQ(orvSoundUpdatableObject::s_UpdatingCount, 2u);
    EXPECT_EQ(orvSoundUpdatableObject::s_UpdatableCount, 3u);
    // The flag has to be down again after a walk whose current object was destroyed.
    EXPECT_FALSE(orvSoundUpdatableObject::s_Updating);
}

TEST_F(SystemTest, TerminateWaitsForQueuedOperations) {
    IOrvSoundHalSystem* system = Start();
    // Mono 16-bit, so 2 bytes a frame: the 32 frames loaded below fill the 64-byte block exactly.
    ref<IOrvSoundHalAudioFormat> format = MakeFormat(IOrvSoundHalAudioFormat::ENCODING_PCMB, 32000, 1, 16);
    IOrvMemoryObject* memory = nullptr;
    system->GetRootMemoryRegion()->CreateMemoryObject(&memory, 64, "held");
    // Noted now, because the memory object is released below and the audio RAM is read again after
    // the system has gone.
    auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory->GetMemoryAddress()));
    ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
    buffer->Initialize(format, memory, 32, false);
    memory->Release();
    MemoryDataSource source(format, Pattern(64));
    std::vector<std::string> log;
    CompletionProbe probe(&log, "");

    // The copy is held back until the fifth file service of the wait.
    hostArControlHoldTransfers(true);
    buffer->LoadAsync(&source, 0, 32, probe.Load());
    // Lives on the stack, so its reference counting does nothing.
    struct Releaser final : IOrvDispatchCallback {
        void AddRef() override {}
        void Release() override {}
        void OnDispatchCallack(void*) override {
            // Runs 1 to 4 queue the object again, and run 5 lets the copy go. The callbacks
            // advance only if Terminate keeps servicing the files while it waits.
            if (++runs == 5) {
                hostArControlHoldTransfers(false);
            } else {
                orvFileSystem::GetDispatcher()->QueueCallback(this, nullptr);
            }
        }
        int runs = 0;
    } releaser;
    orvFileSystem::GetDispatcher()->QueueCallback(&releaser, nullptr);
    // Drops the test's reference while the load is still pending; the load must complete and
    // report all the same.
    buffer = nullptr;
    orvSoundHalSystemTerminate();
    EXPECT_EQ(releaser.runs, 5);
    // The completion arrives with the full 32 frames, so the load was finished and not cancelled.
    EXPECT_EQ(log, (std::vector<std::string>{"load 32"}));
    EXPECT_TRUE(orvSoundBufferAsyncRequestGcn::IsQueueEmpty());
    EXPECT_EQ(orvSoundHalSystemGet(), nullptr);
    EXPECT_EQ(ReadAram(address, 64), Pattern(64));
}

TEST_F(SystemTest, StatsCountBuffersAndFreeAudioRam) {
    IOrvSoundHalSystem* system = Start();
    IOrvSoundHalSystem::Stats stats;
    // Filled with a pattern so that a field GetStats leaves unwritten shows up as a wrong value,
    // not as a lucky zero.
    std::memset(&stats, 0xAB, sizeof stats);
    system->GetStats(&stats);
    EXPECT_EQ(stats.buffers, 0u);
    EXPECT_EQ(stats.voices, 0u);
    EXPECT_EQ(stats.voicesPlaying, 0u);
    EXPECT_EQ(stats.positionalVoices, 0u);
    EXPECT_EQ(stats.positionalVoicesPlaying, 0u);
    EXPECT_EQ(stats.bufferBytes, 0u);
    EXPECT_EQ(stats.reserved, 0u);
    EXPECT_EQ(stats.freeAudioRamBytes, 5767168u - 1280u);  // the voices' silent buffer

    ref<IOrvSoundHalAudioFormat> format = MakeFormat(IOrvSoundHalAudioFormat::ENCODING_PCMB, 24000, 2, 16);
    IOrvMemoryObject* memory = nullptr;
    // The child reserves 100,000 bytes, but only the 4,000 used inside it may be missing from the
    // free total: 5,767,168 - 1,280 - 4,000 = 5,761,888.
    ref<IOrvSoundHalMemoryRegion> child = system->GetRootMemoryRegion()->CreateChildRegion(100000, "child");
    child->CreateMemoryObject(&memory, 4000, "buffer");
    ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
    // Stereo 16-bit is 4 bytes a frame, so 1,000 frames use the 4,000 bytes of the block.
    buffer->Initialize(format, memory, 1000, false);
    memory->Release();
    // Never initialized: it counts as a buffer but adds no bytes.
    ref<IOrvSoundHalBuffer> empty = orvSoundHalBufferCreate(kSound);
    system->GetStats(&stats);
    EXPECT_EQ(stats.buffers, 2u);
    EXPECT_EQ(stats.bufferBytes, 4000u);
    EXPECT_EQ(stats.freeAudioRamBytes, 5767168u - 1280u - 4000u);  // the child's own rest counts
}

TEST_F(SystemTest, AuxEffectsAttachOnceAndFeedTheirBus) {
    IOrvSoundHalSystem* system = Start();
    std::vector<std::string> log;
    ref<RecordingEffect> hardware = new (kSound) RecordingEffect("hw", &log, true);
    ref<RecordingEffect> soft = new (kSound) RecordingEffect("soft", &log, false);
    ForeignEffect foreign;

    system->SetAuxEffect(1, hardware);
    EXPECT_EQ(log, (std::vector<std::string>{"hw attach 1"}));
    EXPECT_EQ(AuxCallback(1), &RecordingEffect::Process);
    EXPECT_EQ(AuxCallback(0), nullptr);
    // The cast brings both sides to the interface type that GetAuxEffect returns.
    EXPECT_EQ(system->GetAuxEffect(1), static_cast<IOrvSoundHalEffect*>(hardware.Get()));

    // The same effect again: no detach, no attach, the bus as it was.
    system->SetAuxEffect(1, hardware);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(AuxCallback(1), &RecordingEffect::Process);

    system->SetAuxEffect(1, soft);
    // The old effect is detached before the new one attaches, so the two are never on the bus
    // together.
    EXPECT_EQ(log, (std::vector<std::string>{"hw attach 1", "hw detach", "soft attach 1"}));
    EXPECT_EQ(hardware->GetAuxIndex(), orvSoundEffectGcn::kDetached);
    // The replacement does not feed the bus, so the callback of the effect before it has to be
    // cleared and not left behind.
    EXPECT_EQ(AuxCallback(1), nullptr);

    // An effect of another class counts as none; other aux indices are ignored.
    system->SetAuxEffect(1, &foreign);
    EXPECT_EQ(system->GetAuxEffect(1), nullptr);
    EXPECT_EQ(log.back(), "soft detach");
    EXPECT_EQ(foreign.refs, 0);
    // There are two sends, so 0 and 1 are the valid indices. An ignored call must not attach the
    // effect either, hence the check of its index.
    system->SetAuxEffect(2, hardware);
    EXPECT_EQ(system->GetAuxEffect(2), nullptr);
    EXPECT_EQ(hardware->GetAuxIndex(), orvSoundEffectGcn::kDetached);
    system->SetAuxGain(5, 1.0f);
    EXPECT_EQ(system->GetAuxGain(5), 0.0f);

    system->SetAuxEffect(0, hardware);
    EXPECT_EQ(AuxCallback(0), &RecordingEffect::Process);
    // Also needed for clean-up: the log dies with the test body, before the fixture's teardown,
    // and a later detach would write to it.
    system->SetAuxEffect(0, nullptr);
    EXPECT_EQ(AuxCallback(0), nullptr);
    EXPECT_EQ(log.back(), "hw detach");
}

TEST_F(SystemTest, AuxGainsReachTheVoicesAtTheNextFrame) {
    IOrvSoundHalSystem* system = Start();
    std::vector<std::string> log;
    ref<RecordingEffect> effect = new (kSound) RecordingEffect("fx", &log, false);
    // The voices get the system's gain times the effect's level: 0.8 * 0.5 = 0.4, and later 0.2 *
    // 0.5 = 0.1. Halving a float is exact, so the tests can compare for equality.
    effect->SetLevel(0.5f);
    system->SetAuxGain(0, 0.8f);
    system->SetAuxEffect(0, effect);  // takes the system's gain
    EXPECT_EQ(effect->GetGain(), 0.8f);
    EXPECT_EQ(effect->GetDirtyFlags(), orvSoundEffectGcn::DIRTY_GAIN);
    // The gain is only marked as changed so far; the static value the voices use is still the old
    // one.
    EXPECT_EQ(orvSoundVoiceGcn::s_MasterAuxGains[0], 0.0f);
    system->ServiceOncePerFrame();
    EXPECT_EQ(orvSoundVoiceGcn::s_MasterAuxGains[0], 0.4f);
    EXPECT_EQ(effect->GetDirtyFlags(), 0u);

    system->SetAuxGain(0, 0.2f);
    EXPECT_EQ(system->GetAuxGain(0), 0.2f);
    EXPECT_EQ(effect->GetGain(), 0.2f);
    system->Service();
    EXPECT_EQ(orvSoundVoiceGcn::s_MasterAuxGains[0], 0.4f);  // not before the frame's service
    // Joins the gain change that is still pending, so the next frame handles both. The first frame
    // had a gain change alone and logged no "parameters" entry.
    effect->MarkDirty(orvSoundEffectGcn::DIRTY_PARAMETERS);
    system->ServiceOncePerFrame();
    EXPECT_EQ(orvSoundVoiceGcn::s_MasterAuxGains[0], 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"fx attach 0", "fx parameters"}));
    // Nothing is marked now, so UpdateParameters must not run again and the log keeps its two
    // entries.
    system->ServiceOncePerFrame();
    EXPECT_EQ(log.size(), 2u);
    system->SetAuxEffect(0, nullptr);
    // The master gains are static and outlive the system, so a value left here would reach the
    // tests that follow.
    orvSoundVoiceGcn::SetMasterAuxGain(0, 0.0f);
}

TEST_F(SystemTest, AudioFramesReachTheMixerAndTheSinks) {
    TempFolder folder;
    std::string path = folder.Path("out.wav");
    hostAxControlSetCapture(true);
    ASSERT_TRUE(hostAxControlOpenWav(path.c_str()));
    IOrvSoundHalSystem* system = Start();
    EXPECT_EQ(hostAxControlFrameCallback() != nullptr, true);
    // The starting count is subtracted below, so updates made during start-up do not matter.
    int updatesBefore = hostAxControlMixUpdates();

    // 100 ms in steps of 10 ms, a service after each: 20 frames of 5 ms.
    for (int i = 0; i < 10; ++i) {
        hostOsControlAdvanceTime(10 * kTicksPerMillisecond);
        orvFileService();
        system->Service();
        // A service that disables interrupts must have enabled them again by the time it returns.
        EXPECT_TRUE(hostOsInterruptsEnabled());
    }
    EXPECT_EQ(hostAxControlFrames(), 20u);
    EXPECT_EQ(hostAxControlMixUpdates() - updatesBefore, 20);
    // A frame of 5 ms at 32,000 Hz is 160 pairs, and 20 frames make 3,200 pairs, or 6,400 samples.
    ASSERT_EQ(hostAxControlCapturedPairs(), 3200u);
    const int16_t* samples = hostAxControlCapturedSamples();
    EXPECT_TRUE(std::all_of(samples, samples + 6400, [](int16_t s) { return s == 0; }));

    orvSoundHalSystemTerminate();
    ASSERT_TRUE(hostAxControlCloseWav());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Much larger than the 12,844 bytes expected, so a file that is too long fails the size check
    // instead of being cut to fit.
    std::vector<unsigned char> wav(100000);
    wav.resize(std::fread(wav.data(), 1, wav.size(), f));
    std::fclose(f);
    ASSERT_EQ(wav.size(), 44u + 12800u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 12,844 - 8 = 12,836.
    EXPECT_EQ(ReadLE32(&wav[4]), 36u + 12800u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(ReadLE16(&wav[20]), 1u);
    EXPECT_EQ(ReadLE16(&wav[22]), 2u);
    EXPECT_EQ(ReadLE32(&wav[24]), 32000u);
    // 32,000 pairs a second at 4 bytes a pair.
    EXPECT_EQ(ReadLE32(&wav[28]), 128000u);
    EXPECT_EQ(ReadLE16(&wav[32]), 4u);
    EXPECT_EQ(ReadLE16(&wav[34]), 16u);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(ReadLE32(&wav[40]), 12800u);
    EXPECT_TRUE(std::all_of(wav.begin() + 44, wav.end(), [](unsigned char b) { return b == 0; }));
}

TEST_F(SystemTest, StartUpWithoutItsMemory) {
    // No audio RAM: no root region, so every memory request of the library finds no room.
    uint32_t taken = hostArAlloc(HOST_AR_SIZE - HOST_AR_RESERVED - 0x100000);
    ASSERT_NE(taken, 0u);
    IOrvSoundHalSystem* system = Start();
    EXPECT_EQ(system->GetRootMemoryRegion(), nullptr);
    EXPECT_NE(g_debugText.find("no audio RAM"), std::string::npos);
    IOrvSoundHalSystem::Stats stats;
    system->GetStats(&stats);
    EXPECT_EQ(stats.freeAudioRamBytes, 0u);
    orvSoundHalSystemTerminate();
    EXPECT_EQ(hostArControlBlockCount(), 1);  // someone else's block is left alone

    // No staging buffers: loads and clears do nothing.
    g_debugText.clear();
    TestAllocator::Registered(kSound).failAtOrAbove = 256000;
    // 0x10000 bytes still fit beside the block taken above, so this time the root region exists
    // and only the staging buffers are missing.
    system = Start(0x10000);
    // Lifted at once, so that the format, the buffer and the clip data below can be allocated.
    TestAllocator::Registered(kSound).failAtOrAbove = 0;
    EXPECT_NE(g_debugText.find("no staging buffers"), std::string::npos);
    ref<IOrvSoundHalAudioFormat> format = MakeFormat(IOrvSoundHalAudioFormat::ENCODING_PCMB, 32000, 1, 16);
    IOrvMemoryObject* memory = nullptr;
    system->GetRootMemoryRegion()->CreateMemoryObject(&memory, 64, "buffer");
    ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
    buffer->Initialize(format, memory, 32, false);
    memory->Release();
    MemoryDataSource source(format, Pattern(64));
    std::vector<std::string> log;
    CompletionProbe probe(&log, "");
    buffer->LoadAsync(&source, 0, 32, probe.Load());
    buffer->ClearAsync(0, 32, probe.Clear());
    EXPECT_TRUE(orvSoundBufferAsyncRequestGcn::IsQueueEmpty());
    EXPECT_TRUE(source.reads.empty());
    buffer = nullptr;
    orvSoundHalSystemTerminate();
    // Checked after termination, so a completion delivered late would be caught as well: neither
    // callback may ever run.
    EXPECT_TRUE(log.empty());

    // When the system itself cannot be allocated nothing starts.
    TestAllocator::Registered(kSound).FailAfter(0, 1);
    orvSoundHalSystemInitialize(kSound);
    EXPECT_EQ(orvSoundHalSystemGet(), nullptr);
    EXPECT_FALSE(hostAxControlAxRunning());
    // Gives back the block taken at the top of the test, which had to stay through both start-ups.
    hostArFree(nullptr);
}

#ifndef NDEBUG
// Built only when asserts are, since NDEBUG removes the check that is expected to end the process.
TEST_F(SystemTest, MemoryBeforeInitializeMemoryAsserts) {
    orvSoundHalSystemInitialize(kSound);
    // The statement dies in a child process, so the system of this process is untouched. The text
    // must appear in the assert's output.
    EXPECT_DEATH(orvSoundHalSystemGet()->GetRootMemoryRegion(), "InitializeMemory");
}
#endif
