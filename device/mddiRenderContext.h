// The render context of the device interface: every piece of rendering state, the matrix stacks,
// primitives, debug text and the optional extensions. Operations that come as a Set and a Get
// pair take neighbouring slots. What an operation only reads it takes as a pointer to const.
#pragma once
#include "mddiObject.h"

class mddiShader;
class mddiPrimBuffer;
class mddiTexture;
class gcPrimStream;

class mddiRenderContext : public mddiObject {
public:
    // ---- Frame and clear (slots 4-12) ----
    virtual void BeginFrame() = 0;                                  // 4
    virtual void EndFrame() = 0;                                    // 5
    virtual void SetClearColour(mddiColour colour) = 0;             // 6
    virtual mddiColour GetClearColour() = 0;                        // 7
    virtual void SetClearDepth(float depth) = 0;                    // 8
    virtual float GetClearDepth() = 0;                              // 9
    virtual void SetClearStencil(unsigned int stencil) = 0;         // 10
    virtual unsigned int GetClearStencil() = 0;                     // 11
    virtual void Clear(unsigned int mask) = 0;                      // 12: MDDI_CLEAR_* bits

    // ---- Matrix stacks, one per mddiMatrixType (slots 13-18) ----
    virtual void IdentityMatrix(mddiMatrixType type) = 0;                  // 13: top = identity
    virtual void LoadMatrix(mddiMatrixType type, const mddiMatrix* matrix) = 0;  // 14: top = matrix
    virtual void PushMatrix(mddiMatrixType type) = 0;                      // 15: duplicates the top
    virtual void PopMatrix(mddiMatrixType type) = 0;                       // 16
    virtual void MultMatrix(mddiMatrixType type, const mddiMatrix* matrix) = 0;  // 17: top = matrix x top
    virtual mddiMatrix* GetMatrix(mddiMatrixType type) = 0;                // 18: the top

    // ---- Projection, view window, camera, scissor (slots 19-26) ----
    virtual void SetProjectionMode(mddiProjectionMode mode) = 0;  // 19
    virtual mddiProjectionMode GetProjectionMode() = 0;           // 20
    // Fractions of the display.
    virtual void SetViewWindow(float left, float top, float right, float bottom) = 0;      // 21
    virtual void GetViewWindow(float* left, float* top, float* right, float* bottom) = 0;  // 22
    // Horizontal field of view in radians, aspect width / height.
    virtual void SetCamera(float nearPlane, float farPlane, float fieldOfView, float aspect) = 0;      // 23
    virtual void GetCamera(float* nearPlane, float* farPlane, float* fieldOfView, float* aspect) = 0;  // 24
    virtual void SetScissor(const mddiRect* rect) = 0;  // 25
    virtual void GetScissor(mddiRect* rect) = 0;  // 26

    // ---- Primitives and text (slots 27-30) ----
    // 27: opens an immediate primitive of vertexCount vertices in the vertex format; the stream to
    // write them into, or null.
    virtual gcPrimStream* BeginPrims(mddiShader* shader, mddiPrimType type, unsigned int vertexFormat,
                                     int vertexCount) = 0;
    virtual void EndPrims(gcPrimStream* stream) = 0;                              // 28
    virtual void DrawPrimBuffer(mddiShader* shader, mddiPrimBuffer* buffer) = 0;  // 29
    virtual void DrawString(const char* text, int x, int y, mddiColour colour) = 0;  // 30: at a pixel

    // ---- Lights (slots 31-49) ----
    virtual int GetMaxLights() = 0;                                    // 31
    virtual void SetAmbientLight(mddiColour colour) = 0;               // 32
    virtual mddiColour GetAmbientLight() = 0;                          // 33
    virtual void EnableLight(int light, bool on) = 0;                  // 34
    virtual bool IsLightEnabled(int light) = 0;                        // 35
    virtual void SetLightType(int light, mddiLightType type) = 0;      // 36
    virtual mddiLightType GetLightType(int light) = 0;                 // 37
    virtual void SetLightColour(int light, mddiColour colour) = 0;     // 38
    virtual mddiColour GetLightColour(int light) = 0;                  // 39
    virtual void SetLightPosition(int light, const mddiVector* position) = 0;    // 40
    virtual void GetLightPosition(int light, mddiVector* position) = 0;    // 41
    virtual void SetLightDirection(int light, const mddiVector* direction) = 0;  // 42
    virtual void GetLightDirection(int light, mddiVector* direction) = 0;  // 43
    virtual void SetLightRange(int light, float range) = 0;            // 44
    virtual float GetLightRange(int light) = 0;                        // 45
    virtual void SetLightAttenuation(int light, float constant, float linear, float quadratic) = 0;     // 46
    virtual void GetLightAttenuation(int light, float* constant, float* linear, float* quadratic) = 0;  // 47
    virtual void SetLightCone(int light, float a, float b, float c) = 0;     // 48
    virtual void GetLightCone(int light, float* a, float* b, float* c) = 0;  // 49

    // ---- Rasteriser, depth, stencil, alpha, fill and fog (slots 50-83) ----
    virtual void SetCullMode(mddiCullMode mode) = 0;                            // 50
    virtual mddiCullMode GetCullMode() = 0;                                     // 51
    virtual void SetColourWrite(bool red, bool green, bool blue, bool alpha) = 0;      // 52
    virtual void GetColourWrite(bool* red, bool* green, bool* blue, bool* alpha) = 0;  // 53
    virtual void EnableZBuffer(bool on) = 0;                                    // 54
    virtual bool IsZBufferEnabled() = 0;                                        // 55
    virtual void SetZCompare(mddiCompareMode mode) = 0;                         // 56
    virtual mddiCompareMode GetZCompare() = 0;                                  // 57
    virtual void SetZWrite(bool on) = 0;                                        // 58
    virtual bool GetZWrite() = 0;                                               // 59
    virtual void SetZBias(float bias) = 0;                                      // 60
    virtual float GetZBias() = 0;                                               // 61
    virtual void SetZRange(float nearZ, float farZ) = 0;                        // 62
    virtual void GetZRange(float* nearZ, float* farZ) = 0;                      // 63
    virtual void EnableStencilBuffer(bool on) = 0;                              // 64
    virtual bool IsStencilBufferEnabled() = 0;                                  // 65
    virtual void SetStencilCompare(mddiCompareMode mode) = 0;                   // 66
    virtual mddiCompareMode GetStencilCompare() = 0;                            // 67
    virtual void SetStencilRef(int ref) = 0;                                    // 68
    virtual int GetStencilRef() = 0;                                            // 69
    virtual void SetStencilMask(unsigned int mask) = 0;                         // 70
    virtual unsigned int GetStencilMask() = 0;                                  // 71
    virtual void SetStencilWriteMask(unsigned int mask) = 0;                    // 72
    virtual unsigned int GetStencilWriteMask() = 0;                             // 73
    virtual void SetStencilOp(mddiStencilOp fail, mddiStencilOp depthFail, mddiStencilOp pass) = 0;     // 74
    virtual void GetStencilOp(mddiStencilOp* fail, mddiStencilOp* depthFail, mddiStencilOp* pass) = 0;  // 75
    virtual void SetAlphaRef(float ref) = 0;                                    // 76: 0 to 1
    virtual float GetAlphaRef() = 0;                                            // 77
    virtual void SetFillMode(mddiFillMode mode) = 0;                            // 78
    virtual mddiFillMode GetFillMode() = 0;                                     // 79
    virtual void EnableFog(bool on) = 0;                                        // 80
    virtual bool IsFogEnabled() = 0;                                            // 81
    virtual void SetFog(mddiColour colour, float start, float end) = 0;         // 82
    virtual void GetFog(mddiColour* colour, float* start, float* end) = 0;      // 83

    // ---- Statistics, limits, state stacks, extensions (slots 84-94) ----
    virtual int GetIntStat(mddiStatType stat) = 0;           // 84
    virtual float GetFloatStat(mddiStatType stat) = 0;       // 85
    virtual int GetMaxTextureDimension() = 0;                // 86
    virtual void EnableStatsOverlay(bool on) = 0;            // 87
    virtual bool IsStatsOverlayEnabled() = 0;                // 88
    virtual void PushState(mddiStateMask mask) = 0;          // 89
    virtual void PopState(mddiStateMask mask) = 0;           // 90
    // 91: the extension interface with that id (count 0, owned by the caller), or null.
    virtual mddiObject* GetExtension(unsigned int id) = 0;
    virtual bool VerifyExtension(unsigned int id) = 0;       // 92
    virtual void DrawSync() = 0;                             // 93
    // 94: renders into the texture from now on; false when render targets are not supported.
    virtual bool SetRenderTarget(mddiTexture* texture) = 0;
};

// A block of rendering state kept on a state stack; Sync applies it to the context.
class mddiState {
public:
    virtual void Sync(mddiRenderContext* context) = 0;  // slot 0

protected:
    ~mddiState() = default;
};
