// Sample ring of the controller system.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "orvController.h"
#include "orvMemory.h"
#include "os_control.h"

namespace {

constexpr int kAllocator = 11;  // not registered: served by the OS heap

// At twelve bytes it matches the item size that the tests hand to Initialize, so one Packet is
// exactly one ring entry.
struct Packet {
    unsigned char bytes[12];
};

Packet MakePacket(unsigned char tag) {
    Packet p;
    std::memset(p.bytes, tag, sizeof p.bytes);
    return p;
}

class ControllerBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvMemoryInitialize();
        // Counted before the buffer is created, so the buffer object and its storage must both be
        // gone by TearDown.
        baselineBlocks = hostOsControlHeapBlocksInUse();
        orvControllerBufferCreate(&buffer, kAllocator);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override {
        if (buffer) buffer->Release();
        EXPECT_EQ(hostOsControlHeapBlocksInUse(), baselineBlocks);  // ring storage given back
    }
    // Tags of every packet the ring gives back, oldest first.
    std::vector<int> Drain() {
        std::vector<int> tags;
        Packet p;
        while (buffer->DequeuePacket(&p)) tags.push_back(p.bytes[0]);
        return tags;
    }
    IOrvControllerBuffer* buffer = nullptr;
    int baselineBlocks = 0;
};

TEST_F(ControllerBufferTest, HoldsOneLessThanItsSizeAndDropsTheOldest) {
    buffer->Initialize(4, 12);
    // A size of 4 leaves room for three packets, so tags 1 to 3 fill the ring without loss.
    for (unsigned char tag = 1; tag <= 3; ++tag) {
        Packet p = MakePacket(tag);
        buffer->EnqueuePacket(&p);
    }
    Packet peek{};
    EXPECT_TRUE(buffer->PeekNextPacket(&peek, 12));
    EXPECT_EQ(peek.bytes[0], 1);
    Packet fourth = MakePacket(4);
    buffer->EnqueuePacket(&fourth);
    EXPECT_EQ(Drain(), (std::vector<int>{2, 3, 4}));
    EXPECT_FALSE(buffer->PeekNextPacket(&peek, 12));

    // Wrapping around keeps the order.
    for (unsigned char tag = 5; tag <= 9; ++tag) {
        // Five packets pass through three places: 8 pushes out 5 and 9 pushes out 6, which leaves
        // 7, 8 and 9.
        Packet p = MakePacket(tag);
        buffer->EnqueuePacket(&p);
    }
    EXPECT_EQ(Drain(), (std::vector<int>{7, 8, 9}));

    Packet p = MakePacket(10);
    buffer->EnqueuePacket(&p);
    buffer->Flush();
    EXPECT_TRUE(Drain().empty());

    // A new size empties the ring.
    buffer->EnqueuePacket(&p);
    buffer->SetQueueSize(2);
    EXPECT_TRUE(Drain().empty());
    for (unsigned char tag = 11; tag <= 12; ++tag) {
        Packet q = MakePacket(tag);
        buffer->EnqueuePacket(&q);
    }
    // Size 2 holds a single packet, so 12 displaces 11.
    EXPECT_EQ(Drain(), (std::vector<int>{12}));
}

TEST_F(ControllerBufferTest, PeekCopiesAtMostOnePacket) {
    buffer->Initialize(3, 12);
    Packet p = MakePacket(7);
    buffer->EnqueuePacket(&p);

    unsigned char out[20];
    std::memset(out, 0xEE, sizeof out);
    // Four bytes are asked for, so out[3] is the last one written and out[4] keeps its 0xEE
    // filler.
    EXPECT_TRUE(buffer->PeekNextPacket(out, 4));
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[4], 0xEE);
    // The request for 20 is cut to the 12-byte packet, leaving out[12] untouched.
    EXPECT_TRUE(buffer->PeekNextPacket(out, 20));
    EXPECT_EQ(out[11], 7);
    EXPECT_EQ(out[12], 0xEE);
    // A negative length or a null destination still reports that a packet is waiting.
    EXPECT_TRUE(buffer->PeekNextPacket(out, -5));
    EXPECT_TRUE(buffer->PeekNextPacket(nullptr, 12));
    // One packet comes out, so none of the peeks consumed it.
    EXPECT_EQ(Drain(), (std::vector<int>{7}));
}

TEST_F(ControllerBufferTest, WithoutRoomTakesNothing) {
    Packet p = MakePacket(1), out{};
    for (unsigned int size : {0u, 1u}) {
        buffer->Initialize(size, 12);
        buffer->EnqueuePacket(&p);
        EXPECT_FALSE(buffer->PeekNextPacket(&out, 12)) << size;
        EXPECT_FALSE(buffer->DequeuePacket(&out)) << size;
    }
    hostOsControlFailNextAllocs(1);
    buffer->SetQueueSize(8);
    // The forced failure is lifted before the enqueue, so the refusal comes from the ring having
    // no storage after the failed resize.
    hostOsControlFailNextAllocs(0);
    buffer->EnqueuePacket(&p);
    EXPECT_FALSE(buffer->DequeuePacket(&out));
    // The product is 0xFFFFFFFF0000, which 32-bit arithmetic would cut to 0xFFFF0000.
    buffer->Initialize(0xFFFFFFFFu, 0x10000u);  // more than 32 bits of bytes
    buffer->EnqueuePacket(&p);
    EXPECT_FALSE(buffer->DequeuePacket(&out));
}

}  // namespace
