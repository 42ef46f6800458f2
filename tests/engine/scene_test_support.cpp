#include "engine/scene_test_support.h"

#include "gx_control.h"
#include "m3dDefaultLoaders.h"
#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "os_control.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "vi_control.h"

namespace {

RecordingRenderContext* s_Recorder = nullptr;
mddiExtHardwareSkinning* (*s_WrapSkinning)(mddiExtHardwareSkinning*) = nullptr;

// The console device as the engine sees it behind the recording wrapper: textures, primitive
// buffers and shaders the engine asks for the wrapper's render context are made for the console
// context inside it, as the program has them (the console's objects work only with its own
// contexts: a shader made for another context has no lighting or blending state to set);
// everything else is passed on as it is.
class SceneDevice final : public mddiDevice {
public:
    explicit SceneDevice(mddiDevice* inner) : inner(inner) {}
    int GetLibraryInfo(mddiLibInfo* info) override { return inner->GetLibraryInfo(info); }
    mddiDisplay* NewDisplay(int display) override { return inner->NewDisplay(display); }
    mddiRenderContext* NewRenderContext(mddiDisplay* display) override { return inner->NewRenderContext(display); }
    mddiTexture* NewTexture(mddiRenderContext* context) override { return inner->NewTexture(Console(context)); }
    mddiPrimBuffer* NewPrimBuffer(mddiRenderContext* context) override {
        return inner->NewPrimBuffer(Console(context));
    }
    mddiShader* NewShader(mddiRenderContext* context, const char* type, const char* auxiliary) override {
        return inner->NewShader(Console(context), type, auxiliary);
    }
    void AddCustomShader(const char* name, const char* auxiliary) override { inner->AddCustomShader(name, auxiliary); }

private:
    static mddiRenderContext* Console(mddiRenderContext* context) {
        return context == s_Recorder && s_Recorder ? s_Recorder->Inner() : context;
    }
    mddiDevice* inner;  // the console's one device, never destroyed
};

std::vector<std::string> s_Warnings;

void Collect(const char* text) {
    s_Warnings.push_back(text);
}

}  // namespace

// The render context's creation in place of the engine's own (this executable does not link that
// one): the console device's display and console context, made as the engine makes them, with the
// recording wrapper between the context and the engine.
tContext* tPlatform::CreateContext(tContextInitData* init) {
    if (context) return context;
    const tContextInitData settings = init ? *init : tContextInitData();
    mddiDevice* device = nullptr;
    if (mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &device) != MDDI_ERROR_NONE || !device)
        return nullptr;
    mddiDisplay* display = device->NewDisplay(0);
    if (!display) return nullptr;
    display->InitDisplay(settings.xsize, settings.ysize, settings.bpp,
                         settings.pal ? DISPLAY_PAL : DISPLAY_NTSC, 2, 1, 0);
    mddiRenderContext* console = device->NewRenderContext(display);
    if (!console) return nullptr;
    s_Recorder = new RecordingRenderContext(console);
    if (s_WrapSkinning)
        if (auto* skinning = dynamic_cast<mddiExtHardwareSkinning*>(console->GetExtension(MDDI_EXT_HARDWARE_SKINNING)))
            s_Recorder->skinningInPlace = s_WrapSkinning(skinning);
    context = new tContext(new SceneDevice(device), display, s_Recorder);
    context->Setup();
    return context;
}

namespace scene_test {

RecordingRenderContext* Recorder() {
    return s_Recorder;
}
void WrapHardwareSkinning(mddiExtHardwareSkinning* (*wrap)(mddiExtHardwareSkinning* inner)) {
    s_WrapSkinning = wrap;
}

mddiRenderContext* ConsoleContext() {
    return s_Recorder ? s_Recorder->Inner() : nullptr;
}

void SceneTest::SetUp() {
    if (!tPlatform::GetPlatform() || !tPlatform::GetPlatform()->GetContext()) {
        hostOsControlSetVirtualTime(true);
        hostGxControlReset();
        hostViControlReset();
        tPlatform* platform = tPlatform::Create();
        ASSERT_NE(platform, nullptr);
        ASSERT_NE(platform->CreateContext(nullptr), nullptr);
        m3d::InstallDefaultLoaders();
    }
    Inventory()->AddSection("scene");
    Inventory()->PushSection("scene");
    hostGxControlSetRasterizer(false);
    hostGxControlSetLogging(true);
    hostGxControlClearLog();
    Context()->SetView(nullptr);
    Context()->GetMatrixStack(M3D_MATRIX_WORLD)->LoadIdentity();
    Recorder()->record = true;
    Recorder()->Forget();
    s_Warnings.clear();
    for (int s = 0; s < 2; ++s) {
        tDebug::Handler* handlers = tDebug::debugHandlers[s + tDebug::DEBUG_WARNING];
        for (int i = 0; i < tDebug::HANDLERS; ++i) {
            saved[s][i] = handlers[i];
            handlers[i] = nullptr;
        }
        handlers[0] = Collect;
    }
}

void SceneTest::TearDown() {
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < tDebug::HANDLERS; ++i)
            tDebug::debugHandlers[s + tDebug::DEBUG_WARNING][i] = saved[s][i];
    Inventory()->PopSection();
    Inventory()->RemoveSectionElements("scene");
}

std::vector<std::string> SceneTest::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(s_Warnings);
    return taken;
}

tFile* SceneTest::InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size() ? bytes.size() : 1];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

void SceneTest::LoadScene(const zvtools::SceneChunk& root, zvtools::ByteOrder order) {
    tFile* file = InMemory(zvtools::WriteScene(root, {.order = order}));
    EXPECT_EQ(Context()->GetLoadManager()->Load(file), LOAD_OK);
}

tLoadStatus SceneTest::LoadFirstChunk(tChunkHandler& loader, const zvtools::SceneChunk& root) {
    tFile* file = InMemory(zvtools::WriteScene(root));
    file->AddRef();
    tLoadStatus status = LOAD_ERROR;
    {
        tChunkFile chunks(file);
        if (chunks.ChunksRemaining()) {
            chunks.BeginChunk();
            status = loader.Load(&chunks, Inventory());
            chunks.EndChunk();
        }
    }
    file->Release();
    return status;
}

}  // namespace scene_test
