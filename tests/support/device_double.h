// A recording test double of the device interface, with its own mddiCreate: a device, displays,
// render contexts and a hardware-skinning extension that write every call as one line of text
// ("Context::SetScissor(0,0,640,480)") and keep what the setters set, so getters answer it. The
// render context's matrix stacks work (32, 2, 4, 2 and 2 levels, each starting as the identity)
// and refuse a push on a full stack or a pop at the base, with a line ending in ":refused".
// Controls steer the failures the engine handles.
#pragma once
#include <string>
#include <vector>

#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "mddiRenderContext.h"
#include "mddiShader.h"

namespace device_double {

struct Controls {
    std::vector<std::string> ownCalls;
    // Where the lines go: ownCalls unless a test points it at a log of its own.
    std::vector<std::string>* calls = &ownCalls;
    bool record = true;

    int createResult = MDDI_ERROR_NONE;  // what mddiCreate(14, 5) returns
    bool nullDevice = false;             // mddiCreate(14, 5) stores null
    bool nullDisplay = false;            // NewDisplay gives null
    bool nullRenderContext = false;      // NewRenderContext gives null
    int displayError = MDDI_ERROR_NONE;  // the display's last error after InitDisplay
    bool skinning = true;                // GetExtension(0x102) gives a new extension
    bool nullShader = false;             // NewShader gives null
    // NewDisplay's object when set (the input tests make a console display this way).
    mddiDisplay* (*makeDisplay)() = nullptr;

    int live = 0;  // objects of the double alive (the device not counted)
};

Controls& Double();
// Controls back to their defaults and the own log emptied; live objects are still counted.
void Reset();
// Appends a line to the log (unless recording is off).
void Record(const std::string& line);
// The lines of the log that start with the prefix.
std::vector<std::string> Calls(const std::string& prefix = "");

std::string Arg(int value);
std::string Arg(unsigned int value);
std::string Arg(float value);
std::string Arg(bool value);
template <class... T>
std::string Args(const T&... values) {
    std::string text;
    ((text += (text.empty() ? "" : ",") + Arg(values)), ...);
    return text;
}
inline void Call(const char* name) { Record(name); }
template <class... T>
void Call(const char* name, const T&... values) {
    Record(std::string(name) + "(" + Args(values...) + ")");
}

// A display over any base that is an mddiDisplay (the console display for the input tests).
template <class Base = mddiDisplay>
class RecordingDisplayT : public Base {
public:
    RecordingDisplayT() { ++Double().live; }
    ~RecordingDisplayT() override { --Double().live; }

    int InitDisplay(int w, int h, int d, mddiDisplayMode m, int a, unsigned int b, unsigned int c) override {
        Call("Display::InitDisplay", w, h, d, static_cast<int>(m), a, b, c);
        width = w;
        height = h;
        depth = d;
        mode = m;
        this->SetLastError(Double().displayError);
        return 1;
    }
    int InitDisplay(int w, int h, int d) override { return InitDisplay(w, h, d, DISPLAY_NTSC, 2, 1, 0); }
    int GetHeight() override { return height; }
    int GetWidth() override { return width; }
    int GetDepth() override { return depth; }
    mddiDisplayMode GetDisplayMode() override { return mode; }
    int GetNumColourBuffer() override { return 1; }
    unsigned int GetBufferMask() override { return 0; }
    int GetFreeTextureMem() override { return -1; }
    void SwapBuffers(bool noWait) override { Call("Display::SwapBuffers", noWait); }
    int ReadPixels(mddiSurface*, mddiRect*) override { return 0; }
    int WritePixels(mddiSurface*, mddiRect*) override { return 0; }
    mddiSurface* NewSurface(int, int) override { return nullptr; }

    int width = 0, height = 0, depth = 0;
    mddiDisplayMode mode = DISPLAY_NTSC;
};
using RecordingDisplay = RecordingDisplayT<>;

class RecordingContext final : public mddiRenderContext {
public:
    static constexpr int STACK_CAPACITY[MDDI_MATRIX_TYPE_COUNT] = {32, 2, 4, 2, 2};

    RecordingContext(mddiDevice* device, mddiDisplay* display);
    ~RecordingContext() override;

    void BeginFrame() override;
    void EndFrame() override;
    void SetClearColour(mddiColour colour) override;
    mddiColour GetClearColour() override { return clearColour; }
    void SetClearDepth(float depth) override;
    float GetClearDepth() override { return clearDepth; }
    void SetClearStencil(unsigned int stencil) override;
    unsigned int GetClearStencil() override { return clearStencil; }
    void Clear(unsigned int mask) override;

    void IdentityMatrix(mddiMatrixType type) override;
    void LoadMatrix(mddiMatrixType type, const mddiMatrix* matrix) override;
    void PushMatrix(mddiMatrixType type) override;
    void PopMatrix(mddiMatrixType type) override;
    void MultMatrix(mddiMatrixType type, const mddiMatrix* matrix) override;
    mddiMatrix* GetMatrix(mddiMatrixType type) override;

    void SetProjectionMode(mddiProjectionMode mode) override;
    mddiProjectionMode GetProjectionMode() override { return projection; }
    void SetViewWindow(float l, float t, float r, float b) override;
    void GetViewWindow(float* l, float* t, float* r, float* b) override;
    void SetCamera(float n, float f, float fov, float aspect) override;
    void GetCamera(float* n, float* f, float* fov, float* aspect) override;
    void SetScissor(const mddiRect* rect) override;
    void GetScissor(mddiRect* rect) override;

    gcPrimStream* BeginPrims(mddiShader*, mddiPrimType type, unsigned int format, int count) override;
    void EndPrims(gcPrimStream*) override { Call("Context::EndPrims"); }
    void DrawPrimBuffer(mddiShader*, mddiPrimBuffer*) override { Call("Context::DrawPrimBuffer"); }
    void DrawString(const char* text, int x, int y, mddiColour colour) override;

    int GetMaxLights() override { return LIGHTS; }
    void SetAmbientLight(mddiColour colour) override;
    mddiColour GetAmbientLight() override { return ambient; }
    void EnableLight(int light, bool on) override;
    bool IsLightEnabled(int light) override { return Valid(light) && lights[light].enabled; }
    void SetLightType(int light, mddiLightType type) override;
    mddiLightType GetLightType(int light) override { return Valid(light) ? lights[light].type : LIGHT_DIRECTIONAL; }
    void SetLightColour(int light, mddiColour colour) override;
    mddiColour GetLightColour(int light) override { return Valid(light) ? lights[light].colour : mddiColour(0u); }
    void SetLightPosition(int light, const mddiVector* position) override;
    void GetLightPosition(int light, mddiVector* position) override;
    void SetLightDirection(int light, const mddiVector* direction) override;
    void GetLightDirection(int light, mddiVector* direction) override;
    void SetLightRange(int light, float range) override;
    float GetLightRange(int light) override { return Valid(light) ? lights[light].range : 0.0f; }
    void SetLightAttenuation(int light, float c, float l, float q) override;
    void GetLightAttenuation(int light, float* c, float* l, float* q) override;
    void SetLightCone(int light, float a, float b, float c) override;
    void GetLightCone(int light, float* a, float* b, float* c) override;

    void SetCullMode(mddiCullMode mode) override;
    mddiCullMode GetCullMode() override { return cull; }
    void SetColourWrite(bool r, bool g, bool b, bool a) override;
    void GetColourWrite(bool* r, bool* g, bool* b, bool* a) override;
    void EnableZBuffer(bool on) override;
    bool IsZBufferEnabled() override { return zBuffer; }
    void SetZCompare(mddiCompareMode mode) override;
    mddiCompareMode GetZCompare() override { return zCompare; }
    void SetZWrite(bool on) override;
    bool GetZWrite() override { return zWrite; }
    void SetZBias(float bias) override;
    float GetZBias() override { return zBias; }
    void SetZRange(float n, float f) override;
    void GetZRange(float* n, float* f) override;
    void EnableStencilBuffer(bool on) override;
    bool IsStencilBufferEnabled() override { return stencil; }
    void SetStencilCompare(mddiCompareMode mode) override;
    mddiCompareMode GetStencilCompare() override { return stencilCompare; }
    void SetStencilRef(int ref) override;
    int GetStencilRef() override { return stencilRef; }
    void SetStencilMask(unsigned int mask) override;
    unsigned int GetStencilMask() override { return stencilMask; }
    void SetStencilWriteMask(unsigned int mask) override;
    unsigned int GetStencilWriteMask() override { return stencilWriteMask; }
    void SetStencilOp(mddiStencilOp fail, mddiStencilOp depthFail, mddiStencilOp pass) override;
    void GetStencilOp(mddiStencilOp* fail, mddiStencilOp* depthFail, mddiStencilOp* pass) override;
    void SetAlphaRef(float ref) override;
    float GetAlphaRef() override { return alphaRef; }
    void SetFillMode(mddiFillMode mode) override;
    mddiFillMode GetFillMode() override { return fill; }
    void EnableFog(bool on) override;
    bool IsFogEnabled() override { return fog; }
    void SetFog(mddiColour colour, float start, float end) override;
    void GetFog(mddiColour* colour, float* start, float* end) override;

    int GetIntStat(mddiStatType stat) override { return static_cast<int>(GetFloatStat(stat)); }
    float GetFloatStat(mddiStatType stat) override;
    int GetMaxTextureDimension() override { return 1024; }
    void EnableStatsOverlay(bool on) override { statsOverlay = on; }
    bool IsStatsOverlayEnabled() override { return statsOverlay; }
    void PushState(mddiStateMask mask) override { Call("Context::PushState", static_cast<unsigned int>(mask)); }
    void PopState(mddiStateMask mask) override { Call("Context::PopState", static_cast<unsigned int>(mask)); }
    mddiObject* GetExtension(unsigned int id) override;
    bool VerifyExtension(unsigned int id) override;
    void DrawSync() override { Call("Context::DrawSync"); }
    bool SetRenderTarget(mddiTexture*) override { return false; }

    // The depth of a stack: 0 at the base.
    int StackTop(mddiMatrixType type) const { return tops[type]; }

    mddiDevice* device;
    mddiDisplay* display;
    int frames = 0;
    mddiColour clearColour = 0u;
    float clearDepth = 1.0f;
    unsigned int clearStencil = 0;
    mddiProjectionMode projection = PROJECTION_PERSPECTIVE;
    float window[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float camera[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    mddiRect scissor = {0, 0, 0, 0};
    mddiColour ambient = 0u;
    mddiCullMode cull = CULL_NONE;
    bool colourWrite[4] = {true, true, true, true};
    bool zBuffer = false;
    mddiCompareMode zCompare = COMPARE_LESS_EQUAL;
    bool zWrite = true;
    float zBias = 0.0f;
    float zRange[2] = {0.0f, 1.0f};
    bool stencil = false;
    mddiCompareMode stencilCompare = COMPARE_ALWAYS;
    int stencilRef = 0;
    unsigned int stencilMask = 0xFFFFFFFFu, stencilWriteMask = 0xFFFFFFFFu;
    mddiStencilOp stencilOps[3] = {STENCIL_OP_DEFAULT, STENCIL_OP_DEFAULT, STENCIL_OP_DEFAULT};
    float alphaRef = 0.0f;
    mddiFillMode fill = FILL_SOLID;
    bool fog = false;
    mddiColour fogColour = 0u;
    float fogRange[2] = {0.0f, 0.0f};
    bool statsOverlay = false;

private:
    static constexpr int LIGHTS = 4;
    struct Light {
        bool enabled = false;
        mddiLightType type = LIGHT_DIRECTIONAL;
        mddiColour colour = 0u;
        mddiVector position, direction;
        float range = 0.0f;
        float attenuation[3] = {};
        float cone[3] = {};
    };
    static bool Valid(int light) { return light >= 0 && light < LIGHTS; }
    static bool ValidType(mddiMatrixType type) { return type >= 0 && type < MDDI_MATRIX_TYPE_COUNT; }

    mddiMatrix stacks[MDDI_MATRIX_TYPE_COUNT][32];
    int tops[MDDI_MATRIX_TYPE_COUNT] = {};
    Light lights[LIGHTS];
};

class RecordingSkinning final : public mddiExtHardwareSkinning {
public:
    RecordingSkinning() { ++Double().live; }
    ~RecordingSkinning() override { --Double().live; }
    mddiPrimBuffer* NewPrimBuffer(unsigned int, mddiHint) override { return nullptr; }
    int MaxMatrixPaletteSize(unsigned int) override { return 0; }
    void Begin() override { Call("Skinning::Begin"); }
    void End() override { Call("Skinning::End"); }
    void SetMatrix(unsigned int index, const mddiMatrix*) override { Call("Skinning::SetMatrix", index); }
    void DrawSkin(mddiShader*, mddiPrimBuffer*) override { Call("Skinning::DrawSkin"); }
};

// A shader of whatever type it was asked for. Every parameter id is known to it, and every call
// is written as a line with the type, the id as its code's text and the value:
// "Shader(simple)::SetInt(UVMD,2)", "Shader(simple)::SetColour(DIFF,FF102030)",
// "Shader(simple)::SetTexture(TEX,null)" (or "texture").
class RecordingShader final : public mddiShader {
public:
    explicit RecordingShader(const char* type);
    ~RecordingShader() override;
    const char* GetType() override { return type.c_str(); }
    bool SetTexture(unsigned int id, mddiTexture* texture) override;
    bool SetInt(unsigned int id, int value) override;
    bool SetFloat(unsigned int id, float value) override;
    bool SetColour(unsigned int id, mddiColour value) override;
    bool SetVector(unsigned int id, const mddiVector& value) override;
    bool SetMatrix(unsigned int id, const mddiMatrix& value) override;

    std::string type;
    mddiTexture* texture = nullptr;  // the last one set, not held

private:
    void Line(const char* call, unsigned int id, const std::string& value);
};
// A parameter id's code as text: its bytes up to the first zero.
std::string Code(unsigned int id);

// The one device; never destroyed (its Release does nothing).
class RecordingDevice final : public mddiDevice {
public:
    void Release() override {}
    int GetLibraryInfo(mddiLibInfo* info) override;
    mddiDisplay* NewDisplay(int display) override;
    mddiRenderContext* NewRenderContext(mddiDisplay* display) override;
    mddiTexture* NewTexture(mddiRenderContext*) override;
    mddiPrimBuffer* NewPrimBuffer(mddiRenderContext*) override;
    mddiShader* NewShader(mddiRenderContext*, const char* type, const char* auxiliary) override;
    void AddCustomShader(const char* name, const char* auxiliary) override;
};

}  // namespace device_double
