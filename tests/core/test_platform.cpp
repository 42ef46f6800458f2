// Memory spaces and copies over the host audio-RAM DMA, the audio-RAM allocator, the platform
// object with its memory-card information, and the debug-text hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ar_control.h"
#include "core_test_support.h"
#include "orvDebug.h"
#include "orvMemorySpace.h"
#include "orvPlatform.h"
#include "os_control.h"

namespace {

constexpr int kCopyId = 1;  // copy requests always live in allocator 1
// Passed to orvPlatformGcnMemcardInformationCreate, so Live() on this allocator counts the
// card-information objects apart from other allocations.
constexpr int kInfoId = 16;

std::string g_report;
// Appends, so several reports in one test pile up in g_report; clear it before comparing the whole
// text.
void CaptureReport(const char* text) { g_report += text; }

// Audio-RAM addresses travel through the copy interface as void*. The result is a number for the
// DMA and must not be dereferenced. Going through uintptr_t widens the 32-bit value to pointer
// width first.
void* AramPtr(uint32_t address) { return reinterpret_cast<void*>(uintptr_t{address}); }

// Joins the kind letters in logged order, so one string compare checks both which operations ran
// and their sequence: "FP" for a copy to audio RAM, "IP" for a copy back.
std::string CacheLog() {
    std::string s;
    for (int i = 0; i < hostOsControlCacheOpCount(); ++i) s += hostOsControlCacheOp(i).kind;
    return s;
}

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvMemoryInitialize();
        orvPlatformInitialize();
        TestAllocator::Registered(kCopyId);
        // Latency and hold are process-wide settings that LatencyAndTransfersThatNeverComplete
        // changes, so each test starts by putting them back.
        hostArControlSetLatency(1);
        hostArControlHoldTransfers(false);
        // Cleared after the initialisation calls, so that index 0 is the first operation of the
        // test itself.
        hostOsControlClearCacheLog();
        hostOsEnableInterrupts();
        g_report.clear();
        hostOsControlSetReportSink(CaptureReport);
        // The pattern repeats only after 256 bytes, so copies from offsets such as 64 or 100
        // differ from one at 0. main[0] is 3, not 0, which lets tests read a 0 in a cleared buffer
        // as "nothing copied".
        for (size_t i = 0; i < sizeof main; ++i) main[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    // Runs after the test body's locals are gone, so ref holders have already let go. A test must
    // deliver its transfers and release raw requests itself, or these checks fail.
    void TearDown() override {
        hostOsControlSetReportSink(nullptr);
        EXPECT_EQ(hostArControlPendingTransfers(), 0);
        EXPECT_EQ(TestAllocator::Registered(kCopyId).Live(), 0);
        EXPECT_EQ(TestAllocator::Registered(kCopyId).foreignFrees, 0);
    }
    TestAllocator& Requests() { return TestAllocator::Registered(kCopyId); }
    unsigned char main[10000];
};

}  // namespace

TEST_F(CopyTest, MainToMainIsDoneAtOnceAndTheCallersPairDestroysIt) {
    unsigned char out[64] = {};
    IOrvMemorySpaceCopyRequest* r = orvMemorySpaceCopyAsync(out, orvMemorySpace_Main, main, orvMemorySpace_Main, 64);
    ASSERT_TRUE(r);
    EXPECT_EQ(std::memcmp(out, main, 64), 0);
    // The processor does this copy itself, so no cache maintenance is expected.
    EXPECT_EQ(hostOsControlCacheOpCount(), 0);
    // The returned pointer carries no reference for the caller. This AddRef takes the first one,
    // and the Release below brings the count to zero and frees the request.
    r->AddRef();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(Requests().Live(), 1);
    r->Release();
    EXPECT_EQ(Requests().Live(), 0);

    // The same through a holder.
    {
        ref<IOrvMemorySpaceCopyRequest> held;
        // Assigning the raw pointer adds the holder's reference; leaving the block drops it and
        // destroys the request. The source is 64 bytes further on, so the compare below cannot
        // pass on data left by the first copy.
        held = orvMemorySpaceCopyAsync(out, orvMemorySpace_Main, main + 64, orvMemorySpace_Main, 64);
        EXPECT_TRUE(held->IsDone());
    }
    EXPECT_EQ(std::memcmp(out, main + 64, 64), 0);
}

TEST_F(CopyTest, MainToAramFlushesThenPostsAndCompletesAtADeliveryPoint) {
    const uint32_t aram = 0x20000;
    ref<IOrvMemorySpaceCopyRequest> r;
    r = orvMemorySpaceCopyAsync(AramPtr(aram), orvMemorySpace_Aram, main, orvMemorySpace_Main, sizeof main);
    ASSERT_TRUE(r.Get());
    // The flush must come before the post: the DMA reads main memory, not the processor's cache,
    // and would otherwise send stale bytes.
    ASSERT_EQ(CacheLog(), "FP");
    EXPECT_EQ(hostOsControlCacheOp(0).address, main);
    EXPECT_EQ(hostOsControlCacheOp(0).size, sizeof main);
    EXPECT_EQ(hostOsControlCacheOp(1).address, main);
    EXPECT_FALSE(r->IsDone());
    // Polling twice while the transfer is pending must not use up a reference; the request stays
    // alive.
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(Requests().Live(), 1);

    EXPECT_EQ(hostOsControlDeliver(), 1);
    EXPECT_TRUE(r->IsDone());
    EXPECT_TRUE(r->IsDone());  // the transfer's reference went once
    EXPECT_EQ(Requests().Live(), 1);
    std::vector<unsigned char> back(sizeof main);
    ASSERT_TRUE(hostArControlRead(aram, back.data(), sizeof main));
    EXPECT_EQ(std::memcmp(back.data(), main, sizeof main), 0);
    r = nullptr;
    EXPECT_EQ(Requests().Live(), 0);
}

TEST_F(CopyTest, AramToMainInvalidatesThenPostsAndLandsAfterDelivery) {
    const uint32_t aram = 0x40000;
    ASSERT_TRUE(hostArControlWrite(aram, main, 5000));
    std::vector<unsigned char> out(5000, 0);
    IOrvMemorySpaceCopyRequest* r =
        orvMemorySpaceCopyAsync(out.data(), orvMemorySpace_Main, AramPtr(aram), orvMemorySpace_Aram, 5000);
    ASSERT_TRUE(r);
    // Takes the caller's own reference before polling. The Release at the end pairs with it, so
    // TearDown finds no live request.
    r->AddRef();
    // Invalidating first keeps old cached lines from hiding, or being written over, what the DMA
    // puts in main memory.
    ASSERT_EQ(CacheLog(), "IP");
    EXPECT_EQ(hostOsControlCacheOp(0).address, out.data());
    EXPECT_EQ(out[0], 0);  // nothing moves inside the call
    EXPECT_FALSE(r->IsDone());
    hostOsYieldThread();  // a yield is a delivery point
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(std::memcmp(out.data(), main, 5000), 0);
    r->Release();
}

TEST_F(CopyTest, LatencyAndTransfersThatNeverComplete) {
    // Latency counts delivery points: with 3, two deliveries leave the request pending and the
    // third completes it.
    hostArControlSetLatency(3);
    ref<IOrvMemorySpaceCopyRequest> r;
    r = orvMemorySpaceCopyAsync(AramPtr(0x10000), orvMemorySpace_Aram, main, orvMemorySpace_Main, 32);
    hostOsControlDeliver();
    hostOsControlDeliver();
    EXPECT_FALSE(r->IsDone());
    hostOsControlDeliver();
    EXPECT_TRUE(r->IsDone());

    hostArControlSetLatency(1);
    hostArControlHoldTransfers(true);
    ref<IOrvMemorySpaceCopyRequest> stuck;
    stuck = orvMemorySpaceCopyAsync(AramPtr(0x10000), orvMemorySpace_Aram, main, orvMemorySpace_Main, 32);
    // Five deliveries are well past the latency of 1, so only the hold keeps this transfer
    // pending.
    for (int i = 0; i < 5; ++i) hostOsControlDeliver();
    EXPECT_FALSE(stuck->IsDone());
    EXPECT_EQ(hostArControlPendingTransfers(), 1);
    // Disabled interrupts hold completion back as well.
    hostArControlHoldTransfers(false);
    // The hold is off by now, so the disabled interrupts alone must stop the yield from completing
    // the transfer.
    hostOsDisableInterrupts();
    hostOsYieldThread();
    EXPECT_FALSE(stuck->IsDone());
    hostOsEnableInterrupts();  // re-enabling is a delivery point
    EXPECT_TRUE(stuck->IsDone());
}

TEST_F(CopyTest, RefusedCopiesGiveNullAndCopyNothing) {
    unsigned char out[16] = {};
    // Within audio RAM: not supported.
    EXPECT_EQ(orvMemorySpaceCopyAsync(AramPtr(0x10000), orvMemorySpace_Aram, AramPtr(0x20000), orvMemorySpace_Aram, 16),
              nullptr);
    // A range past the end of audio RAM is refused by the DMA queue.
    EXPECT_EQ(orvMemorySpaceCopyAsync(AramPtr(HOST_AR_SIZE - 8), orvMemorySpace_Aram, main, orvMemorySpace_Main, 16),
              nullptr);
    // 0xFFFFFFF0 + 32 wraps to 0x10 in 32 bits, so a range check that compares only the wrapped
    // end would let this through.
    EXPECT_EQ(orvMemorySpaceCopyAsync(out, orvMemorySpace_Main, AramPtr(0xFFFFFFF0u), orvMemorySpace_Aram, 32),
              nullptr);
    EXPECT_NE(g_report.find("refused"), std::string::npos);
    EXPECT_EQ(Requests().Live(), 0);
    // No request object: nothing is copied or posted, in either form.
    Requests().FailAfter(0, 2);
    // The two forced failures are used up in order, one by this copy and one by the main-to-main
    // copy below.
    EXPECT_EQ(orvMemorySpaceCopyAsync(AramPtr(0x10000), orvMemorySpace_Aram, main, orvMemorySpace_Main, 16), nullptr);
    EXPECT_EQ(orvMemorySpaceCopyAsync(out, orvMemorySpace_Main, main, orvMemorySpace_Main, 16), nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(hostArControlPendingTransfers(), 0);
}

TEST_F(CopyTest, SeveralTransfersCompleteInPostingOrder) {
    std::vector<ref<IOrvMemorySpaceCopyRequest>> requests(4);
    // Sources overlap, starting 100 bytes apart, but destinations are 4096 apart and do not. The
    // last source ends at 300 + 4096 = 4396, inside main.
    for (uint32_t i = 0; i < 4; ++i)
        requests[i] = orvMemorySpaceCopyAsync(AramPtr(0x30000 + i * 4096), orvMemorySpace_Aram, main + i * 100,
                                              orvMemorySpace_Main, 4096);
    EXPECT_EQ(hostArControlPendingTransfers(), 4);
    EXPECT_EQ(hostOsControlDeliver(), 4);
    for (auto& r : requests) EXPECT_TRUE(r->IsDone());
    unsigned char check[100];
    ASSERT_TRUE(hostArControlRead(0x30000 + 3 * 4096, check, 100));
    EXPECT_EQ(std::memcmp(check, main + 300, 100), 0);
}

TEST(AramAllocator, TakesBlocksUpwardAndGivesBackTheMostRecent) {
    orvMemoryInitialize();
    EXPECT_EQ(hostArControlTableSize(), 20u);
    IOrvMemoryAllocator* a = orvMemoryGetAramAllocator();
    while (hostArControlBlockCount() > 0) hostArFree(nullptr);
    EXPECT_EQ(a->GetMemory(0), nullptr);
    void* first = a->GetMemory(100);
    EXPECT_EQ(first, AramPtr(hostArGetBaseAddress()));
    // The second block starts right where the first one's 100 bytes end; no padding is added for
    // the requested alignment.
    EXPECT_EQ(a->GetMemoryAligned(28, 32), AramPtr(hostArGetBaseAddress() + 100));
    EXPECT_FALSE(a->CanFreeMemory(first));
    EXPECT_FALSE(a->CanFreeMemoryAligned(first));
    a->FreeMemory(first);  // whatever the address: the most recent block goes
    EXPECT_EQ(hostArControlBlockCount(), 1);
    a->FreeMemory(nullptr);
    EXPECT_EQ(hostArControlBlockCount(), 1);
    a->FreeMemoryAligned(first);
    EXPECT_EQ(hostArControlBlockCount(), 0);
    // The table holds 20 blocks; audio RAM ends where it ends.
    for (int i = 0; i < 20; ++i) EXPECT_NE(a->GetMemory(16), nullptr);
    // The twenty blocks take only 320 bytes, so it is the full table that refuses this one.
    EXPECT_EQ(a->GetMemory(16), nullptr);
    while (hostArControlBlockCount() > 0) hostArFree(nullptr);
    // The reserved bytes cannot be handed out, so the full size fails while the size less the
    // reserve fits exactly.
    EXPECT_EQ(a->GetMemory(HOST_AR_SIZE), nullptr);
    EXPECT_NE(a->GetMemory(HOST_AR_SIZE - HOST_AR_RESERVED), nullptr);
    a->FreeMemory(AramPtr(1));
}

TEST(Platform, StartsTheOsAndDmaQueueOnceAndHoldsCardInformation) {
    orvMemoryInitialize();
    TestAllocator& infos = TestAllocator::Registered(kInfoId);
    // Earlier tests in the same process may have started the platform. For the same reason the
    // counters below are compared as differences.
    if (orvPlatformGet()) orvPlatformTerminate();
    EXPECT_EQ(orvPlatformGet(), nullptr);
    int os = hostOsControlInitCount();
    int queue = hostArControlQueueInitCount();
    // A value other than 4096, so the check below proves that initialisation sets the chunk size.
    hostArqSetChunkSize(512);
    orvPlatformInitialize();
    orvPlatformInitialize();  // already started: nothing more
    EXPECT_EQ(hostOsControlInitCount(), os + 1);
    EXPECT_EQ(hostArControlQueueInitCount(), queue + 1);
    EXPECT_EQ(hostArqGetChunkSize(), 4096u);
    IOrvPlatform* p = orvPlatformGet();
    ASSERT_TRUE(p);
    // Unlike a fresh copy request, the platform survives this pair, because a reference from
    // initialisation remains.
    p->AddRef();
    p->Release();
    EXPECT_EQ(orvPlatformGet(), p);

    // A non-null start value shows that the getter really writes null when no information is set.
    IOrvGcnMemcardInformation* got = reinterpret_cast<IOrvGcnMemcardInformation*>(1);
    p->GetMemoryCardInformation(&got);
    EXPECT_EQ(got, nullptr);

    IOrvGcnMemcardInformation *first = nullptr, *second = nullptr;
    orvPlatformGcnMemcardInformationCreate(&first, kInfoId);
    orvPlatformGcnMemcardInformationCreate(&second, kInfoId);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetIconSpeed(), 2);
    EXPECT_EQ(first->GetIconAnimationType(), 0);
    EXPECT_STREQ(first->GetIconTplFile(), "");
    EXPECT_EQ(std::strlen(first->GetComment()), 26u);

    // Only the first 31 characters are kept, and the result is still terminated.
    first->SetComment("0123456789012345678901234567890123456789");  // 40 characters
    EXPECT_STREQ(first->GetComment(), "0123456789012345678901234567890");
    first->SetIconTplFile("icon.tpl");
    first->SetIconSpeed(IOrvGcnMemcardInformation::ICON_SPEED_SLOW);
    first->SetIconAnimationType(IOrvGcnMemcardInformation::ICON_ANIM_BOUNCE);
    EXPECT_STREQ(first->GetIconTplFile(), "icon.tpl");
    EXPECT_EQ(first->GetIconSpeed(), 3);
    EXPECT_EQ(first->GetIconAnimationType(), 4);

    p->SetMemoryCardInformation(first);
    first->Release();  // the platform's reference keeps it
    // The platform now has the only reference, so releasing the old pointer before adding the new
    // one would destroy the object here.
    p->SetMemoryCardInformation(first);  // the one it holds: nothing changes
    // The getter adds a reference for the caller, which got->Release() gives back.
    p->GetMemoryCardInformation(&got);
    EXPECT_EQ(got, first);
    got->Release();
    EXPECT_EQ(infos.Live(), 2);
    p->SetMemoryCardInformation(second);  // the first is released, once: it goes
    EXPECT_EQ(infos.Live(), 1);
    second->Release();
    EXPECT_EQ(infos.Live(), 1);
    // Terminating drops the platform's reference to second, the last one left.
    orvPlatformTerminate();
    EXPECT_EQ(infos.Live(), 0);
    EXPECT_EQ(orvPlatformGet(), nullptr);
}

TEST(DebugText, ReachesTheReportOutputLiterally) {
    g_report.clear();
    hostOsControlSetReportSink(CaptureReport);
    // The percent signs must come out unchanged: text used as a format string would make %s and %d
    // read arguments that were never passed.
    rDebugString_Implementation("100% %s %d\n");
    EXPECT_EQ(g_report, "100% %s %d\n");
    g_report.clear();
    rDebugString_Implementation(nullptr);
    EXPECT_EQ(g_report, "NULL");
    EXPECT_EQ(g_pDebugHandler, &rDebuggerString_Implementation);
    EXPECT_EQ(g_xIOl_EnabledChannels.Get(), nullptr);
    hostOsControlSetReportSink(nullptr);
}
