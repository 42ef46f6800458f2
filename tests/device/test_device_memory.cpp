// The device's objects when the program's allocation fails: every allocation of this executable
// goes through the game's memory front, and the system-new allocator of a case can fail chosen
// requests.
#include <string>

#include "BAppMemory.h"
#include "device_test_support.h"
#include "guMemory.h"
#include "orvMemory.h"
#include "tPlatform.h"

namespace {

// Hands requests to the game's main heap, except the ones it is told to fail.
class FailingAllocator final : public IOrvMemoryAllocator {
public:
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override {
        ++requests;
        if (skip > 0) {
            --skip;
        } else if (fail > 0) {
            --fail;
            return nullptr;
        }
        return Main()->GetMemory(size);
    }
    void FreeMemory(void* block) override { Main()->FreeMemory(block); }
    bool CanFreeMemory(void* address) override { return Main()->CanFreeMemory(address); }
    void* GetMemoryAligned(unsigned int size, unsigned int) override { return GetMemory(size); }
    void FreeMemoryAligned(void* block) override { FreeMemory(block); }
    bool CanFreeMemoryAligned(void* address) override { return CanFreeMemory(address); }

    // Lets `s` requests through, then fails `f`.
    void FailAfter(int s, int f) {
        skip = s;
        fail = f;
        requests = 0;
    }

    int skip = 0, fail = 0, requests = 0;

private:
    static IOrvMemoryAllocator* Main() { return orvMemoryGetAllocator(BAPP_HEAP_MAIN); }
};

constexpr int kFailing = 21;

class DeviceMemoryTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        static FailingAllocator allocator;
        static bool registered = false;
        guMemoryStartSystem();
        if (!registered) {
            orvMemoryRegisterAllocator(kFailing, BAPP_HEAP_MAIN, &allocator);
            registered = true;
        }
        failing = &allocator;
        failing->FailAfter(0, 0);
        previous = guMemoryGetSystemNewAllocator();
        guMemorySetSystemNewAllocator(kFailing);
    }
    void TearDown() override {
        guMemorySetSystemNewAllocator(previous);
        DeviceTest::TearDown();
    }

    FailingAllocator* failing = nullptr;
    int previous = 0;
};

}  // namespace

TEST_F(DeviceMemoryTest, AFailedFifoOrFrameBufferLeavesTheDisplayUninitialisedWithError0) {
    const struct {
        const char* name;
        int skip;  // requests let through after the display object: 0 fails the FIFO, 1 the frame buffer
    } cases[] = {{"fifo", 0}, {"frame buffer", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostGxControlClearLog();
        hostViControlClearLog();
        auto* display = static_cast<gcDisplay*>(device->NewDisplay(0));
        ASSERT_NE(display, nullptr);
        failing->FailAfter(c.skip, 1);
        EXPECT_EQ(display->InitDisplay(640, 480, 32, DISPLAY_NTSC, 2, 1, 0), 0);
        EXPECT_EQ(failing->requests, c.skip + 1);
        EXPECT_EQ(display->GetLastError(), 0);
        EXPECT_FALSE(display->IsInitialised());
        EXPECT_EQ(display->GetFifo(), nullptr);
        display->SwapBuffers(false);
        EXPECT_EQ(hostGxControlCallCount(), 0) << hostGxControlLogText(0, -1);
        EXPECT_EQ(hostViControlCallCount(), 0);
        // No context is made on it either way; the engine sees the error first.
        display->Release();
    }
    // Without a display object there is no display.
    failing->FailAfter(0, 1);
    EXPECT_EQ(device->NewDisplay(0), nullptr);

    // The engine sees the failure and makes no context.
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    errors().clear();
    failing->FailAfter(2, 1);  // the display object, the FIFO; then the frame buffer fails
    EXPECT_EQ(platform->CreateContext(nullptr), nullptr);
    EXPECT_EQ(failing->fail, 0);  // the frame buffer was asked for and refused
    EXPECT_EQ(platform->GetDisplay(), nullptr);
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("could not be set up"), std::string::npos) << errors().back();
}

TEST_F(DeviceMemoryTest, AContextWhoseStacksCannotBeMadeIsNotHandedOut) {
    gcDisplay* display = NewDisplay();
    ASSERT_TRUE(display->IsInitialised());
    display->AddRef();
    // Request 0 is the context itself; each further one a stack or its elements.
    for (int skip = 1; skip <= 20; ++skip) {
        SCOPED_TRACE(skip);
        failing->FailAfter(skip, 1);
        mddiRenderContext* context = device->NewRenderContext(display);
        if (failing->fail == 1) {  // every request was let through
            ASSERT_NE(context, nullptr);
            EXPECT_GT(skip, 10);  // the context, five matrix stacks and five state stacks at least
            context->Release();
            break;
        }
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(display->GetRefCount(), 1);  // the references went with the context
    }
    failing->FailAfter(0, 1);
    EXPECT_EQ(device->NewRenderContext(display), nullptr);
    failing->FailAfter(0, 0);
    display->Release();
}
