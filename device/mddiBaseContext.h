// The platform-independent half of every render context: a software copy of all rendering state
// in five blocks, each on a stack of its own, five matrix stacks, the four lights, the frame
// statistics with their overlay, and debug text. Every change the hardware must see goes through
// the context's own virtual setters and the hardware operations (slots 103-107) that the console
// context implements.
#pragma once
#include <cstdint>

#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "mddiStack.h"
#include "mddiState.h"

class mddiFont;

class mddiBaseContext : public mddiRenderContext {
public:
    static constexpr int STATE_LEVELS = 4;  // the base level and three pushes
    static constexpr int MAX_LIGHTS = mddiLightingState::LIGHTS;
    // Capacities of the matrix stacks by mddiMatrixType.
    static constexpr int MATRIX_LEVELS[MDDI_MATRIX_TYPE_COUNT] = {32, 2, 4, 2, 2};

    // Takes a reference on the display and the device and builds the stacks; the blocks hold
    // their values once DefaultState has run. When a stack cannot be allocated the context
    // reports last error 0 (and keeps working on spare blocks until it is destroyed).
    mddiBaseContext(mddiDisplay* display, mddiDevice* device);
    // Releases the device and the display and frees the stacks.
    ~mddiBaseContext() override;

    // ---- Frame and clear ----
    void BeginFrame() override;
    void EndFrame() override;
    void SetClearColour(mddiColour colour) override;
    mddiColour GetClearColour() override;
    void SetClearDepth(float depth) override;
    float GetClearDepth() override;
    void SetClearStencil(unsigned int stencil) override;
    unsigned int GetClearStencil() override;
    void Clear(unsigned int mask) override;

    // ---- Matrices: a type outside mddiMatrixType is ignored (GetMatrix gives null) ----
    void IdentityMatrix(mddiMatrixType type) override;
    void LoadMatrix(mddiMatrixType type, const mddiMatrix* matrix) override;
    // A push on a full stack and a pop at the base level are refused with an error message.
    void PushMatrix(mddiMatrixType type) override;
    void PopMatrix(mddiMatrixType type) override;
    void MultMatrix(mddiMatrixType type, const mddiMatrix* matrix) override;
    mddiMatrix* GetMatrix(mddiMatrixType type) override;

    // ---- Projection, view window, camera, scissor ----
    void SetProjectionMode(mddiProjectionMode mode) override;
    mddiProjectionMode GetProjectionMode() override;
    void SetViewWindow(float left, float top, float right, float bottom) override;
    void GetViewWindow(float* left, float* top, float* right, float* bottom) override;
    void SetCamera(float nearPlane, float farPlane, float fieldOfView, float aspect) override;
    void GetCamera(float* nearPlane, float* farPlane, float* fieldOfView, float* aspect) override;
    // A null rectangle changes nothing.
    void SetScissor(const mddiRect* rect) override;
    void GetScissor(mddiRect* rect) override;

    // ---- Primitives and text: nothing is drawn by the base ----
    gcPrimStream* BeginPrims(mddiShader* shader, mddiPrimType type, unsigned int vertexFormat,
                             int vertexCount) override;
    void EndPrims(gcPrimStream* stream) override;
    void DrawPrimBuffer(mddiShader* shader, mddiPrimBuffer* buffer) override;
    // Draws the text with the debug font (made on first use) at a pixel position in pixel
    // projection over the whole display, at depth near + 0.0001, leaving the projection mode,
    // scissor and model-view matrix as they were.
    void DrawString(const char* text, int x, int y, mddiColour colour) override;

    // ---- Lights: numbers outside 0-3 are ignored by setters and read as 0 by getters ----
    int GetMaxLights() override;
    void SetAmbientLight(mddiColour colour) override;
    mddiColour GetAmbientLight() override;
    // Enabling does not set the hardware light up; the other setters do.
    void EnableLight(int light, bool on) override;
    bool IsLightEnabled(int light) override;
    void SetLightType(int light, mddiLightType type) override;
    mddiLightType GetLightType(int light) override;
    void SetLightColour(int light, mddiColour colour) override;
    mddiColour GetLightColour(int light) override;
    void SetLightPosition(int light, const mddiVector* position) override;
    void GetLightPosition(int light, mddiVector* position) override;
    void SetLightDirection(int light, const mddiVector* direction) override;
    void GetLightDirection(int light, mddiVector* direction) override;
    void SetLightRange(int light, float range) override;
    float GetLightRange(int light) override;
    void SetLightAttenuation(int light, float constant, float linear, float quadratic) override;
    void GetLightAttenuation(int light, float* constant, float* linear, float* quadratic) override;
    void SetLightCone(int light, float a, float b, float c) override;
    void GetLightCone(int light, float* a, float* b, float* c) override;

    // ---- Rasteriser, depth, stencil, alpha, fill and fog: stored in the current blocks ----
    void SetCullMode(mddiCullMode mode) override;
    mddiCullMode GetCullMode() override;
    void SetColourWrite(bool red, bool green, bool blue, bool alpha) override;
    void GetColourWrite(bool* red, bool* green, bool* blue, bool* alpha) override;
    void EnableZBuffer(bool on) override;
    bool IsZBufferEnabled() override;
    void SetZCompare(mddiCompareMode mode) override;
    mddiCompareMode GetZCompare() override;
    void SetZWrite(bool on) override;
    bool GetZWrite() override;
    void SetZBias(float bias) override;
    float GetZBias() override;
    void SetZRange(float nearZ, float farZ) override;
    void GetZRange(float* nearZ, float* farZ) override;
    void EnableStencilBuffer(bool on) override;
    bool IsStencilBufferEnabled() override;
    void SetStencilCompare(mddiCompareMode mode) override;
    mddiCompareMode GetStencilCompare() override;
    void SetStencilRef(int ref) override;
    int GetStencilRef() override;
    void SetStencilMask(unsigned int mask) override;
    unsigned int GetStencilMask() override;
    void SetStencilWriteMask(unsigned int mask) override;
    unsigned int GetStencilWriteMask() override;
    void SetStencilOp(mddiStencilOp fail, mddiStencilOp depthFail, mddiStencilOp pass) override;
    void GetStencilOp(mddiStencilOp* fail, mddiStencilOp* depthFail, mddiStencilOp* pass) override;
    void SetAlphaRef(float ref) override;
    float GetAlphaRef() override;
    void SetFillMode(mddiFillMode mode) override;
    mddiFillMode GetFillMode() override;
    void EnableFog(bool on) override;
    bool IsFogEnabled() override;
    void SetFog(mddiColour colour, float start, float end) override;
    void GetFog(mddiColour* colour, float* start, float* end) override;

    // ---- Statistics, state stacks, extensions ----
    // A statistic outside 0-23 reads 0.
    int GetIntStat(mddiStatType stat) override;
    float GetFloatStat(mddiStatType stat) override;
    void EnableStatsOverlay(bool on) override;
    bool IsStatsOverlayEnabled() override;
    // Pushes (pops) each block kind whose bit is set, in the order render, view, lighting, fog,
    // stencil. A push saves the block in force without sending anything; a pop re-applies the
    // restored block through the setters. A fourth push of a kind and a pop at its base level are
    // refused with an error message.
    void PushState(mddiStateMask mask) override;
    void PopState(mddiStateMask mask) override;
    // 0x100 gives the static memory-registration extension; any other id null.
    mddiObject* GetExtension(unsigned int id) override;
    bool VerifyExtension(unsigned int id) override;
    void DrawSync() override;
    bool SetRenderTarget(mddiTexture* texture) override;

    // ---- Slots 95-102 ----
    // top = diagonal (x, y, z, 1) x top.
    virtual void ScaleMatrix(mddiMatrixType type, float x, float y, float z);
    // Writes the defaults into the current block of every kind and applies them all.
    virtual void DefaultState();
    virtual void BuildMatrixStacks();
    virtual void BuildStateStacks();
    // Applies the current block of each kind whose bit is set: view, render, lighting, fog,
    // stencil.
    virtual void SyncState(unsigned int mask);
    // Statistics 2-7 and 10-23 to 0 (0, 1, 8 and 9 are kept).
    virtual void ResetStats();
    // Statistic 7 = (2 + 4) / 6 and 13 = 10 / 12, each 0 when its divisor is not above 0.
    virtual void ComputeFrameStats();
    // "%.2fms (%2.0ffps)" from the previous frame's time, drawn twice as a shadowed line.
    virtual void DisplayStats();

    mddiDisplay* GetBaseDisplay() const { return m_Display; }
    mddiDevice* GetBaseDevice() const { return m_Device; }
    int GetFrameCount() const { return m_FrameCount; }
    bool IsInFrame() const { return m_InFrame != 0; }
    bool IsDrawingText() const { return m_DrawingText; }
    // Level of a block kind's stack (STATE_RENDER ... STATE_STENCIL, one bit), or of a matrix
    // stack; -1 for none.
    int GetStateLevel(mddiStateMask kind) const;
    int GetMatrixLevel(mddiMatrixType type) const {
        const mddiMatrixStack* s = MatrixStack(type);
        return s ? s->GetTopIndex() : -1;
    }

protected:
    // ---- Slots 103-107: the hardware half ----
    virtual void BeginTiming() = 0;
    // Milliseconds since BeginTiming.
    virtual float EndTiming() = 0;
    virtual void LoadHardwareMatrix(mddiMatrixType type) = 0;
    virtual void SetupHardwareProjection() = 0;
    virtual void SetupHardwareLight(int light) = 0;

    // The top of a matrix stack as GetMatrix gives it (null for a type outside mddiMatrixType),
    // without the virtual call: what the context's own matrix operations use.
    mddiMatrix* MatrixTop(mddiMatrixType type) const {
        mddiMatrixStack* s = MatrixStack(type);
        return s ? s->Top() : nullptr;
    }

    mddiRenderState* CurrentRender() { return m_CurrentRender; }
    mddiViewState* CurrentView() { return m_CurrentView; }
    mddiLightingState* CurrentLighting() { return m_CurrentLighting; }
    mddiFogState* CurrentFog() { return m_CurrentFog; }
    mddiStencilState* CurrentStencil() { return m_CurrentStencil; }

private:
    mddiMatrixStack* MatrixStack(mddiMatrixType type) const {
        return type >= 0 && type < MDDI_MATRIX_TYPE_COUNT ? m_MatrixStacks[type] : nullptr;
    }
    // Light i of the current lighting block, or null for a number outside 0-3.
    mddiLight* Light(int light);
    // Points the current block of each kind at its stack's top, or at the spare block.
    void PointAtTops();
    template <class Block>
    bool PushBlock(mddiStack<Block>* stack, const char* kind);
    template <class Block>
    Block* PopBlock(mddiStack<Block>* stack, const char* kind);
    void CheckBuilt();

    mddiDisplay* m_Display;
    mddiDevice* m_Device;
    int32_t m_FrameCount = 0;
    int32_t m_InFrame = 0;
    mddiMatrixStack* m_MatrixStacks[MDDI_MATRIX_TYPE_COUNT] = {};
    mddiStack<mddiViewState>* m_ViewStack = nullptr;
    mddiStack<mddiRenderState>* m_RenderStack = nullptr;
    mddiStack<mddiLightingState>* m_LightingStack = nullptr;
    mddiStack<mddiFogState>* m_FogStack = nullptr;
    mddiStack<mddiStencilState>* m_StencilStack = nullptr;
    mddiViewState* m_CurrentView = nullptr;
    mddiRenderState* m_CurrentRender = nullptr;
    mddiLightingState* m_CurrentLighting = nullptr;
    mddiFogState* m_CurrentFog = nullptr;
    mddiStencilState* m_CurrentStencil = nullptr;
    float m_Stats[MDDI_STAT_COUNT] = {};
    mddiFont* m_Font = nullptr;  // the debug font, made by the first DrawString
    bool m_StatsOverlay = false;
    bool m_DrawingText = false;

    // Where the blocks of a kind live when its stack could not be allocated.
    mddiViewState m_SpareView;
    mddiRenderState m_SpareRender;
    mddiLightingState m_SpareLighting;
    mddiFogState m_SpareFog;
    mddiStencilState m_SpareStencil;
};

// The memory-registration extension: one static object; Register keeps the callback, which
// nothing calls.
class _mddiExtMemRegistration final : public mddiExtMemRegistration {
public:
    void AddRef() override {}
    void Release() override {}
    void Register(CallBack* callback) override { s_Callback = callback; }

    static _mddiExtMemRegistration* Get();
    static CallBack* GetCallback() { return s_Callback; }

private:
    static CallBack* s_Callback;
};
