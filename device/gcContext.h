// The console's render context over the base context: what touches the graphics processor. The
// frame and its timing on the OS time base, clears, the hardware projection, viewport and
// matrices, scissor, the hardware lights and their premultiplication by a material, cull, colour
// writes, depth, alpha test and fog, and primitives through the immediate stream and retained
// buffers, each after the shader-change protocol. Stencil, fill mode and depth range are kept
// by the base only; depth bias is not even kept.
#pragma once
#include <cstdint>

#include "gcPrimStream.h"
#include "gx.h"
#include "mddiBaseContext.h"

class gcDevice;
class gcDisplay;
class mddiBaseShader;

// mddiCullMode to the processor's cull codes, and mddiCompareMode to its comparisons.
extern const uint32_t gcCullModeTable[3];
extern const uint32_t compTable[8];

class gcContext : public mddiBaseContext {
public:
    // Takes a second reference on the device and the display, sets culling of back faces, applies
    // every default, and makes the clear shader (a "simple" one from the shader registry, colour
    // "DIFF" 0 and mode "SHMD" 0; none while no shader type is installed).
    gcContext(gcDevice* device, gcDisplay* display);
    // Releases the device and the display once and destroys the clear shader.
    ~gcContext() override;

    // ---- Frame and clear ----
    // The base's frame start, then the vertex description cleared.
    void BeginFrame() override;
    // The last shader's PostRender; the shader statics forgotten, so the next frame applies its
    // shaders again; then the base (statistics overlay).
    void EndFrame() override;
    // Each stores and sends the copy-clear colour and depth (24 bits of the depth 0..1).
    void SetClearColour(mddiColour colour) override;
    void SetClearDepth(float depth) override;
    // With the depth bit, writes the depth far - 0.1 over the display (a quad in pixel
    // projection through the clear shader) without touching colour; colour is cleared by the
    // display copy. A mask of 0 does nothing.
    void Clear(unsigned int mask) override;

    // ---- Scissor ----
    // Stores and sends the rectangle; null sends the whole display and keeps the stored one.
    void SetScissor(const mddiRect* rect) override;

    // ---- Primitives ----
    // The shader-change protocol, then the one immediate stream opened for the type's opcode.
    // Null for a type outside the five.
    gcPrimStream* BeginPrims(mddiShader* shader, mddiPrimType type, unsigned int vertexFormat,
                             int vertexCount) override;
    void EndPrims(gcPrimStream* stream) override;
    // The shader-change protocol, then the buffer's display list (a console buffer only).
    void DrawPrimBuffer(mddiShader* shader, mddiPrimBuffer* buffer) override;
    // The shader-change protocol: applies the shader unless it is the one last applied (then only
    // its pass 0 again when it has more than one pass). The skin buffers call it too.
    void ApplyShader(mddiShader* shader);

    // ---- Cull, colour writes, depth, alpha test, fog ----
    void SetCullMode(mddiCullMode mode) override;
    // Colour updates when any of red, green and blue is on; alpha updates with alpha.
    void SetColourWrite(bool red, bool green, bool blue, bool alpha) override;
    // Each stores its value and sends the whole depth mode.
    void EnableZBuffer(bool on) override;
    void SetZCompare(mddiCompareMode mode) override;
    void SetZWrite(bool on) override;
    // Does nothing, not even store: GetZBias gives the value the view block already held.
    void SetZBias(float bias) override;
    // A pixel passes when its alpha is greater than 255 x the reference (integer part).
    void SetAlphaRef(float ref) override;
    void EnableFog(bool on) override;
    void SetFog(mddiColour colour, float start, float end) override;

    int GetMaxTextureDimension() override { return 1024; }
    // MDDI_EXT_HARDWARE_SKINNING and MDDI_EXT_BUFFER_COPY: a new hardware-skinning or buffer-copy
    // extension for each call, owned by the caller; other ids as the base answers them.
    mddiObject* GetExtension(unsigned int id) override;
    bool VerifyExtension(unsigned int id) override;

    // ---- Slots 108-110 ----
    // Loads as normal matrix 0 the model-view's hardware form with its rotation scaled by s.
    virtual void ScaleNormal(float s);
    // The display the context was made with.
    virtual gcDisplay* GetDisplay() { return m_Display; }
    // For each enabled light: its diffuse and specular hardware lights take the light's colour
    // times the material's (per channel, >> 8), the specular one the shininess, and both are
    // loaded.
    virtual void PreMultiplyLights(mddiColour diffuse, mddiColour specular, float shininess);

    // The hardware light objects: 0-3 diffuse, 4-7 their specular partners.
    const HostGxLightObj& GetLightObject(int i) const { return m_Lights[i & 7]; }
    mddiBaseShader* GetClearShader() const { return m_ClearShader; }

    // The two hardware forms of a matrix: rows (M0, M4, M8, M12), (M1, M5, M9, M13) and
    // (M2, M6, M10, M14), with the third row negated in the flipped form.
    static void HardwareMatrix(const mddiMatrix& m, bool flipped, float out[3][4]);

protected:
    // The frame time: from one BeginTiming to the next EndTiming, in milliseconds of the time
    // base (the timer clock is a quarter of the bus clock).
    void BeginTiming() override;
    float EndTiming() override;
    // Model-view: its flipped form as position and normal matrix 0, made current; texture
    // matrices 0-3: the plain form. Other types load nothing.
    void LoadHardwareMatrix(mddiMatrixType type) override;
    // The projection of the view state's mode (perspective, unit orthographic, pixels; other
    // modes load none) and the viewport of the view window.
    void SetupHardwareProjection() override;
    // Prepares hardware lights i and i + 4 from light i when it is enabled; they are loaded by
    // PreMultiplyLights.
    void SetupHardwareLight(int light) override;

private:
    void SendZMode();
    void SendCopyClear();
    int DisplayWidth();
    int DisplayHeight();

    gcDevice* m_Device;
    gcDisplay* m_Display;
    HostGxLightObj m_Lights[8] = {};
    uint64_t m_FrameStart = 0;
    mddiBaseShader* m_ClearShader = nullptr;
};
