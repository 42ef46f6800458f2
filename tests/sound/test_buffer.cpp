// Sound buffers and the queue of asynchronous loads and clears: chunks through the staging
// buffers, de-interleaving, DMA into each channel's part, cancelling, short deliveries, the
// request pools and copies that cannot be started.
#include <gtest/gtest.h>

#include "sound_test_support.h"

using namespace sound_test;

namespace {

using F = IOrvSoundHalAudioFormat;

class BufferTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        system = Start();
    }

    // A buffer of `frames` frames of the format over a new block of the root region.
    ref<IOrvSoundHalBuffer> MakeBuffer(IOrvSoundHalAudioFormat* format, unsigned int frames) {
        IOrvMemoryObject* memory = nullptr;
        system->GetRootMemoryRegion()->CreateMemoryObject(&memory, format->FramesToBytes(frames), "buffer");
        ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
        buffer->Initialize(format, memory, frames, false);
        if (memory) memory->Release();
        return buffer;
    }
    static orvSoundBufferGcn* Gcn(IOrvSoundHalBuffer* buffer) { return static_cast<orvSoundBufferGcn*>(buffer); }

    // The transfers posted to the DMA queue since the cache log was cleared: main-RAM address and
    // length of each.
    static std::vector<HostCacheOp> Posts() {
        std::vector<HostCacheOp> posts;
        for (int i = 0; i < hostOsControlCacheOpCount(); ++i)
            if (hostOsControlCacheOp(i).kind == 'P') posts.push_back(hostOsControlCacheOp(i));
        return posts;
    }

    IOrvSoundHalSystem* system = nullptr;
    std::vector<std::string> log;
};

const unsigned char* Transfer() { return orvSoundBufferAsyncRequestGcn::s_pMainMemoryTransferBuffer; }
const unsigned char* Interleave() { return orvSoundBufferAsyncRequestGcn::s_pMainMemoryInterleaveBuffer; }

}  // namespace

TEST_F(BufferTest, LongStereoLoadRunsInTwoChunksOfTwoCopies) {
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "source answers late" : "source answers at once");
        log.clear();
        ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
        ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 120000);
        std::vector<unsigned char> data = Pattern(480000);
        MemoryDataSource source(format, data);
        source.late = late;
        CompletionProbe probe(&log, "");
        hostOsControlClearCacheLog();
        buffer->LoadAsync(&source, 0, 120000, probe.Load());
        uint32_t left0 = Gcn(buffer)->GetAramStartAddressInBytes(0);
        uint32_t right0 = Gcn(buffer)->GetAramStartAddressInBytes(1);
        int objects = orvSoundObject::s_SoundObjectCount;
        buffer = nullptr;  // the queued load keeps the buffer alive
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, objects);
        Drain(system);

        EXPECT_EQ(source.reads, (std::vector<unsigned int>{64000, 56000}));
        EXPECT_EQ(log, (std::vector<std::string>{"load 120000"}));
        std::vector<HostCacheOp> posts = Posts();
        ASSERT_EQ(posts.size(), 4u);
        const uint32_t sizes[] = {128000, 128000, 112000, 112000};
        const unsigned char* sources[] = {Interleave(), Interleave() + 128000, Interleave(), Interleave() + 112000};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(posts[i].size, sizes[i]) << i;
            EXPECT_EQ(posts[i].address, sources[i]) << i;
            EXPECT_EQ(hostOsControlCacheOp(2 * i).kind, 'F');  // each copy flushes its source first
        }
        EXPECT_EQ(source.refs, 0);
        EXPECT_EQ(probe.refs, 0);
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, objects - 2);  // the loader and the buffer are gone

        // Each channel's part holds its samples in order, as they were (big-endian).
        EXPECT_EQ(right0, left0 + 240000);
        std::vector<unsigned char> left = ReadAram(left0, 240000);
        std::vector<unsigned char> right = ReadAram(right0, 240000);
        bool same = true;
        for (size_t i = 0; i < 120000 && same; ++i) {
            same = left[2 * i] == data[4 * i] && left[2 * i + 1] == data[4 * i + 1] &&
                   right[2 * i] == data[4 * i + 2] && right[2 * i + 1] == data[4 * i + 3];
        }
        EXPECT_TRUE(same);
    }
}

TEST_F(BufferTest, ChannelsAreLaidOutBySampleSize) {
    struct Case {
        const char* name;
        F::Encoding encoding;
        unsigned int channels, bits;
        unsigned int unit;  // bytes taken per channel and frame
        bool swap;
        bool staged;  // copied from the interleave buffer
    } cases[] = {
        {"PCMB mono", F::ENCODING_PCMB, 1, 16, 2, false, false},
        {"PCM mono", F::ENCODING_PCM, 1, 16, 2, true, true},
        {"PCM stereo", F::ENCODING_PCM, 2, 16, 2, true, true},
        {"PCMB 8-bit stereo", F::ENCODING_PCMB, 2, 8, 1, false, true},
        {"PCM 8-bit stereo", F::ENCODING_PCM, 2, 8, 1, false, true},
        {"GADP stereo", F::ENCODING_GADP, 2, 4, 8, false, true},
        {"GADP mono", F::ENCODING_GADP, 1, 4, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref<F> format = MakeFormat(c.encoding, 32000, c.channels, c.bits);
        const unsigned int frames = 100;
        ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, frames);
        std::vector<unsigned char> data = Pattern(format->FramesToBytes(frames));
        MemoryDataSource source(format, data);
        hostOsControlClearCacheLog();
        buffer->LoadAsync(&source, 0, frames, nullptr);
        Drain(system);

        std::vector<HostCacheOp> posts = Posts();
        ASSERT_EQ(posts.size(), c.channels);
        EXPECT_EQ(posts[0].address, c.staged ? Interleave() : Transfer());
        for (unsigned int k = 0; k < c.channels; ++k) {
            uint32_t part = Gcn(buffer)->GetAramStartAddressInBytes(k);
            std::vector<unsigned char> got = ReadAram(part, frames * c.unit);
            std::vector<unsigned char> want(frames * c.unit);
            for (unsigned int i = 0; i < frames; ++i)
                for (unsigned int b = 0; b < c.unit; ++b) {
                    unsigned int from = c.swap ? c.unit - 1 - b : b;
                    want[i * c.unit + b] = data[(i * c.channels + k) * c.unit + from];
                }
            EXPECT_EQ(got, want) << "channel " << k;
        }
    }
}

TEST_F(BufferTest, CancelledLoadsReadNothingMore) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
    ref<IOrvSoundHalBuffer> playing = MakeBuffer(format, 120000);
    ref<IOrvSoundHalBuffer> waiting = MakeBuffer(format, 1000);
    MemoryDataSource first(format, Pattern(480000));
    MemoryDataSource second(format, Pattern(4000));
    first.late = true;
    CompletionProbe a(&log, "a "), b(&log, "b "), c(&log, "c ");

    playing->LoadAsync(&first, 0, 120000, a.Load());
    waiting->LoadAsync(&second, 0, 1000, b.Load());
    waiting->ClearAsync(0, 1000, c.Clear());
    waiting->CancelAsyncOperations();  // the queued load and clear
    hostOsControlClearCacheLog();
    orvFileService();                  // the first chunk arrives
    playing->CancelAsyncOperations();  // the load in flight
    Drain(system);

    EXPECT_EQ(first.reads, (std::vector<unsigned int>{64000}));  // its chunk still completes
    EXPECT_EQ(Posts().size(), 2u + 2u);                         // its two copies and the clear's two
    EXPECT_TRUE(second.reads.empty());
    EXPECT_TRUE(log.empty());  // no callback for any of them
    EXPECT_EQ(ReadAram(Gcn(waiting)->GetAramStartAddressInBytes(1), 2000), std::vector<unsigned char>(2000, 0));
}

TEST_F(BufferTest, AShortDeliveryEndsTheLoad) {
    struct Case {
        unsigned int available;  // frames the source has
        unsigned int completed;
        std::vector<unsigned int> reads;
        std::vector<uint32_t> copies;
    } cases[] = {
        {70000, 70000, {64000, 56000}, {128000, 128000, 12000, 12000}},
        {64000, 64000, {64000, 56000}, {128000, 128000, 0, 0}},  // nothing more: zero-length copies
        {0, 0, {64000}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        log.clear();
        ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
        ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 120000);
        MemoryDataSource source(format, Pattern(c.available * 4));
        CompletionProbe probe(&log, "");
        hostOsControlClearCacheLog();
        buffer->LoadAsync(&source, 0, 120000, probe.Load());
        Drain(system);
        EXPECT_EQ(source.reads, c.reads);
        EXPECT_EQ(log, (std::vector<std::string>{"load " + std::to_string(c.completed)}));
        std::vector<uint32_t> copies;
        for (const HostCacheOp& p : Posts()) copies.push_back(p.size);
        EXPECT_EQ(copies, c.copies);
    }

    // A source that delivers less than asked at every read ends the load after its first chunk.
    log.clear();
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
    ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 1000);
    MemoryDataSource source(format, Pattern(4000));
    source.maxFramesPerRead = 300;
    CompletionProbe probe(&log, "");
    buffer->LoadAsync(&source, 500, 500, probe.Load());
    Drain(system);
    EXPECT_EQ(log, (std::vector<std::string>{"load 300"}));
    // From frame 500 of each channel's part on.
    std::vector<unsigned char> left = ReadAram(Gcn(buffer)->GetAramStartAddressInBytes(0) + 1000, 2);
    EXPECT_EQ(left, (std::vector<unsigned char>{Pattern(4)[0], Pattern(4)[1]}));
}

TEST_F(BufferTest, FortyLoadsQueuedAtOnceCompleteInOrder) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 64);
    MemoryDataSource source(format, Pattern(100 * 128));
    std::vector<CompletionProbe> probes;
    probes.reserve(49);
    for (int i = 0; i < 49; ++i) probes.emplace_back(&log, std::to_string(i) + " ");

    // Beyond the pool's 24 the requests come from a chained pool of 24 more.
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        buffer->LoadAsync(&source, 0, 64, probes[i].Load());
        expected.push_back(std::to_string(i) + " load 64");
    }
    Drain(system);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(g_debugText, "");

    // Only when no further pool can be had is a request dropped.
    log.clear();
    expected.clear();
    for (int i = 0; i < 49; ++i) {
        if (i == 48) TestAllocator::Registered(kSound).FailAfter(0, 1);
        buffer->LoadAsync(&source, 0, 64, probes[i].Load());
        if (i < 48) expected.push_back(std::to_string(i) + " load 64");
    }
    Drain(system);
    EXPECT_EQ(log, expected);
    EXPECT_NE(g_debugText.find("the load is dropped"), std::string::npos);
    EXPECT_EQ(source.reads.size(), 88u);
}

TEST_F(BufferTest, ARefusedCopyDoesNotStallTheQueue) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 2, 16);
    ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 64);
    MemoryDataSource source(format, Pattern(512));
    CompletionProbe a(&log, "a "), b(&log, "b ");
    TestAllocator::Registered(1).FailAfter(0, 1);  // the first copy request cannot be had
    buffer->LoadAsync(&source, 0, 64, a.Load());
    buffer->ClearAsync(0, 64, b.Clear());
    Drain(system);
    EXPECT_EQ(log, (std::vector<std::string>{"a load 64", "b clear"}));
    EXPECT_NE(g_debugText.find("copy refused"), std::string::npos);
}

TEST_F(BufferTest, ClearsWriteSilenceOfTheSampleSize) {
    struct Case {
        F::Encoding encoding;
        unsigned int bits;
        unsigned char silence;
    } cases[] = {{F::ENCODING_PCMB, 8, 0x80}, {F::ENCODING_PCM, 8, 0x80}, {F::ENCODING_PCMB, 16, 0x00},
                 {F::ENCODING_GADP, 4, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        log.clear();
        ref<F> format = MakeFormat(c.encoding, 32000, 2, c.bits);
        ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 1024);
        orvSoundBufferGcn* gcn = Gcn(buffer);
        unsigned int part = gcn->GetAlignedBufferSize();
        std::vector<unsigned char> old(2 * part, 0x55);
        hostArControlWrite(gcn->GetAramStartAddressInBytes(0), old.data(), 2 * part);
        CompletionProbe probe(&log, "");
        // The middle half of each channel: from a quarter of the frames on.
        unsigned int quarter = format->BytesToFrames(format->FramesToBytes(1024) / 4);
        buffer->ClearAsync(quarter, 2 * quarter, probe.Clear());
        Drain(system);
        EXPECT_EQ(log, (std::vector<std::string>{"clear"}));
        for (unsigned int k = 0; k < 2; ++k) {
            std::vector<unsigned char> got = ReadAram(gcn->GetAramStartAddressInBytes(k), part);
            std::vector<unsigned char> want(part, 0x55);
            std::fill(want.begin() + part / 4, want.begin() + 3 * part / 4, c.silence);
            EXPECT_EQ(got, want) << "channel " << k;
        }
    }

    // A clear longer than a staging buffer runs in chunks; a cancelled one still runs to its end.
    log.clear();
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 1, 16);
    ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, 200000);
    std::vector<unsigned char> old(400000, 0x55);
    hostArControlWrite(Gcn(buffer)->GetAramStartAddressInBytes(0), old.data(), 400000);
    CompletionProbe probe(&log, "");
    hostOsControlClearCacheLog();
    buffer->ClearAsync(0, 200000, probe.Clear());
    buffer->CancelAsyncOperations();
    Drain(system);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Posts().size(), 2u);
    EXPECT_EQ(ReadAram(Gcn(buffer)->GetAramStartAddressInBytes(0), 400000), std::vector<unsigned char>(400000, 0));
}

TEST_F(BufferTest, HardwareAddressesOfTheChannels) {
    ref<F> pcm = MakeFormat(F::ENCODING_PCMB, 32000, 2, 16);
    ref<IOrvSoundHalBuffer> a = MakeBuffer(pcm, 1000);  // 4,000 bytes: parts of 2,000 -> 2,016
    orvSoundBufferGcn* g = Gcn(a);
    uint32_t base = g->GetAramStartAddressInBytes(0);
    EXPECT_EQ(g->GetSizeInFrames(), 1000u);
    EXPECT_EQ(g->GetAlignedBufferSize(), 2016u);
    EXPECT_EQ(g->GetAramStartAddressInBytes(1), base + 2016);
    EXPECT_EQ(g->GetAramSampleStartInLogicalUnits(1, 10), (base + 2016 + 20) / 2);
    EXPECT_EQ(g->GetAramSampleEndInLogicalUnits(1), (base + 2016 + 2000) / 2 - 1);

    ref<F> gadp = MakeFormat(F::ENCODING_GADP, 32000, 1, 4);
    ref<IOrvSoundHalBuffer> b = MakeBuffer(gadp, 10);  // 80 bytes of 8-byte frames
    orvSoundBufferGcn* h = Gcn(b);
    uint32_t start = h->GetAramStartAddressInBytes(0);
    EXPECT_EQ(h->GetAramSampleStartInLogicalUnits(0, 14), (start + 8) * 2 + 2);  // behind the frame's header
    EXPECT_EQ(h->GetAramSampleEndInLogicalUnits(0), (start + 80) * 2 - 1);

    // A buffer without format or memory takes no requests.
    ref<IOrvSoundHalBuffer> empty = orvSoundHalBufferCreate(kSound);
    MemoryDataSource source(pcm, Pattern(64));
    empty->LoadAsync(&source, 0, 16, nullptr);
    empty->ClearAsync(0, 16, nullptr);
    EXPECT_TRUE(orvSoundBufferAsyncRequestGcn::IsQueueEmpty());
    EXPECT_EQ(empty->GetSizeInFrames(), 0u);
}

TEST_F(BufferTest, ChunksHoldWholeFramesOfEveryChannel) {
    // Three channels: frames of 6 bytes, which do not divide a staging buffer; five channels:
    // parts of 32 bytes per channel take more than the staging buffer's room. Chunks hold whole
    // frames and whole 32-byte units of every channel, and every frame arrives in its place.
    struct Case {
        unsigned int channels, frames;
        std::vector<unsigned int> reads;
    } cases[] = {{3, 100000, {42656, 42656, 14688}}, {5, 60000, {25584, 25584, 8832}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        log.clear();
        ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, c.channels, 16);
        ref<IOrvSoundHalBuffer> buffer = MakeBuffer(format, c.frames);
        std::vector<unsigned char> data = Pattern(format->FramesToBytes(c.frames));
        MemoryDataSource source(format, data);
        CompletionProbe probe(&log, "");
        buffer->LoadAsync(&source, 0, c.frames, probe.Load());
        Drain(system);
        EXPECT_EQ(source.reads, c.reads);
        EXPECT_EQ(log, (std::vector<std::string>{"load " + std::to_string(c.frames)}));
        for (unsigned int k = 0; k < c.channels; ++k) {
            std::vector<unsigned char> got = ReadAram(Gcn(buffer)->GetAramStartAddressInBytes(k), 2 * c.frames);
            bool same = true;
            for (unsigned int i = 0; i < c.frames && same; ++i)
                same = got[2 * i] == data[(i * c.channels + k) * 2] && got[2 * i + 1] == data[(i * c.channels + k) * 2 + 1];
            EXPECT_TRUE(same) << "channel " << k;
        }
    }
}
