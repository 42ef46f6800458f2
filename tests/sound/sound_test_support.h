// Shared fixtures of the sound tests: a fresh host audio and audio-RAM layer per case, the file
// system's dispatcher (orvFileService is a delivery point), an in-memory data source, and probes
// for load and clear completions.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ar_control.h"
#include "ax_control.h"
#include "core/core_test_support.h"
#include "dvd_control.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundBufferGcn.h"
#include "orvSoundHalAudioFormat.h"
#include "orvSoundHalSystem.h"
#include "orvSoundFileDataSource.h"
#include "os_control.h"
#include "sound/memory_data_source.h"
#include "support/temp_folder.h"

namespace sound_test {

inline std::string g_debugText;
inline void CaptureDebug(const char* text) { g_debugText += text; }

// Records every completion as text ("load 120000", "clear") in `log`, tagged with its name.
class CompletionProbe final : public IOrvSoundHalBufferLoadCallback, public IOrvSoundHalBufferClearCallback {
public:
    CompletionProbe(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void OnBufferLoadComplete(unsigned int frames) override {
        m_Log->push_back(m_Name + "load " + std::to_string(frames));
    }
    void OnBufferClearComplete() override { m_Log->push_back(m_Name + "clear"); }
    IOrvSoundHalBufferLoadCallback* Load() { return this; }
    IOrvSoundHalBufferClearCallback* Clear() { return this; }
    int refs = 0;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// Runs the queue dry the way the game does: file service (a delivery point), then Service.
inline int Drain(IOrvSoundHalSystem* system, int limit = 10000) {
    int rounds = 0;
    while (!orvSoundBufferAsyncRequestGcn::IsQueueEmpty() && rounds < limit) {
        orvFileService();
        system->Service();
        ++rounds;
    }
    return rounds;
}

inline ref<IOrvSoundHalAudioFormat> MakeFormat(IOrvSoundHalAudioFormat::Encoding encoding, unsigned int rate,
                                               unsigned int channels, unsigned int bits, int allocator = 3) {
    ref<IOrvSoundHalAudioFormat> format = orvSoundHalAudioFormatCreate(allocator);
    format->Initialize(encoding, nullptr, rate, channels, bits);
    return format;
}

// Bytes 0, 1, 2, ... with a twist so that no two nearby bytes repeat.
inline std::vector<unsigned char> Pattern(size_t bytes) {
    std::vector<unsigned char> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    return data;
}

inline std::vector<unsigned char> ReadAram(uint32_t address, uint32_t bytes) {
    std::vector<unsigned char> out(bytes);
    hostArControlRead(address, out.data(), bytes);
    return out;
}

// The mixer's output for a sample at full envelope and hardware level `level`.
inline int16_t Mixed(int sample, int level) { return static_cast<int16_t>(((sample * 0x7FFF) >> 15) * level >> 15); }

// Big-endian 16-bit samples, as PCMB holds them.
inline std::vector<unsigned char> Pcmb(const std::vector<int16_t>& samples) {
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(static_cast<uint16_t>(samples[i]) >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(samples[i]);
    }
    return bytes;
}

// One channel of what the capture holds: 0 left, 1 right, 2 surround.
inline std::vector<int16_t> Captured(int channel) {
    std::vector<int16_t> out(hostAxControlCapturedPairs());
    const int16_t* pairs = hostAxControlCapturedSamples();
    const int16_t* surround = hostAxControlCapturedSurround();
    for (size_t i = 0; i < out.size(); ++i) out[i] = channel == 2 ? surround[i] : pairs[2 * i + channel];
    return out;
}

// Fills the next bytes the system's root region hands out with junk, as if another sound had
// been there.
inline void Soil(IOrvSoundHalSystem* system, uint32_t bytes) {
    IOrvMemoryObject* probe = nullptr;
    system->GetRootMemoryRegion()->CreateMemoryObject(&probe, 1, "probe");
    auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(probe->GetMemoryAddress()));
    probe->Release();
    hostArControlWrite(at, std::vector<unsigned char>(bytes, 0x5A).data(), bytes);
}

// Virtual time from 0, fresh audio-RAM and audio layers, stereo output, the debug text captured.
inline void ResetSoundHosts() {
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTime(0);
    hostOsEnableInterrupts();
    hostArControlReset();
    hostArqSetChunkSize(4096);
    hostArqInit();
    hostArInit(20);
    hostAxControlReset();
    hostOsControlSetSoundMode(1);
    hostOsControlClearCacheLog();
    g_debugText.clear();
    g_pDebugHandler = CaptureDebug;
}

// A fresh host audio layer and audio RAM, the file system's dispatcher on allocator 1, and the
// debug text captured. Every sound object must be gone and the audio libraries must have seen no
// fault when a case ends.
class SoundTest : public ::testing::Test {
protected:
    static constexpr int kSound = 3;

    void SetUp() override {
        TestAllocator::Registered(1);
        TestAllocator::Registered(kSound);
        ResetSoundHosts();
        orvFileInitialize(100, 38, 1);
    }
    void TearDown() override {
        orvSoundHalSystemTerminate();
        orvFileTerminate();
        g_pDebugHandler = rDebuggerString_Implementation;
        EXPECT_EQ(hostAxControlFaults(), 0);
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
    }

    // One audio frame of 5 ms: it is mixed at the delivery point, then the game's services run
    // (file service first, as in the sound update).
    static void Frame(IOrvSoundHalSystem* system, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hostOsControlAdvanceTime(HOST_OS_TIMER_CLOCK / 1000 * HOST_AX_FRAME_MILLISECONDS);
            hostOsControlDeliver();
            orvFileService();
            system->Service();
            system->ServiceOncePerFrame();
        }
    }

    // The game's start-up: the system in the sound allocator, then its memory.
    IOrvSoundHalSystem* Start(unsigned int bytes = 0x580000, unsigned int auxSends = 2, unsigned int rate = 32000) {
        orvSoundHalSystemInitialize(kSound);
        IOrvSoundHalSystem* system = orvSoundHalSystemGet();
        if (system) system->InitializeMemory(bytes, auxSends, rate);
        return system;
    }
};

// A sound system started over a temporary host disc: sound files are put on it and opened by
// the file data source.
class SoundDiscTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        hostDvdControlReset();
        hostDvdControlSetRoot(disc.path().c_str());
        system = Start();
    }
    void TearDown() override {
        SoundTest::TearDown();
        hostDvdControlReset();
    }

    void Put(const std::string& name, const std::string& bytes) {
        disc.Write(name, bytes);
        hostDvdControlRemount();
    }
    // A source on the file, served until it is ready or has failed.
    ref<IOrvSoundFileDataSource> Open(const char* name, unsigned int position = 0,
                                      IOrvSoundHalAudioFormat::SizeType type = IOrvSoundHalAudioFormat::SIZE_MILLISECONDS,
                                      IOrvSoundHalAudioFormat* format = nullptr) {
        ref<IOrvSoundFileDataSource> source = orvSoundFileDataSourceCreate(kSound);
        source->InitializeFromFileName(name, position, type, format);
        for (int i = 0; i < 100 && source->GetState() == IOrvSoundHalDataSource::STATE_NOT_READY; ++i) orvFileService();
        return source;
    }

    TempFolder disc;
    IOrvSoundHalSystem* system = nullptr;
};

}  // namespace sound_test
