// Console render context: frame, timing, clear, projection and matrices, scissor, lights, depth,
// alpha test, fog, and the draws.
#include "gcContext.h"

#include <cmath>
#include <cstring>

#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcExtBufferCopy.h"
#include "gcExtHardwareSkinning.h"
#include "gcPrimBuffer.h"
#include "gcPrimStream.h"
#include "mddiBaseShader.h"
#include "mddiMath.h"
#include "os.h"

// Indexed by mddiCullMode, so the entries must keep the enum's order: none, back, front.
const uint32_t gcCullModeTable[3] = {HOST_GX_CULL_NONE, HOST_GX_CULL_BACK, HOST_GX_CULL_FRONT};
// Indexed by mddiCompareMode from COMPARE_NEVER to COMPARE_NOT_EQUAL. SendZMode checks the range
// before it reads an entry.
const uint32_t compTable[8] = {HOST_GX_NEVER,   HOST_GX_ALWAYS, HOST_GX_LESS,  HOST_GX_LEQUAL,
                               HOST_GX_GREATER, HOST_GX_GEQUAL, HOST_GX_EQUAL, HOST_GX_NEQUAL};

namespace {

// 0xAARRGGBB as the processor's red, green, blue, alpha bytes.
HostGxColor Hardware(mddiColour colour) {
    // For example, 0x80FF4020 becomes red 255, green 64, blue 32, alpha 128.
    const uint32_t c = colour;
    return HostGxColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                       static_cast<uint8_t>(c >> 24)};
}

// An orthographic projection for column vectors: x from left to right and y from bottom to top
// onto -1..1, the eye's z from -near to -far onto -1..0.
void Ortho(float m[4][4], float top, float bottom, float left, float right, float nearZ, float farZ) {
    // Each pair of bounds must differ, since the differences are divisors. With left 0 and right
    // 640 the first row is 2/640 and -1, which takes x = 0 to -1 and x = 640 to 1.
    const float w = 1.0f / (right - left), h = 1.0f / (top - bottom), d = 1.0f / (farZ - nearZ);
    const float rows[4][4] = {{2.0f * w, 0.0f, 0.0f, -(right + left) * w},
                              {0.0f, 2.0f * h, 0.0f, -(top + bottom) * h},
                              {0.0f, 0.0f, -d, -farZ * d},
                              {0.0f, 0.0f, 0.0f, 1.0f}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = rows[r][k];
}

}  // namespace

gcContext::gcContext(gcDevice* device, gcDisplay* display)
    : mddiBaseContext(display, device), m_Device(device), m_Display(display) {
    // Both references are given back in the destructor; either pointer may be null.
    if (m_Device) m_Device->AddRef();
    if (m_Display) m_Display->AddRef();
    hostGxSetCullMode(gcCullModeTable[CULL_BACK]);
    DefaultState();
    // Clear draws with this shader. In the constructor's body the object already counts as a
    // gcContext, so the dynamic_cast in SimpleShader::Allocate finds it.
    m_ClearShader = mddiBaseShader::AllocateShader(this, "simple", nullptr);
    if (m_ClearShader) {
        m_ClearShader->SetColour(mddiParameterId("DIFF"), 0x00000000u);
        m_ClearShader->SetInt(mddiParameterId("SHMD"), 0);
    }
}

gcContext::~gcContext() {
    if (m_Display) m_Display->Release();
    if (m_Device) m_Device->Release();
    if (m_ClearShader) m_ClearShader->Release();
}

int gcContext::DisplayWidth() {
    return m_Display ? m_Display->GetWidth() : 0;
}
int gcContext::DisplayHeight() {
    return m_Display ? m_Display->GetHeight() : 0;
}

// ---- Frame and timing ----

void gcContext::BeginFrame() {
    mddiBaseContext::BeginFrame();
    hostGxClearVtxDesc();
}

void gcContext::EndFrame() {
    // The last shader gets its PostRender here because no later ApplyShader will see it. Resetting
    // the UID makes the next frame's first draw send its shader in full, even if it is the same
    // one, and clearing the pointer keeps a shader from being used after the frame, since no
    // reference is held on it. No shader may have the UID 0xFFFFFFFF.
    if (mddiBaseShader::lastShader) mddiBaseShader::lastShader->PostRender();
    mddiBaseShader::currentUID = 0xFFFFFFFFu;
    mddiBaseShader::lastShader = nullptr;
    mddiBaseContext::EndFrame();
}

void gcContext::BeginTiming() {
    m_FrameStart = hostOsGetTime();
}

float gcContext::EndTiming() {
    // BeginTiming must have been called first. The sum is done in double, so fractions of a
    // millisecond are kept: a hundredth of a second of ticks gives 10.0.
    const uint64_t ticks = hostOsGetTime() - m_FrameStart;
    // Ticks to microseconds at the timer clock, then milliseconds.
    const double microseconds = static_cast<double>(ticks) * 1000000.0 / HOST_OS_TIMER_CLOCK;
    return static_cast<float>(microseconds / 1000.0);
}

// ---- Clear ----

void gcContext::SendCopyClear() {
    // The depth as 24 bits; values outside 0..1 are held at its ends.
    const double depth = 16777215.0 * static_cast<double>(GetClearDepth());
    // The fraction is cut off: a depth of 0.5 gives 8388607. The test against 0 comes first, so a
    // NaN gives 0 as well.
    const uint32_t z = depth > 0.0 ? (depth < 16777215.0 ? static_cast<uint32_t>(depth) : 0xFFFFFFu) : 0u;
    hostGxSetCopyClear(Hardware(GetClearColour()), z);
}

void gcContext::SetClearColour(mddiColour colour) {
    // The base class has to store the value first, because SendCopyClear reads the colour and the
    // depth back through the getters.
    mddiBaseContext::SetClearColour(colour);
    SendCopyClear();
}

void gcContext::SetClearDepth(float depth) {
    mddiBaseContext::SetClearDepth(depth);
    SendCopyClear();
}

// Draws a rectangle of the display's size with colour and alpha updates off, so it can change only
// the depth, and that only when the mask has MDDI_CLEAR_DEPTH. The colour for the copy clear is
// set separately by SendCopyClear.
void gcContext::Clear(unsigned int mask) {
    mddiBaseContext::Clear(mask);
    if (mask == 0) return;
    // The setters used below change the recorded state as well as the hardware, so the old values
    // are kept here and put back through the same setters.
    const bool zWrite = GetZWrite();
    const mddiCompareMode zCompare = GetZCompare();
    float farPlane = 0.0f;
    GetCamera(nullptr, &farPlane, nullptr, nullptr);
    // Just in front of the far plane, for example 999.9 for 1000. The identity model-view is
    // loaded with z negated, so the rectangle lands at -999.9 in eye space, inside the
    // projection's range.
    const float z = farPlane - 0.1f;

    // These two calls go past SetColourWrite, so the recorded flags stay the caller's and can be
    // read back at the end to restore the hardware.
    hostGxSetColorUpdate(false);
    hostGxSetAlphaUpdate(false);
    SetZWrite((mask & MDDI_CLEAR_DEPTH) != 0);
    // The rectangle must replace every depth, including nearer ones that a normal comparison would
    // keep.
    SetZCompare(COMPARE_ALWAYS);
    hostGxSetClipMode(HOST_GX_CLIP_DISABLE);
    const mddiProjectionMode mode = GetProjectionMode();
    SetProjectionMode(PROJECTION_PIXELS);
    PushMatrix(MATRIX_MODELVIEW);
    IdentityMatrix(MATRIX_MODELVIEW);

    // The display's own size, so that a PAL display's bottom rows are cleared too.
    const float w = static_cast<float>(DisplayWidth()), h = static_cast<float>(DisplayHeight());
    // Two triangles that share the diagonal from bottom left to top right. Both run clockwise on
    // the screen, so a cull mode treats them alike.
    const float corners[6][2] = {{0, h}, {0, 0}, {w, 0}, {0, h}, {w, 0}, {w, h}};
    const mddiColour colour = static_cast<uint32_t>(GetClearColour()) & 0x00FFFFFFu;
    gcPrimStream* stream = BeginPrims(m_ClearShader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 6);
    for (const auto& c : corners) {
        stream->Colour(colour);
        stream->Coord(c[0], c[1], z);
    }
    EndPrims(stream);

    PopMatrix(MATRIX_MODELVIEW);
    SetZWrite(zWrite);
    SetProjectionMode(mode);
    SetZCompare(zCompare);
    hostGxSetClipMode(HOST_GX_CLIP_ENABLE);
    // The recorded flags were never changed here, so sending them again undoes the two direct
    // calls above.
    bool red, green, blue, alpha;
    GetColourWrite(&red, &green, &blue, &alpha);
    SetColourWrite(red, green, blue, alpha);
}

// ---- Projection, matrices, scissor ----

void gcContext::SetupHardwareProjection() {
    float left, top, right, bottom;
    GetViewWindow(&left, &top, &right, &bottom);
    float nearPlane, farPlane, fieldOfView, aspect;
    GetCamera(&nearPlane, &farPlane, &fieldOfView, &aspect);
    const float width = static_cast<float>(DisplayWidth()), height = static_cast<float>(DisplayHeight());
    float m[4][4];
    switch (GetProjectionMode()) {
        case PROJECTION_PERSPECTIVE: {
            // The field of view is horizontal; the aspect scales the vertical.
            const float c = 1.0f / std::tan(0.5f * fieldOfView);
            // After the division by -z the depth runs from -1 at the near plane to 0 at the far
            // one. With near 1 and far 101 the third row is -0.01 and -1.01: z = -1 gives -1, and
            // z = -101 gives 0.
            const float rows[4][4] = {{c, 0.0f, 0.0f, 0.0f},
                                      {0.0f, aspect * c, 0.0f, 0.0f},
                                      {0.0f, 0.0f, nearPlane / (nearPlane - farPlane),
                                       farPlane * nearPlane / (nearPlane - farPlane)},
                                      {0.0f, 0.0f, -1.0f, 0.0f}};
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) m[r][k] = rows[r][k];
            hostGxSetProjection(m, HOST_GX_PERSPECTIVE);
            break;
        }
        case PROJECTION_ORTHOGRAPHIC:
            // The view is one unit wide, and its height follows the aspect: 4/3 gives 0.375 above
            // and below the centre.
            Ortho(m, 0.5f / aspect, -0.5f / aspect, -0.5f, 0.5f, nearPlane, farPlane);
            hostGxSetProjection(m, HOST_GX_ORTHOGRAPHIC);
            break;
        case PROJECTION_PIXELS:
            // Pixel (0, 0) at the top left.
            Ortho(m, 0.0f, height, 0.0f, width, nearPlane, farPlane);
            hostGxSetProjection(m, HOST_GX_ORTHOGRAPHIC);
            break;
        // For an unknown mode m stays unset, so no projection is sent; the viewport below still
        // is.
        default:
            break;
    }
    // The window is in fractions of the display: left 0.5 and right 1 on a width of 640 give x =
    // 320 and a width of 320.
    hostGxSetViewport(left * width, top * height, (right - left) * width, (bottom - top) * height, 0.0f, 1.0f);
}

// The transpose is built a row of four at a time and each output row stored whole, so that the
// host's reads of the rows take the stored values straight over.
void gcContext::HardwareMatrix(const mddiMatrix& matrix, bool flipped, float out[3][4]) {
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes r0, r1, r2, r3;
    // memcpy reads the floats without asking for the 16-byte alignment of the vector type.
    std::memcpy(&r0, matrix.m, sizeof r0);
    std::memcpy(&r1, matrix.m + 4, sizeof r1);
    std::memcpy(&r2, matrix.m + 8, sizeof r2);
    std::memcpy(&r3, matrix.m + 12, sizeof r3);
    const Lanes low01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);   // m0 m4 m1 m5
    const Lanes low23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);   // m8 m12 m9 m13
    const Lanes high01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);  // m2 m6 m3 m7
    const Lanes high23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);  // m10 m14 m11 m15
    const float sign = flipped ? -1.0f : 1.0f;
    // Output row r is elements r, r+4, r+8 and r+12. Elements 3, 7, 11 and 15 are dropped, so the
    // matrix has to be affine. Elements 12 to 14 of 5, 6, 7 end up as the last column, with the 7
    // turned into -7 when flipped.
    const Lanes rows[3] = {__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                           __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                           sign * __builtin_shufflevector(high01, high23, 0, 1, 4, 5)};
    std::memcpy(out, rows, sizeof rows);
}

void gcContext::LoadHardwareMatrix(mddiMatrixType type) {
    const mddiMatrix* top = MatrixTop(type);
    // A type without a matrix stack loads nothing.
    if (!top) return;
    float m[3][4];
    // Only the model-view is flipped, to reach the hardware's view space. This loads the matrix
    // for positions; the one for normals is loaded by ScaleNormal.
    if (type == MATRIX_MODELVIEW) {
        HardwareMatrix(*top, true, m);
        hostGxLoadModelViewImm(m, HOST_GX_PNMTX0);
    } else {
        HardwareMatrix(*top, false, m);
        hostGxLoadTexMtxImm(m, HOST_GX_TEXMTX0 + static_cast<uint32_t>(type - MATRIX_TEXTURE0), HOST_GX_MTX3x4);
    }
}

void gcContext::SetScissor(const mddiRect* rect) {
    mddiBaseContext::SetScissor(rect);
    if (rect) {
        // The hardware takes a size rather than the far edges: left 10 and right 110 give a width
        // of 100. A null rectangle opens the whole display.
        hostGxSetScissor(static_cast<uint32_t>(rect->left), static_cast<uint32_t>(rect->top),
                         static_cast<uint32_t>(rect->right - rect->left), static_cast<uint32_t>(rect->bottom - rect->top));
    } else {
        hostGxSetScissor(0, 0, static_cast<uint32_t>(DisplayWidth()), static_cast<uint32_t>(DisplayHeight()));
    }
}

void gcContext::ScaleNormal(float s) {
    const mddiMatrix* top = GetMatrix(MATRIX_MODELVIEW);
    if (!top) return;
    float m[3][4];
    // Flipped like the position matrix, so that normals share the space in which the lights are
    // set up. Only the 3x3 part is scaled, as normals have no use for the translation.
    HardwareMatrix(*top, true, m);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = m[r][k] * s;
    hostGxLoadNrmMtxImm(m, HOST_GX_PNMTX0);
    hostGxSetCurrentMtx(HOST_GX_PNMTX0);
}

// ---- Lights ----

void gcContext::SetupHardwareLight(int i) {
    if (i < 0 || i >= MAX_LIGHTS || !IsLightEnabled(i)) return;
    const mddiLight& l = CurrentLighting()->lights[i];
    HostGxLightObj* diffuse = &m_Lights[i];
    HostGxLightObj* specular = &m_Lights[i + 4];
    hostGxInitLightAttn(specular, 0.0f, 0.0f, 1.0f, 5.0f, 0.0f, -4.0f);  // shininess 10
    const HostGxColor colour = Hardware(l.colour);
    hostGxInitLightColor(diffuse, colour);
    hostGxInitLightColor(specular, colour);
    mddiVector n = l.direction;
    mddiNormalize(&n);
    // Position, direction, half-angle vector and angular attenuation in view space; for types the
    // console does not know they stay 0.
    mddiVector p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f), h(0.0f, 0.0f, 0.0f);
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    switch (l.type) {
        case LIGHT_DIRECTIONAL:
            // The hardware's lights have positions, so a directional one is put a million units
            // back along its direction: (0, -1, 0) gives (0, 1000000, 0).
            p = mddiVector(-l.direction.x * 1000000.0f, -l.direction.y * 1000000.0f, -l.direction.z * 1000000.0f);
            d = n;
            h = n;
            a0 = 1.0f;
            break;
        case LIGHT_POINT:
            p = l.position;
            d = mddiVector(0.0f, -1.0f, 0.0f);
            h = mddiVector(-l.position.x, -l.position.y, -l.position.z);
            mddiNormalize(&h);
            a0 = 1.0f;
            break;
        case LIGHT_SPOT:
            p = l.position;
            d = n;
            h = n;
            // The attenuation is a0 + a1 * cosine, which is 0 where the cosine equals cone[0] +
            // cone[1]. With a cone of 0.8 and 0.09, a1 is 10 and a0 is -8.9, so a cosine of 0.89
            // gives 0 and 0.99 gives 1. The added 0.01 keeps a cone[1] of 0 from dividing by zero.
            a1 = 1.0f / (l.cone[1] + 0.01f);
            a0 = -(l.cone[0] + l.cone[1]) * a1;
            a2 = 0.0f;
            break;
        default:
            break;
    }
    hostGxInitLightAttn(diffuse, a0, a1, a2, l.attenuation[0], l.attenuation[1], l.attenuation[2]);
    // The model-view with its third column negated: the hardware's view space.
    mddiMatrix v = *GetMatrix(MATRIX_MODELVIEW);
    // This is the same flip that HardwareMatrix applies. The light is fixed with the model-view of
    // this moment, so later matrix changes don't move it until it is set up again.
    v.m[2] = -v.m[2], v.m[6] = -v.m[6], v.m[10] = -v.m[10], v.m[14] = -v.m[14];
    mddiVector hv, dv, pv;
    // Directions are only rotated; the position takes the translation too.
    mddiTransformRot(&h, &v, &hv);
    mddiTransformRot(&d, &v, &dv);
    mddiTransform(&p, &v, &pv);
    hostGxInitLightPos(diffuse, pv.x, pv.y, pv.z);
    hostGxInitLightDir(diffuse, dv.x, dv.y, dv.z);
    hostGxInitSpecularDir(specular, hv.x, hv.y, hv.z);
}

void gcContext::PreMultiplyLights(mddiColour diffuse, mddiColour specular, float shininess) {
    auto times = [](uint32_t light, uint32_t material) {
        auto channel = [&](int shift) {
            // The shift divides by 256 rather than 255, so full times full gives 65025 >> 8 = 254.
            return static_cast<uint8_t>((((light >> shift) & 0xFF) * ((material >> shift) & 0xFF)) >> 8);
        };
        return HostGxColor{channel(16), channel(8), channel(0), channel(24)};
    };
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (!IsLightEnabled(i)) continue;
        // The products start from the recorded light colour, not from the one in the light object,
        // so repeated calls with different materials don't build up.
        const uint32_t colour = GetLightColour(i);
        hostGxInitLightColor(&m_Lights[i], times(colour, diffuse));
        hostGxInitLightColor(&m_Lights[i + 4], times(colour, specular));
        // A shininess of 10 gives 5 and -4, the values SetupHardwareLight starts with.
        hostGxInitLightAttn(&m_Lights[i + 4], 0.0f, 0.0f, 1.0f, shininess * 0.5f, 0.0f, 1.0f - shininess * 0.5f);
        // Light ids are single bits: light 1 loads its diffuse object as 2 and its specular one as
        // 32.
        hostGxLoadLightObjImm(&m_Lights[i], 1u << i);
        hostGxLoadLightObjImm(&m_Lights[i + 4], 1u << (i + 4));
    }
}

// ---- Cull, colour writes, depth, alpha, fog ----

void gcContext::SetCullMode(mddiCullMode mode) {
    mddiBaseContext::SetCullMode(mode);
    // A mode out of range is still passed to the base class but never indexes the table.
    if (mode >= CULL_NONE && mode <= CULL_FRONT) hostGxSetCullMode(gcCullModeTable[mode]);
}

void gcContext::SetColourWrite(bool red, bool green, bool blue, bool alpha) {
    mddiBaseContext::SetColourWrite(red, green, blue, alpha);
    // Red, green and blue share one hardware switch, so enabling any one of them enables all
    // three.
    hostGxSetColorUpdate(red || green || blue);
    hostGxSetAlphaUpdate(alpha);
}

void gcContext::SendZMode() {
    // The hardware takes the enable, the comparison and the write flag in one call, so all three
    // are read back from the base class. Each setter therefore has to store its value before
    // calling this.
    const mddiCompareMode compare = GetZCompare();
    if (compare < COMPARE_NEVER || compare > COMPARE_NOT_EQUAL) return;
    hostGxSetZMode(IsZBufferEnabled(), compTable[compare], GetZWrite());
}

void gcContext::EnableZBuffer(bool on) {
    mddiBaseContext::EnableZBuffer(on);
    SendZMode();
}

void gcContext::SetZCompare(mddiCompareMode mode) {
    mddiBaseContext::SetZCompare(mode);
    SendZMode();
}

void gcContext::SetZWrite(bool on) {
    mddiBaseContext::SetZWrite(on);
    SendZMode();
}

void gcContext::SetZBias(float) {}

void gcContext::SetAlphaRef(float ref) {
    mddiBaseContext::SetAlphaRef(ref);
    const float scaled = 255.0f * ref;
    const uint8_t reference = scaled > 0.0f ? (scaled < 255.0f ? static_cast<uint8_t>(scaled) : 255) : 0;
    // Passes alpha strictly above the reference; the second test never passes, so the OR leaves
    // the first to decide. A ref of 0.5 gives 127, so 128 is the lowest alpha drawn.
    hostGxSetAlphaCompare(HOST_GX_GREATER, reference, HOST_GX_AOP_OR, HOST_GX_NEVER, 0);
}

void gcContext::EnableFog(bool on) {
    mddiBaseContext::EnableFog(on);
    mddiColour colour;
    float start, end, nearPlane, farPlane;
    // The fog values are the recorded ones, so SetFog may be called while fog is off and takes
    // effect here.
    GetFog(&colour, &start, &end);
    GetCamera(&nearPlane, &farPlane, nullptr, nullptr);
    hostGxSetFog(on ? HOST_GX_FOG_LIN : HOST_GX_FOG_NONE, start, end, nearPlane, farPlane, Hardware(colour));
    hostGxSetFogRangeAdj(false, 0, nullptr);
}

void gcContext::SetFog(mddiColour colour, float start, float end) {
    mddiBaseContext::SetFog(colour, start, end);
    if (IsFogEnabled()) {
        float nearPlane, farPlane;
        GetCamera(&nearPlane, &farPlane, nullptr, nullptr);
        hostGxSetFog(HOST_GX_FOG_LIN, start, end, nearPlane, farPlane, Hardware(colour));
    } else {
        hostGxSetFog(HOST_GX_FOG_NONE, start, end, start, end, Hardware(colour));
    }
}

// ---- Extensions ----

mddiObject* gcContext::GetExtension(unsigned int id) {
    // Each call creates a new extension object.
    if (id == MDDI_EXT_HARDWARE_SKINNING) return new gcExtHardwareSkinning(this);
    if (id == MDDI_EXT_BUFFER_COPY) return new gcExtBufferCopy(this, m_Device);
    return mddiBaseContext::GetExtension(id);
}

bool gcContext::VerifyExtension(unsigned int id) {
    // Keep these ids in step with those GetExtension handles.
    return id == MDDI_EXT_HARDWARE_SKINNING || id == MDDI_EXT_BUFFER_COPY || mddiBaseContext::VerifyExtension(id);
}

// ---- Primitives ----

void gcContext::ApplyShader(mddiShader* shader) {
    mddiBaseShader* s = dynamic_cast<mddiBaseShader*>(shader);
    if (!s) return;
    // A shader whose UID is already current is not sent again if it has one pass, so its changes
    // reach the hardware only once the UID differs. The old shader's PostRender must run before
    // the new one's PreRender.
    if (s->GetUID() != mddiBaseShader::currentUID) {
        if (mddiBaseShader::lastShader) mddiBaseShader::lastShader->PostRender();
        mddiBaseShader::currentUID = s->GetUID();
        s->PreRender();
        s->SetPass(0);
        mddiBaseShader::lastShader = s;
    } else if (s->GetPasses() != 1) {
        // A shader with several passes may have been left on a later one, so pass 0 is sent again.
        s->SetPass(0);
    }
}

gcPrimStream* gcContext::BeginPrims(mddiShader* shader, mddiPrimType type, unsigned int vertexFormat,
                                    int vertexCount) {
    // The check also guards the index into primTypeTable. EndPrims accepts the null returned here.
    if (type < PRIM_TRIANGLES || type > PRIM_POINTS) return nullptr;
    ApplyShader(shader);
    gcPrimStream* stream = gcPrimStream::Get();
    stream->ResetEmitted();
    stream->Begin(this, primTypeTable[type], vertexFormat, vertexCount);
    return stream;
}

void gcContext::EndPrims(gcPrimStream* stream) {
    if (stream) stream->End();
}

void gcContext::DrawPrimBuffer(mddiShader* shader, mddiPrimBuffer* buffer) {
    ApplyShader(shader);
    // A buffer of another class draws nothing, though its shader has been applied by then.
    if (gcPrimBuffer* b = dynamic_cast<gcPrimBuffer*>(buffer)) b->Display();
}
