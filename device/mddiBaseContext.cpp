// Base render context: state blocks and their stacks, matrix stacks, projection, lights,
// statistics, debug text and the base extension.
#include "mddiBaseContext.h"

#include <cstdio>

#include "mddiFont.h"
#include "mddiMath.h"
#include "tDebug.h"

// ---- State blocks ----

void mddiRenderState::Sync(mddiRenderContext* context) {
    // Sync replays a stored block through the context's setters. Those write back into the block
    // in force, usually this very one, which is harmless here because the arguments pass by value.
    context->SetCullMode(cullMode);
    context->SetColourWrite(colourWrite[0], colourWrite[1], colourWrite[2], colourWrite[3]);
    context->EnableZBuffer(zBufferEnabled);
    context->SetZCompare(zCompare);
    context->SetZWrite(zWrite);
    context->SetFillMode(fillMode);
    context->SetAlphaRef(alphaRef);
}

void mddiViewState::Sync(mddiRenderContext* context) {
    // The setters store into the block in force, which may be this one: pass copies.
    const mddiRect rect = scissor;
    context->SetClearColour(clearColour);
    context->SetClearDepth(clearDepth);
    context->SetClearStencil(clearStencil);
    // Mode, window and camera each set up the hardware projection again. The block is already in
    // force when Sync runs from SyncState or PopState, so even the first of the three works from
    // complete values.
    context->SetProjectionMode(projectionMode);
    context->SetViewWindow(viewWindow[0], viewWindow[1], viewWindow[2], viewWindow[3]);
    context->SetCamera(camera[0], camera[1], camera[2], camera[3]);
    context->SetZBias(zBias);
    context->SetZRange(zRange[0], zRange[1]);
    context->SetScissor(&rect);
}

void mddiLightingState::Sync(mddiRenderContext* context) {
    context->SetAmbientLight(ambient);
    for (int i = 0; i < LIGHTS; ++i) {
        // A copy, because the setters below take pointers to the direction and position and store
        // into the lights in force, which may be this same array.
        const mddiLight l = lights[i];
        // The enabled flag goes in before the other setters, which set up the hardware light, so
        // they already see the new flag.
        context->EnableLight(i, l.enabled);
        context->SetLightType(i, l.type);
        context->SetLightColour(i, l.colour);
        context->SetLightDirection(i, &l.direction);
        context->SetLightPosition(i, &l.position);
        context->SetLightRange(i, l.range);
        context->SetLightAttenuation(i, l.attenuation[0], l.attenuation[1], l.attenuation[2]);
        context->SetLightCone(i, l.cone[0], l.cone[1], l.cone[2]);
    }
}

void mddiFogState::Sync(mddiRenderContext* context) {
    context->EnableFog(enabled);
    // Colour, start and end travel in one call; the enabled flag is separate, and SetFog leaves it
    // alone.
    context->SetFog(colour, start, end);
}

void mddiStencilState::Sync(mddiRenderContext* context) {
    context->EnableStencilBuffer(enabled);
    context->SetStencilCompare(compare);
    context->SetStencilRef(ref);
    context->SetStencilMask(mask);
    context->SetStencilWriteMask(writeMask);
    context->SetStencilOp(fail, depthFail, pass);
}

// ---- Construction ----

mddiBaseContext::mddiBaseContext(mddiDisplay* display, mddiDevice* device)
    : m_Display(display), m_Device(device) {
    // The context holds a reference on the display and the device until its destructor releases
    // them. Either may be null.
    if (m_Display) m_Display->AddRef();
    if (m_Device) m_Device->AddRef();
    // No stacks exist yet, so this aims the current pointers at the spare blocks and gives setters
    // somewhere to write until BuildStateStacks moves them.
    PointAtTops();
    BuildMatrixStacks();
    BuildStateStacks();
    CheckBuilt();
    ResetStats();
}

mddiBaseContext::~mddiBaseContext() {
    delete m_Font;  // its shader first, while the context is whole
    m_Font = nullptr;
    if (m_Device) m_Device->Release();
    if (m_Display) m_Display->Release();
    // Taken by reference to the pointer, so that the array entry itself is cleared after the
    // delete.
    for (mddiMatrixStack*& s : m_MatrixStacks) {
        delete s;
        s = nullptr;
    }
    delete m_ViewStack;
    delete m_RenderStack;
    delete m_LightingStack;
    delete m_FogStack;
    delete m_StencilStack;
}

void mddiBaseContext::BuildMatrixStacks() {
    for (int t = 0; t < MDDI_MATRIX_TYPE_COUNT; ++t) {
        // Deleting first lets the stacks be built again; the matrices held in the old stack are
        // lost. The depth differs by matrix type, from MATRIX_LEVELS.
        delete m_MatrixStacks[t];
        m_MatrixStacks[t] = new mddiMatrixStack(MATRIX_LEVELS[t]);
    }
}

void mddiBaseContext::BuildStateStacks() {
    delete m_ViewStack;
    delete m_RenderStack;
    delete m_LightingStack;
    delete m_FogStack;
    delete m_StencilStack;
    m_ViewStack = new mddiStack<mddiViewState>(STATE_LEVELS);
    m_RenderStack = new mddiStack<mddiRenderState>(STATE_LEVELS);
    m_LightingStack = new mddiStack<mddiLightingState>(STATE_LEVELS);
    m_FogStack = new mddiStack<mddiFogState>(STATE_LEVELS);
    m_StencilStack = new mddiStack<mddiStencilState>(STATE_LEVELS);
    // The deletes above left the current pointers aimed at freed blocks, so they have to be set
    // again before any setter or getter runs.
    PointAtTops();
}

namespace {
// Falls back to the spare block both when the stack is missing and when it has no top, so the
// result is non-null for any valid spare.
template <class Block>
Block* TopOr(mddiStack<Block>* stack, Block* spare) {
    Block* top = stack ? stack->Top() : nullptr;
    return top ? top : spare;
}
template <class S>
bool Built(const S* stack) {
    return stack && stack->IsBuilt();
}
}  // namespace

// Afterwards all five current pointers are non-null. The setters and getters rely on that and use
// them without a test.
void mddiBaseContext::PointAtTops() {
    m_CurrentView = TopOr(m_ViewStack, &m_SpareView);
    m_CurrentRender = TopOr(m_RenderStack, &m_SpareRender);
    m_CurrentLighting = TopOr(m_LightingStack, &m_SpareLighting);
    m_CurrentFog = TopOr(m_FogStack, &m_SpareFog);
    m_CurrentStencil = TopOr(m_StencilStack, &m_SpareStencil);
}

// One failed stack among the state and matrix stacks is enough to report an error. Construction
// still carries on, with state setters writing to the spare block where a stack has no top.
void mddiBaseContext::CheckBuilt() {
    bool built = Built(m_ViewStack) && Built(m_RenderStack) && Built(m_LightingStack) && Built(m_FogStack) &&
                 Built(m_StencilStack);
    for (const mddiMatrixStack* s : m_MatrixStacks) built = built && Built(s);
    if (!built) SetLastError(0);
}

// ---- State blocks: defaults, sync, push and pop ----

void mddiBaseContext::DefaultState() {
    // The defaults go straight into the blocks in force. After a push they change just the pushed
    // level, and a pop brings back the earlier values.
    mddiRenderState& r = *m_CurrentRender;
    r.zBufferEnabled = true;
    r.colourWrite[0] = r.colourWrite[1] = r.colourWrite[2] = r.colourWrite[3] = true;
    r.cullMode = CULL_BACK;
    r.zCompare = COMPARE_LESS_EQUAL;
    r.zWrite = true;
    r.fillMode = FILL_SOLID;
    r.alphaRef = 0.5f;

    mddiViewState& v = *m_CurrentView;
    // Opaque black, with alpha in the top byte.
    v.clearColour = 0xFF000000u;
    v.clearDepth = 1.0f;
    v.clearStencil = 0;
    v.projectionMode = PROJECTION_PERSPECTIVE;
    v.viewWindow[0] = 0.0f, v.viewWindow[1] = 0.0f, v.viewWindow[2] = 1.0f, v.viewWindow[3] = 1.0f;
    // The field of view is the number 90, used as radians.
    v.camera[0] = 1.0f, v.camera[1] = 1000.0f, v.camera[2] = 90.0f, v.camera[3] = 1.333f;
    v.zBias = 0.0f;
    v.zRange[0] = 0.0f, v.zRange[1] = 1.0f;
    v.scissor = mddiRect{0, 0, 320, 200};

    mddiLightingState& l = *m_CurrentLighting;
    l.ambient = 0xFF101010u;
    // Every light starts switched off, white and directional along +z, so enabling one without
    // further setup already gives a usable light.
    for (mddiLight& light : l.lights) {
        light.position = mddiVector(0.0f, 0.0f, 1.0f);
        light.direction = mddiVector(0.0f, 0.0f, 1.0f);
        light.enabled = false;
        light.type = LIGHT_DIRECTIONAL;
        light.colour = 0xFFFFFFFFu;
        light.range = 1000000.0f;
        // Constant 1 with linear and quadratic 0 divides by 1 at any distance, so there is no
        // falloff.
        light.attenuation[0] = 1.0f, light.attenuation[1] = 0.0f, light.attenuation[2] = 0.0f;
        light.cone[0] = light.cone[1] = light.cone[2] = 0.0f;
    }

    mddiFogState& f = *m_CurrentFog;
    f.enabled = false;
    f.colour = 0xFFFFFFFFu;
    f.start = 0.0f;
    f.end = 1000.0f;

    mddiStencilState& s = *m_CurrentStencil;
    s.enabled = false;
    s.compare = COMPARE_ALWAYS;
    s.ref = 0;
    // All bits set, so neither stencil mask hides a bit until a caller narrows it.
    s.mask = 0xFFFFFFFFu;
    s.writeMask = 0xFFFFFFFFu;
    s.fail = s.depthFail = s.pass = STENCIL_OP_DEFAULT;

    // Up to here the values are just stored. This sends them through the setters, which also set
    // up the projection and the lights.
    SyncState(STATE_ALL);
}

// Sends the chosen blocks again without changing the stacks. Mask bits combine, and the view goes
// first.
void mddiBaseContext::SyncState(unsigned int mask) {
    if (mask & STATE_VIEW) m_CurrentView->Sync(this);
    if (mask & STATE_RENDER) m_CurrentRender->Sync(this);
    if (mask & STATE_LIGHTING) m_CurrentLighting->Sync(this);
    if (mask & STATE_FOG) m_CurrentFog->Sync(this);
    if (mask & STATE_STENCIL) m_CurrentStencil->Sync(this);
}

// Returns false for a missing or full stack, and the caller then leaves its current pointer where
// it was.
template <class Block>
bool mddiBaseContext::PushBlock(mddiStack<Block>* stack, const char* kind) {
    if (stack && stack->Push()) return true;
    tDebug::Log(tDebug::DEBUG_ERROR) << "mddiBaseContext::PushState: the " << kind
                                     << " state stack is full; the push is refused" << LOG_END;
    return false;
}

// Returns the block that is on top after the pop, or null when the pop was refused, which tells
// PopState to change nothing.
template <class Block>
Block* mddiBaseContext::PopBlock(mddiStack<Block>* stack, const char* kind) {
    if (stack && stack->Pop()) return stack->Top();
    tDebug::Log(tDebug::DEBUG_ERROR) << "mddiBaseContext::PopState: the " << kind
                                     << " state stack is at its base level; the pop is refused" << LOG_END;
    return nullptr;
}

// Each kind is pushed on its own, so a full stack for one does not stop the others. The current
// pointer has to move to the new top, or later setters would overwrite the saved level. Nothing is
// synced here.
void mddiBaseContext::PushState(mddiStateMask mask) {
    if ((mask & STATE_RENDER) && PushBlock(m_RenderStack, "render")) m_CurrentRender = m_RenderStack->Top();
    if ((mask & STATE_VIEW) && PushBlock(m_ViewStack, "view")) m_CurrentView = m_ViewStack->Top();
    if ((mask & STATE_LIGHTING) && PushBlock(m_LightingStack, "lighting"))
        m_CurrentLighting = m_LightingStack->Top();
    if ((mask & STATE_FOG) && PushBlock(m_FogStack, "fog")) m_CurrentFog = m_FogStack->Top();
    if ((mask & STATE_STENCIL) && PushBlock(m_StencilStack, "stencil"))
        m_CurrentStencil = m_StencilStack->Top();
}

void mddiBaseContext::PopState(mddiStateMask mask) {
    if (mask & STATE_RENDER) {
        // The pointer must move before Sync runs: the setters write through m_CurrentRender, and
        // with the old pointer the restored values would land in the level just left. The other
        // four kinds follow the same order.
        if (mddiRenderState* b = PopBlock(m_RenderStack, "render")) (m_CurrentRender = b)->Sync(this);
    }
    if (mask & STATE_VIEW) {
        if (mddiViewState* b = PopBlock(m_ViewStack, "view")) (m_CurrentView = b)->Sync(this);
    }
    if (mask & STATE_LIGHTING) {
        if (mddiLightingState* b = PopBlock(m_LightingStack, "lighting")) (m_CurrentLighting = b)->Sync(this);
    }
    if (mask & STATE_FOG) {
        if (mddiFogState* b = PopBlock(m_FogStack, "fog")) (m_CurrentFog = b)->Sync(this);
    }
    if (mask & STATE_STENCIL) {
        if (mddiStencilState* b = PopBlock(m_StencilStack, "stencil")) (m_CurrentStencil = b)->Sync(this);
    }
}

// Takes one kind, not a combination: STATE_RENDER | STATE_VIEW matches no case and gives -1, the
// same answer as a missing stack.
int mddiBaseContext::GetStateLevel(mddiStateMask kind) const {
    switch (kind) {
        case STATE_RENDER:
            return m_RenderStack ? m_RenderStack->GetTopIndex() : -1;
        case STATE_VIEW:
            return m_ViewStack ? m_ViewStack->GetTopIndex() : -1;
        case STATE_LIGHTING:
            return m_LightingStack ? m_LightingStack->GetTopIndex() : -1;
        case STATE_FOG:
            return m_FogStack ? m_FogStack->GetTopIndex() : -1;
        case STATE_STENCIL:
            return m_StencilStack ? m_StencilStack->GetTopIndex() : -1;
        default:
            return -1;
    }
}

// ---- Frame, clear values and statistics ----

void mddiBaseContext::BeginFrame() {
    m_InFrame = 1;
    ++m_FrameCount;
    // Statistics are stored as floats, so the frame number is exact up to 16777216.
    m_Stats[STAT_FRAME] = static_cast<float>(m_FrameCount);
    // The old timing ends here and a new one begins straight after, so the value covers the time
    // from one BeginFrame to the next, including work done between frames.
    m_Stats[STAT_FRAME_TIME] = EndTiming();
    BeginTiming();
}

void mddiBaseContext::EndFrame() {
    // The overlay is drawn while m_InFrame is still set, since its text is part of the frame. The
    // derived values are computed just before it.
    if (m_StatsOverlay) {
        ComputeFrameStats();
        DisplayStats();
    }
    m_InFrame = 0;
}

// Slots 0, 1, 8 and 9 keep their values; all the others go back to zero. BeginFrame does not call
// this, so counts add up until someone resets them.
void mddiBaseContext::ResetStats() {
    for (int i = 2; i < MDDI_STAT_COUNT; ++i)
        if (i != 8 && i != 9) m_Stats[i] = 0.0f;
}

void mddiBaseContext::ComputeFrameStats() {
    float* s = m_Stats;
    // The test avoids dividing by zero, and the ratio is then 0. With slots 2, 4 and 6 at 300, 100
    // and 200 the result is (300 + 100) / 200 = 2.
    s[STAT_DERIVED_A] = s[6] > 0.0f ? (s[2] + s[4]) / s[6] : 0.0f;
    s[STAT_DERIVED_B] = s[12] > 0.0f ? s[10] / s[12] : 0.0f;
}

void mddiBaseContext::DisplayStats() {
    char text[64];
    const float ms = m_Stats[STAT_FRAME_TIME];
    // The time is in milliseconds, so 1000 divided by it is the frame rate: 16.67 prints as
    // "16.67ms (60fps)".
    std::snprintf(text, sizeof text, "%.2fms (%2.0ffps)", static_cast<double>(ms),
                  static_cast<double>(1000.0f / ms));
    // The dark copy goes first, one pixel right and down, so that the lighter text drawn over it
    // gets a shadow.
    DrawString(text, 10, 25, 0xFF141414u);
    DrawString(text, 9, 24, 0xFF969696u);
}

// The cast drops the fraction, so 16.67 reads as 16. An index outside the table gives 0 instead of
// reading past it.
int mddiBaseContext::GetIntStat(mddiStatType stat) {
    return stat >= 0 && stat < MDDI_STAT_COUNT ? static_cast<int>(m_Stats[stat]) : 0;
}
float mddiBaseContext::GetFloatStat(mddiStatType stat) {
    return stat >= 0 && stat < MDDI_STAT_COUNT ? m_Stats[stat] : 0.0f;
}
void mddiBaseContext::EnableStatsOverlay(bool on) {
    m_StatsOverlay = on;
}
bool mddiBaseContext::IsStatsOverlayEnabled() {
    return m_StatsOverlay;
}

void mddiBaseContext::SetClearColour(mddiColour colour) {
    m_CurrentView->clearColour = colour;
}
mddiColour mddiBaseContext::GetClearColour() {
    return m_CurrentView->clearColour;
}
void mddiBaseContext::SetClearDepth(float depth) {
    m_CurrentView->clearDepth = depth;
}
float mddiBaseContext::GetClearDepth() {
    return m_CurrentView->clearDepth;
}
void mddiBaseContext::SetClearStencil(unsigned int stencil) {
    m_CurrentView->clearStencil = stencil;
}
unsigned int mddiBaseContext::GetClearStencil() {
    return m_CurrentView->clearStencil;
}
// Does nothing at this level; the clear values above are only kept in the view block.
void mddiBaseContext::Clear(unsigned int) {}

// ---- Matrices ----

mddiMatrix* mddiBaseContext::GetMatrix(mddiMatrixType type) {
    // The pointer leads into the stack itself. Changes made through it do not reach
    // LoadHardwareMatrix, and after a push or pop it may no longer be the top.
    return MatrixTop(type);
}

void mddiBaseContext::IdentityMatrix(mddiMatrixType type) {
    mddiMatrix* top = MatrixTop(type);
    if (!top) return;
    top->Identity();
    LoadHardwareMatrix(type);
}

void mddiBaseContext::LoadMatrix(mddiMatrixType type, const mddiMatrix* matrix) {
    mddiMatrix* top = MatrixTop(type);
    // A type without a stack or a null matrix leaves both the stack and the hardware as they were.
    if (!top || !matrix) return;
    *top = *matrix;
    LoadHardwareMatrix(type);
}

// Unlike PopMatrix this loads nothing into the hardware; the next call that changes the top does.
void mddiBaseContext::PushMatrix(mddiMatrixType type) {
    mddiMatrixStack* s = MatrixStack(type);
    if (!s) return;
    if (!s->Push())
        tDebug::Log(tDebug::DEBUG_ERROR)
            << "mddiBaseContext::PushMatrix: the matrix stack is full; the push is refused" << LOG_END;
}

void mddiBaseContext::PopMatrix(mddiMatrixType type) {
    mddiMatrixStack* s = MatrixStack(type);
    if (!s) return;
    if (!s->Pop()) {
        tDebug::Log(tDebug::DEBUG_ERROR)
            << "mddiBaseContext::PopMatrix: the matrix stack is at its base level; the pop is refused"
            << LOG_END;
        // Returning here skips the hardware load, as a refused pop leaves the top unchanged.
        return;
    }
    LoadHardwareMatrix(type);
}

void mddiBaseContext::MultMatrix(mddiMatrixType type, const mddiMatrix* matrix) {
    mddiMatrix* top = MatrixTop(type);
    if (!top || !matrix) return;
    // The top is both second operand and destination, so mddiMultMatrix has to cope with writing
    // over its own input. Matrix products depend on order: the new matrix is the first operand
    // here and in ScaleMatrix.
    mddiMultMatrix(matrix, top, top);
    LoadHardwareMatrix(type);
}

void mddiBaseContext::ScaleMatrix(mddiMatrixType type, float x, float y, float z) {
    mddiMatrix* top = MatrixTop(type);
    if (!top) return;
    // A diagonal matrix with 1 in the last place, so x, y and z scale separately and w is
    // untouched.
    const mddiMatrix scale(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    mddiMultMatrix(&scale, top, top);
    LoadHardwareMatrix(type);
}

// ---- Projection, view window, camera, scissor ----

void mddiBaseContext::SetProjectionMode(mddiProjectionMode mode) {
    m_CurrentView->projectionMode = mode;
    // Has to follow the store, since the projection is worked out from the view block.
    // SetViewWindow and SetCamera do the same.
    SetupHardwareProjection();
}
mddiProjectionMode mddiBaseContext::GetProjectionMode() {
    return m_CurrentView->projectionMode;
}

void mddiBaseContext::SetViewWindow(float left, float top, float right, float bottom) {
    float* w = m_CurrentView->viewWindow;
    w[0] = left, w[1] = top, w[2] = right, w[3] = bottom;
    SetupHardwareProjection();
}

void mddiBaseContext::GetViewWindow(float* left, float* top, float* right, float* bottom) {
    const float* w = m_CurrentView->viewWindow;
    // Callers may pass null for values they do not want; the other multi-value getters here work
    // the same way.
    if (left) *left = w[0];
    if (top) *top = w[1];
    if (right) *right = w[2];
    if (bottom) *bottom = w[3];
}

void mddiBaseContext::SetCamera(float nearPlane, float farPlane, float fieldOfView, float aspect) {
    float* c = m_CurrentView->camera;
    // The order near, far, field of view, aspect is shared with DefaultState, Sync and GetCamera,
    // so a change here has to be made in all of them.
    c[0] = nearPlane, c[1] = farPlane, c[2] = fieldOfView, c[3] = aspect;
    SetupHardwareProjection();
}

void mddiBaseContext::GetCamera(float* nearPlane, float* farPlane, float* fieldOfView, float* aspect) {
    const float* c = m_CurrentView->camera;
    if (nearPlane) *nearPlane = c[0];
    if (farPlane) *farPlane = c[1];
    if (fieldOfView) *fieldOfView = c[2];
    if (aspect) *aspect = c[3];
}

void mddiBaseContext::SetScissor(const mddiRect* rect) {
    // A null rectangle keeps the present scissor. The base just records the value and makes no
    // hardware call.
    if (rect) m_CurrentView->scissor = *rect;
}
void mddiBaseContext::GetScissor(mddiRect* rect) {
    if (rect) *rect = m_CurrentView->scissor;
}

// ---- Primitives and text ----

gcPrimStream* mddiBaseContext::BeginPrims(mddiShader*, mddiPrimType, unsigned int, int) {
    // The base has no way to draw, so there is no stream to hand out and callers must be ready for
    // null.
    return nullptr;
}
void mddiBaseContext::EndPrims(gcPrimStream*) {}
void mddiBaseContext::DrawPrimBuffer(mddiShader*, mddiPrimBuffer*) {}

void mddiBaseContext::DrawString(const char* text, int x, int y, mddiColour colour) {
    // Marks that text is being drawn until the end of the function. The state changed below is
    // saved in locals and put back by hand, so no state stack level is used.
    m_DrawingText = true;
    // The font is made at the first string and kept for later ones; the destructor deletes it.
    if (!m_Font) m_Font = new mddiFont(m_Device, this);
    const mddiProjectionMode mode = GetProjectionMode();
    mddiRect scissor;
    GetScissor(&scissor);
    // Covers the whole display so that the caller's scissor cannot cut the text. Without a display
    // the size is 0 by 0.
    const mddiRect whole{0, 0, m_Display ? m_Display->GetWidth() : 0, m_Display ? m_Display->GetHeight() : 0};
    SetScissor(&whole);
    // With the pixel projection in force, x and y can be given as screen pixels.
    SetProjectionMode(PROJECTION_PIXELS);
    // The push comes before the identity so that the caller's modelview matrix stays on the level
    // below.
    PushMatrix(MATRIX_MODELVIEW);
    IdentityMatrix(MATRIX_MODELVIEW);
    float nearPlane = 0.0f, farPlane = 0.0f, fieldOfView = 0.0f, aspect = 0.0f;
    GetCamera(&nearPlane, &farPlane, &fieldOfView, &aspect);
    if (m_Font)
        m_Font->Print(text, static_cast<float>(x), static_cast<float>(y), nearPlane + 0.0001f, colour);
    // The pop also loads the caller's matrix back into the hardware, so nothing more is needed for
    // it.
    PopMatrix(MATRIX_MODELVIEW);
    SetScissor(&scissor);
    // Setting the old mode sets up the hardware projection again, from the window and camera that
    // stayed untouched in the view block.
    SetProjectionMode(mode);
    m_DrawingText = false;
}

// ---- Lights ----

mddiLight* mddiBaseContext::Light(int light) {
    // The range check for all the light methods: they ignore a null result or answer with a
    // default. The pointer belongs to the block in force, so it should not be kept across a push
    // or pop.
    return light >= 0 && light < MAX_LIGHTS ? &m_CurrentLighting->lights[light] : nullptr;
}

int mddiBaseContext::GetMaxLights() {
    return MAX_LIGHTS;
}
void mddiBaseContext::SetAmbientLight(mddiColour colour) {
    m_CurrentLighting->ambient = colour;
}
mddiColour mddiBaseContext::GetAmbientLight() {
    return m_CurrentLighting->ambient;
}

void mddiBaseContext::EnableLight(int light, bool on) {
    if (mddiLight* l = Light(light)) l->enabled = on;
}
bool mddiBaseContext::IsLightEnabled(int light) {
    const mddiLight* l = Light(light);
    return l && l->enabled;
}

void mddiBaseContext::SetLightType(int light, mddiLightType type) {
    mddiLight* l = Light(light);
    if (!l) return;
    l->type = type;
    // Runs after the store, because it is given just the index and has to find the new value in
    // the block.
    SetupHardwareLight(light);
}
mddiLightType mddiBaseContext::GetLightType(int light) {
    const mddiLight* l = Light(light);
    // A bad index gives the same type that DefaultState sets.
    return l ? l->type : LIGHT_DIRECTIONAL;
}

void mddiBaseContext::SetLightColour(int light, mddiColour colour) {
    mddiLight* l = Light(light);
    if (!l) return;
    l->colour = colour;
    SetupHardwareLight(light);
}
mddiColour mddiBaseContext::GetLightColour(int light) {
    const mddiLight* l = Light(light);
    return l ? l->colour : mddiColour(0);
}

void mddiBaseContext::SetLightPosition(int light, const mddiVector* position) {
    mddiLight* l = Light(light);
    // A bad index or a null vector changes nothing and skips the hardware call.
    if (!l || !position) return;
    l->position = *position;
    SetupHardwareLight(light);
}
void mddiBaseContext::GetLightPosition(int light, mddiVector* position) {
    if (!position) return;
    const mddiLight* l = Light(light);
    *position = l ? l->position : mddiVector(0.0f, 0.0f, 0.0f);
}

void mddiBaseContext::SetLightDirection(int light, const mddiVector* direction) {
    mddiLight* l = Light(light);
    if (!l || !direction) return;
    l->direction = *direction;
    SetupHardwareLight(light);
}
void mddiBaseContext::GetLightDirection(int light, mddiVector* direction) {
    if (!direction) return;
    const mddiLight* l = Light(light);
    *direction = l ? l->direction : mddiVector(0.0f, 0.0f, 0.0f);
}

void mddiBaseContext::SetLightRange(int light, float range) {
    mddiLight* l = Light(light);
    if (!l) return;
    l->range = range;
    SetupHardwareLight(light);
}
float mddiBaseContext::GetLightRange(int light) {
    const mddiLight* l = Light(light);
    return l ? l->range : 0.0f;
}

void mddiBaseContext::SetLightAttenuation(int light, float constant, float linear, float quadratic) {
    mddiLight* l = Light(light);
    if (!l) return;
    // All three terms are stored before the single hardware call, so no mixture of old and new
    // terms is sent.
    l->attenuation[0] = constant, l->attenuation[1] = linear, l->attenuation[2] = quadratic;
    SetupHardwareLight(light);
}
void mddiBaseContext::GetLightAttenuation(int light, float* constant, float* linear, float* quadratic) {
    const mddiLight* l = Light(light);
    // For a bad index the outputs are set to 0, the constant term included, although a default
    // light has 1 there.
    if (constant) *constant = l ? l->attenuation[0] : 0.0f;
    if (linear) *linear = l ? l->attenuation[1] : 0.0f;
    if (quadratic) *quadratic = l ? l->attenuation[2] : 0.0f;
}

void mddiBaseContext::SetLightCone(int light, float a, float b, float c) {
    mddiLight* l = Light(light);
    if (!l) return;
    l->cone[0] = a, l->cone[1] = b, l->cone[2] = c;
    SetupHardwareLight(light);
}
void mddiBaseContext::GetLightCone(int light, float* a, float* b, float* c) {
    const mddiLight* l = Light(light);
    if (a) *a = l ? l->cone[0] : 0.0f;
    if (b) *b = l ? l->cone[1] : 0.0f;
    if (c) *c = l ? l->cone[2] : 0.0f;
}

// ---- Rasteriser, depth, stencil, alpha, fill and fog ----

void mddiBaseContext::SetCullMode(mddiCullMode mode) {
    // This and the other setters of this section only record the value in the block in force; no
    // hardware call follows, unlike for projection and lights.
    m_CurrentRender->cullMode = mode;
}
mddiCullMode mddiBaseContext::GetCullMode() {
    return m_CurrentRender->cullMode;
}

void mddiBaseContext::SetColourWrite(bool red, bool green, bool blue, bool alpha) {
    bool* w = m_CurrentRender->colourWrite;
    // The order red, green, blue, alpha is the one in which Sync passes the flags back.
    w[0] = red, w[1] = green, w[2] = blue, w[3] = alpha;
}
void mddiBaseContext::GetColourWrite(bool* red, bool* green, bool* blue, bool* alpha) {
    const bool* w = m_CurrentRender->colourWrite;
    if (red) *red = w[0];
    if (green) *green = w[1];
    if (blue) *blue = w[2];
    if (alpha) *alpha = w[3];
}

void mddiBaseContext::EnableZBuffer(bool on) {
    m_CurrentRender->zBufferEnabled = on;
}
bool mddiBaseContext::IsZBufferEnabled() {
    return m_CurrentRender->zBufferEnabled;
}
void mddiBaseContext::SetZCompare(mddiCompareMode mode) {
    m_CurrentRender->zCompare = mode;
}
mddiCompareMode mddiBaseContext::GetZCompare() {
    return m_CurrentRender->zCompare;
}
void mddiBaseContext::SetZWrite(bool on) {
    m_CurrentRender->zWrite = on;
}
bool mddiBaseContext::GetZWrite() {
    return m_CurrentRender->zWrite;
}
void mddiBaseContext::SetZBias(float bias) {
    // The depth bias and depth range live in the view block, not with the other depth settings, so
    // it takes STATE_VIEW to push and pop them.
    m_CurrentView->zBias = bias;
}
float mddiBaseContext::GetZBias() {
    return m_CurrentView->zBias;
}

void mddiBaseContext::SetZRange(float nearZ, float farZ) {
    m_CurrentView->zRange[0] = nearZ;
    m_CurrentView->zRange[1] = farZ;
}
void mddiBaseContext::GetZRange(float* nearZ, float* farZ) {
    if (nearZ) *nearZ = m_CurrentView->zRange[0];
    if (farZ) *farZ = m_CurrentView->zRange[1];
}

void mddiBaseContext::EnableStencilBuffer(bool on) {
    m_CurrentStencil->enabled = on;
}
bool mddiBaseContext::IsStencilBufferEnabled() {
    return m_CurrentStencil->enabled;
}
void mddiBaseContext::SetStencilCompare(mddiCompareMode mode) {
    m_CurrentStencil->compare = mode;
}
mddiCompareMode mddiBaseContext::GetStencilCompare() {
    return m_CurrentStencil->compare;
}
void mddiBaseContext::SetStencilRef(int ref) {
    m_CurrentStencil->ref = ref;
}
int mddiBaseContext::GetStencilRef() {
    return m_CurrentStencil->ref;
}
void mddiBaseContext::SetStencilMask(unsigned int mask) {
    m_CurrentStencil->mask = mask;
}
unsigned int mddiBaseContext::GetStencilMask() {
    return m_CurrentStencil->mask;
}
void mddiBaseContext::SetStencilWriteMask(unsigned int mask) {
    m_CurrentStencil->writeMask = mask;
}
unsigned int mddiBaseContext::GetStencilWriteMask() {
    return m_CurrentStencil->writeMask;
}

void mddiBaseContext::SetStencilOp(mddiStencilOp fail, mddiStencilOp depthFail, mddiStencilOp pass) {
    // Three separate outcomes: the stencil test fails, it passes but the depth test fails, or both
    // pass.
    m_CurrentStencil->fail = fail;
    m_CurrentStencil->depthFail = depthFail;
    m_CurrentStencil->pass = pass;
}
void mddiBaseContext::GetStencilOp(mddiStencilOp* fail, mddiStencilOp* depthFail, mddiStencilOp* pass) {
    if (fail) *fail = m_CurrentStencil->fail;
    if (depthFail) *depthFail = m_CurrentStencil->depthFail;
    if (pass) *pass = m_CurrentStencil->pass;
}

void mddiBaseContext::SetAlphaRef(float ref) {
    m_CurrentRender->alphaRef = ref;
}
float mddiBaseContext::GetAlphaRef() {
    return m_CurrentRender->alphaRef;
}
void mddiBaseContext::SetFillMode(mddiFillMode mode) {
    m_CurrentRender->fillMode = mode;
}
mddiFillMode mddiBaseContext::GetFillMode() {
    return m_CurrentRender->fillMode;
}

void mddiBaseContext::EnableFog(bool on) {
    m_CurrentFog->enabled = on;
}
bool mddiBaseContext::IsFogEnabled() {
    return m_CurrentFog->enabled;
}

void mddiBaseContext::SetFog(mddiColour colour, float start, float end) {
    // Stores the values even while fog is off; EnableFog decides whether they apply.
    m_CurrentFog->colour = colour;
    m_CurrentFog->start = start;
    m_CurrentFog->end = end;
}
void mddiBaseContext::GetFog(mddiColour* colour, float* start, float* end) {
    if (colour) *colour = m_CurrentFog->colour;
    if (start) *start = m_CurrentFog->start;
    if (end) *end = m_CurrentFog->end;
}

// ---- Extensions and the rest ----

mddiExtMemRegistration::CallBack* _mddiExtMemRegistration::s_Callback = nullptr;

_mddiExtMemRegistration* _mddiExtMemRegistration::Get() {
    // Created at the first call and kept until the program ends, so callers share one object and
    // must not delete it.
    static _mddiExtMemRegistration extension;
    return &extension;
}

mddiObject* mddiBaseContext::GetExtension(unsigned int id) {
    // An unknown id gives null. VerifyExtension tests the same id, so an extension added here has
    // to be added there too.
    return id == MDDI_EXT_MEM_REGISTRATION ? _mddiExtMemRegistration::Get() : nullptr;
}
bool mddiBaseContext::VerifyExtension(unsigned int id) {
    return id == MDDI_EXT_MEM_REGISTRATION;
}
void mddiBaseContext::DrawSync() {}
bool mddiBaseContext::SetRenderTarget(mddiTexture*) {
    // The base cannot draw into a texture, so it refuses whatever it is given, null included.
    return false;
}
