// An in-memory data source for the sound tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "IOrvSoundHalDataSource.h"
#include "orvDispatch.h"
#include "orvFileSystem.h"

namespace sound_test {

// A data source over bytes in memory, ready at once. It answers at once (inside GetFramesAsync)
// or late (inside the next orvFileService, through the dispatcher), and delivers at most
// `maxFramesPerRead` frames a read when that is not 0. Counts its references instead of owning
// itself; `reads` holds the frames asked for by each read.
class MemoryDataSource final : public IOrvSoundHalDataSource, public IOrvDispatchCallback {
public:
    MemoryDataSource(IOrvSoundHalAudioFormat* format, std::vector<unsigned char> data)
        : m_Format(format), m_Data(std::move(data)) {
        m_Format->AddRef();
    }
    ~MemoryDataSource() { m_Format->Release(); }

    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    State GetState() override { return STATE_READY; }
    IOrvSoundHalAudioFormat* GetFormat() override { return m_Format; }
    unsigned int GetRemainingFrames() override {
        unsigned int frameBytes = m_Format->GetFrameSizeInBytes();
        return frameBytes ? static_cast<unsigned int>((m_Data.size() - m_Position) / frameBytes) : 0;
    }
    void GetFramesAsync(void* buffer, orvMemorySpace, unsigned int frames,
                        IOrvSoundHalDataSourceCallback* callback) override {
        reads.push_back(frames);
        unsigned int n = std::min(frames, GetRemainingFrames());
        if (maxFramesPerRead) n = std::min(n, maxFramesPerRead);
        unsigned int bytes = m_Format->FramesToBytes(n);
        if (bytes) std::memcpy(buffer, m_Data.data() + m_Position, bytes);
        m_Position += bytes;
        if (late) {
            m_Pending = callback;
            m_PendingFrames = n;
            callback->AddRef();
            orvFileSystem::GetDispatcher()->QueueCallback(this, nullptr);
        } else {
            callback->AddRef();
            callback->OnDataSourceFramesLoaded(n);
            callback->Release();
        }
    }
    void OnDispatchCallack(void*) override {
        IOrvSoundHalDataSourceCallback* callback = m_Pending;
        m_Pending = nullptr;
        if (!callback) return;
        callback->OnDataSourceFramesLoaded(m_PendingFrames);
        callback->Release();
    }

    // Starts again from the first byte.
    void Rewind() { m_Position = 0; }

    bool late = false;
    unsigned int maxFramesPerRead = 0;
    int refs = 0;
    std::vector<unsigned int> reads;

private:
    IOrvSoundHalAudioFormat* m_Format;
    std::vector<unsigned char> m_Data;
    size_t m_Position = 0;
    IOrvSoundHalDataSourceCallback* m_Pending = nullptr;
    unsigned int m_PendingFrames = 0;
};

}  // namespace sound_test
