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
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundBufferGcn.h"
#include "orvSoundHalAudioFormat.h"
#include "orvSoundHalSystem.h"
#include "os_control.h"
#include "sound/memory_data_source.h"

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

// A fresh host audio layer and audio RAM, the file system's dispatcher on allocator 1, and the
// debug text captured. Every sound object must be gone and the audio libraries must have seen no
// fault when a case ends.
class SoundTest : public ::testing::Test {
protected:
    static constexpr int kSound = 3;

    void SetUp() override {
        TestAllocator::Registered(1);
        TestAllocator::Registered(kSound);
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
        orvFileInitialize(100, 38, 1);
    }
    void TearDown() override {
        orvSoundHalSystemTerminate();
        orvFileTerminate();
        g_pDebugHandler = rDebuggerString_Implementation;
        EXPECT_EQ(hostAxControlFaults(), 0);
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
    }

    // The game's start-up: the system in the sound allocator, then its memory.
    IOrvSoundHalSystem* Start(unsigned int bytes = 0x580000, unsigned int auxSends = 2, unsigned int rate = 32000) {
        orvSoundHalSystemInitialize(kSound);
        IOrvSoundHalSystem* system = orvSoundHalSystemGet();
        if (system) system->InitializeMemory(bytes, auxSends, rate);
        return system;
    }
};

}  // namespace sound_test
