// Host audio-RAM layer: block allocator and DMA queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ar_control.h"
#include "os_control.h"

namespace {

// Checks the host's audio RAM in two parts: a block allocator that works as a stack, and a queue
// that copies between main and audio RAM. Posting a transfer only queues it; completions run when
// the test calls hostOsControlDeliver. The callback then adds the finished request to this shared
// list, whose order shows the order of completion.
std::vector<HostArqRequest*> g_done;
void Done(HostArqRequest* r) { g_done.push_back(r); }

class ArTest : public ::testing::Test {
protected:
    // The reset must come first, since a start that is already in effect keeps its table and the
    // size of 3 would be ignored. The list and the cache log outlive a test and are emptied for
    // the next.
    void SetUp() override {
        hostArControlReset();
        hostArqInit();
        hostArInit(3);
        g_done.clear();
        hostOsControlClearCacheLog();
    }
};

}  // namespace

TEST_F(ArTest, BlockAllocatorIsAStackWithAFixedTable) {
    EXPECT_EQ(hostArInit(99), hostArGetBaseAddress());  // already started: the table stays
    EXPECT_EQ(hostArControlTableSize(), 3u);
    uint32_t a = hostArAlloc(100);
    uint32_t b = hostArAlloc(50);
    EXPECT_EQ(a, HOST_AR_RESERVED);
    EXPECT_EQ(b, a + 100);
    // A request for zero bytes is refused without using an entry, so the third one is still free
    // for the next call.
    EXPECT_EQ(hostArAlloc(0), 0u);
    EXPECT_NE(hostArAlloc(1), 0u);
    EXPECT_EQ(hostArAlloc(1), 0u);  // table full
    uint32_t length = 0;
    // Frees go from the newest block back: this one drops the single byte, the next returns b and
    // its 50 bytes.
    hostArFree(&length);
    EXPECT_EQ(hostArFree(&length), b);
    EXPECT_EQ(length, 50u);
    EXPECT_EQ(hostArAlloc(10), b);  // the space is taken again
    // The length may be left out. These two frees drop the 10-byte block and a, so the third finds
    // nothing and returns 0.
    hostArFree(nullptr);
    hostArFree(nullptr);
    EXPECT_EQ(hostArFree(&length), 0u);
    EXPECT_EQ(hostArAlloc(HOST_AR_SIZE - HOST_AR_RESERVED + 1), 0u);
}

TEST_F(ArTest, TransfersMoveInChunksAndCompleteOnceInPriorityOrder) {
    hostArqSetChunkSize(4096);
    std::vector<unsigned char> src(10000), dst(10000, 0);
    // Mixing in the high byte makes the 256-byte pages differ, so a chunk copied to the wrong
    // place shows.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i ^ (i >> 8));
    HostArqRequest low{}, high{}, back{};
    int owner = 0;
    // At 4096 a chunk, this takes three: 4096, 4096 and 1808. It is posted first, yet the high
    // request finishes before it.
    ASSERT_TRUE(hostArqPostRequest(&low, &owner, HOST_ARQ_TYPE_MRAM_TO_ARAM, HOST_ARQ_PRIORITY_LOW,
                                   reinterpret_cast<uintptr_t>(src.data()), 0x10000, 10000, Done));
    ASSERT_TRUE(hostArqPostRequest(&high, &owner, HOST_ARQ_TYPE_MRAM_TO_ARAM, HOST_ARQ_PRIORITY_HIGH,
                                   reinterpret_cast<uintptr_t>(src.data()), 0x20000, 16, Done));
    EXPECT_EQ(low.owner, &owner);
    EXPECT_EQ(low.length, 10000u);
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(hostOsControlDeliver(), 2);
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_EQ(g_done[0], &high);
    EXPECT_EQ(g_done[1], &low);
    EXPECT_EQ(hostOsControlDeliver(), 0);  // once per request

    // A request without owner or callback is accepted and still counts as completed.
    ASSERT_TRUE(hostArqPostRequest(&back, nullptr, HOST_ARQ_TYPE_ARAM_TO_MRAM, HOST_ARQ_PRIORITY_LOW, 0x10000,
                                   reinterpret_cast<uintptr_t>(dst.data()), 10000, nullptr));
    hostOsControlDeliver();
    EXPECT_EQ(dst, src);
    EXPECT_EQ(hostArControlCompletedTransfers(), 3);
    std::string kinds;
    for (int i = 0; i < hostOsControlCacheOpCount(); ++i) kinds += hostOsControlCacheOp(i).kind;
    // Three entries for three transfers, although two of them were split into chunks.
    EXPECT_EQ(kinds, "PPP");
}

TEST_F(ArTest, RefusesBadPosts) {
    unsigned char buf[16] = {};
    auto main = reinterpret_cast<uintptr_t>(buf);
    HostArqRequest r{};
    struct Case {
        // The rows cover a null record, an unknown type, a null main address, an end 8 bytes past
        // audio RAM, and a start just at its end. 0xFFFFFFFF plus 16 would wrap to 15 in 32 bits
        // and pass a check of the sum alone.
        HostArqRequest* record;
        uint32_t type;
        uintptr_t source, destination;
        uint32_t length;
    } cases[] = {
        {nullptr, HOST_ARQ_TYPE_MRAM_TO_ARAM, main, 0x1000, 16},
        {&r, 7, main, 0x1000, 16},
        {&r, HOST_ARQ_TYPE_MRAM_TO_ARAM, 0, 0x1000, 16},
        {&r, HOST_ARQ_TYPE_MRAM_TO_ARAM, main, HOST_AR_SIZE - 8, 16},
        {&r, HOST_ARQ_TYPE_ARAM_TO_MRAM, 0xFFFFFFFFu, main, 16},
        {&r, HOST_ARQ_TYPE_ARAM_TO_MRAM, HOST_AR_SIZE, main, 1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(hostArqPostRequest(c.record, nullptr, c.type, 0, c.source, c.destination, c.length, Done));
    EXPECT_EQ(hostArControlPendingTransfers(), 0);
    // The last byte of audio RAM is in range; a pending record cannot be posted twice.
    EXPECT_TRUE(hostArqPostRequest(&r, nullptr, HOST_ARQ_TYPE_MRAM_TO_ARAM, 0, main, HOST_AR_SIZE - 16, 16, Done));
    EXPECT_FALSE(hostArqPostRequest(&r, nullptr, HOST_ARQ_TYPE_MRAM_TO_ARAM, 0, main, 0x1000, 16, Done));
    hostOsControlDeliver();
    EXPECT_EQ(g_done.size(), 1u);

    // Nothing is accepted before the queue starts.
    hostArControlReset();
    // The same arguments are valid once the queue runs; only the missing start makes this fail.
    EXPECT_FALSE(hostArqPostRequest(&r, nullptr, HOST_ARQ_TYPE_MRAM_TO_ARAM, 0, main, 0x1000, 16, Done));
}
