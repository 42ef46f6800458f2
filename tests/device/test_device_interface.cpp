// The device interface's entry, reference counting, extension ids and the shader registry as the
// console device reaches it.
#include <string>

#include "device_test_support.h"
#include "gcExtHardwareSkinning.h"
#include "mddiBaseShader.h"
#include "tContext.h"
#include "tPlatform.h"

namespace {

// An interface object that notes its destruction.
class Probe final : public mddiObject {
public:
    explicit Probe(bool* destroyed) : m_Destroyed(destroyed) {}
    ~Probe() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};

// A shader type that notes what its factory was given.
struct Made {
    std::string type;
    const char* auxiliary;
    std::string factory;
};
std::vector<Made> g_Made;

class NoteShader final : public mddiBaseShader {
public:
    explicit NoteShader(const char* kind) : m_Kind(kind) {}
    const char* GetType() override { return m_Kind; }
    int GetPasses() override { return 1; }
    void SetPass(int) override {}

private:
    const char* m_Kind;
};

template <int N>
mddiBaseShader* Factory(mddiRenderContext*, const char* type, const char* auxiliary) {
    static const char* const kinds[] = {"first", "second"};
    g_Made.push_back(Made{type ? type : "", auxiliary, kinds[N]});
    return new NoteShader(kinds[N]);
}

}  // namespace

using DeviceInterfaceTest = DeviceTest;

TEST_F(DeviceInterfaceTest, OnlyVersion14Point5GivesTheOneDevice) {
    const struct {
        int major, minor, result;
    } cases[] = {{14, 4, MDDI_ERROR_WRONG_VERSION}, {13, 5, MDDI_ERROR_WRONG_VERSION},
                 {15, 5, MDDI_ERROR_WRONG_VERSION}, {14, 6, MDDI_ERROR_WRONG_VERSION},
                 {14, 5, MDDI_ERROR_NONE},          {14, 5, MDDI_ERROR_NONE}};
    for (const auto& c : cases) {
        mddiDevice* d = device;  // overwritten with the answer
        EXPECT_EQ(mddiCreate(c.major, c.minor, &d), c.result) << c.major << "." << c.minor;
        EXPECT_EQ(d, c.result == MDDI_ERROR_NONE ? static_cast<mddiDevice*>(device) : nullptr);
    }
    mddiLibInfo info{};
    EXPECT_EQ(device->GetLibraryInfo(&info), 1);
    EXPECT_EQ(info.majorVersion, 14);
    EXPECT_EQ(info.minorVersion, 5);
    EXPECT_EQ(info.number3, 1);
    EXPECT_EQ(info.number4, 9);
    device->Release();  // the static device stays
    device->Release();
    EXPECT_EQ(device->GetLastError(), MDDI_ERROR_NONE);
}

TEST_F(DeviceInterfaceTest, ReleaseDestroysWhenTheCountFallsBelowOne) {
    const struct {
        int addRefs;
        int releasesAlive;  // releases after which the object still lives
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        bool destroyed = false;
        Probe* p = new Probe(&destroyed);
        EXPECT_EQ(p->GetRefCount(), 0);
        EXPECT_EQ(p->GetLastError(), MDDI_ERROR_NONE);
        for (int i = 0; i < c.addRefs; ++i) p->AddRef();
        for (int i = 0; i < c.releasesAlive; ++i) {
            p->Release();
            ASSERT_FALSE(destroyed) << c.addRefs << " references, release " << i + 1;
        }
        p->Release();
        EXPECT_TRUE(destroyed) << c.addRefs << " references";
    }

    // New device objects start without error and at count 0.
    gcDisplay* display = NewDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetLastError(), MDDI_ERROR_NONE);
    EXPECT_EQ(display->GetRefCount(), 0);
    mddiRenderContext* context = device->NewRenderContext(display);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetLastError(), MDDI_ERROR_NONE);
    EXPECT_EQ(context->GetRefCount(), 0);
    EXPECT_EQ(display->GetRefCount(), 2);  // the base context's reference and the console's
    context->Release();                    // takes the display with it
}

TEST_F(DeviceInterfaceTest, ExtensionsOfTheContext) {
    gcDisplay* display = NewDisplay();
    mddiRenderContext* context = device->NewRenderContext(display);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetExtension(0x500003), nullptr);
    EXPECT_FALSE(context->VerifyExtension(0x500003));
    mddiObject* a = context->GetExtension(MDDI_EXT_MEM_REGISTRATION);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(context->GetExtension(MDDI_EXT_MEM_REGISTRATION), a);  // one static object
    EXPECT_TRUE(context->VerifyExtension(MDDI_EXT_MEM_REGISTRATION));
    a->Release();
    a->Release();
    auto* registration = static_cast<mddiExtMemRegistration*>(a);
    auto* callback = reinterpret_cast<mddiExtMemRegistration::CallBack*>(&a);
    registration->Register(callback);
    EXPECT_EQ(_mddiExtMemRegistration::GetCallback(), callback);
    registration->Register(nullptr);
    context->Release();
}

TEST_F(DeviceInterfaceTest, NewShaderDropsTheAuxiliaryNameAndFallsBackToTheFirstType) {
    // The device installs its eight types during static initialisation, "simple" first; two more
    // types join them.
    ASSERT_EQ(mddiBaseShader::GetInstalledCount(), 8);
    mddiBaseShader::InstallShader("first", Factory<0>, nullptr);
    mddiBaseShader::InstallShader("second", Factory<1>, "builtin");
    gcDisplay* display = NewDisplay();
    mddiRenderContext* context = device->NewRenderContext(display);
    for (const char* type : {"simple", "shadow", "lightmap", "error", "bumpmap", "environment", "boardRefl", "layered"}) {
        mddiShader* shader = device->NewShader(context, type, nullptr);
        ASSERT_NE(shader, nullptr);
        EXPECT_STREQ(shader->GetType(), type);
        shader->Release();
    }
    g_Made.clear();

    const struct {
        const char* type;
        const char* made;       // the type of the shader made
        const char* auxiliary;  // what the factory gets
    } cases[] = {
        {"first", "first", nullptr},      // the caller's name is dropped
        {"second", "second", "builtin"},  // the type's own name is kept
        {"unknown", "simple", nullptr},   // the fallback: the first type installed
        {"Simple", "simple", nullptr},    // names match exactly
        {"First", "simple", nullptr},    {"simple", "simple", nullptr},
    };
    for (const auto& c : cases) {
        g_Made.clear();
        mddiShader* shader = device->NewShader(context, c.type, "given");
        ASSERT_NE(shader, nullptr) << c.type;
        EXPECT_STREQ(shader->GetType(), c.made) << c.type;
        if (std::string(c.made) != "simple") {
            ASSERT_EQ(g_Made.size(), 1u);
            EXPECT_EQ(g_Made[0].factory, c.made) << c.type;
            EXPECT_EQ(g_Made[0].type, c.type);
            if (c.auxiliary)
                EXPECT_STREQ(g_Made[0].auxiliary, c.auxiliary) << c.type;
            else
                EXPECT_EQ(g_Made[0].auxiliary, nullptr) << c.type;
        } else {
            EXPECT_TRUE(g_Made.empty()) << c.type;
        }
        shader->Release();
    }
    // The registry itself passes the caller's name to a type without one of its own.
    mddiBaseShader* direct = mddiBaseShader::AllocateShader(context, "first", "given");
    EXPECT_STREQ(g_Made.back().auxiliary, "given");
    direct->Release();
    context->Release();
}

TEST_F(DeviceInterfaceTest, ShaderIdentityNumbersAndTheLastShader) {
    NoteShader a("a"), b("b");
    EXPECT_NE(a.GetUID(), b.GetUID());
    EXPECT_EQ(mddiBaseShader::currentUID, 0xFFFFFFFFu);
    // The base has no parameter tables: every code is unknown and nothing changes.
    const uint32_t uid = a.GetUID();
    EXPECT_FALSE(a.SetInt(mddiParameterId("BLMD"), 1));
    EXPECT_FALSE(a.SetColour(mddiParameterId("DIFF"), 0xFFFFFFFFu));
    EXPECT_EQ(a.GetUID(), uid);
    {
        NoteShader c("c");
        mddiBaseShader::lastShader = &c;
    }
    EXPECT_EQ(mddiBaseShader::lastShader, nullptr);  // forgotten when destroyed
}

TEST_F(DeviceInterfaceTest, ARenderContextNeedsAConsoleDisplay) {
    EXPECT_EQ(device->NewRenderContext(nullptr), nullptr);
    EXPECT_EQ(hostGxControlCallCount(), 0);
}

// The engine starts its render context on the console device: a PAL display of 640 x 528 and a
// console context over it, and a frame ends with the display's swap.
TEST_F(DeviceInterfaceTest, TheEngineStartsOnTheConsoleDevice) {
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    tContextInitData init;
    init.ysize = 528;
    init.pal = true;
    tContext* context = platform->CreateContext(&init);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetDevice(), device);
    auto* display = dynamic_cast<gcDisplay*>(platform->GetDisplay());
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->IsInitialised());
    EXPECT_EQ(display->GetMode(), DISPLAY_PAL);
    EXPECT_EQ(display->GetFrameBufferSize(), 675840u);
    ASSERT_NE(hostViControlMode(), nullptr);
    EXPECT_EQ(hostViControlMode()->tvMode, HOST_VI_PAL);
    auto* render = dynamic_cast<gcContext*>(platform->GetRenderDevice());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->GetDisplay(), display);
    EXPECT_NE(dynamic_cast<gcExtHardwareSkinning*>(context->GetHardwareSkinning()), nullptr);

    const int mark = hostGxControlMark();
    context->BeginFrame();
    context->EndFrame(true);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_COPY_DISP, mark), 1) << hostGxControlLogText(mark, -1);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_VI_WAIT_FOR_RETRACE, mark), 0);  // the swap does not wait
}
