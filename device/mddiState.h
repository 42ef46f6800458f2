// The render context's five blocks of software state. Each holds plain values only; Sync applies
// every value of the block to a context through the context's own setters, in a fixed order.
// A block's values are unset (zero) until the context's DefaultState writes them.
#pragma once

#include "mddiRenderContext.h"

// One of the four lights.
struct mddiLight {
    mddiVector position;
    mddiVector direction;
    bool enabled = false;
    mddiLightType type = LIGHT_DIRECTIONAL;
    mddiColour colour = 0;
    float range = 0.0f;
    float attenuation[3] = {};  // constant, linear, quadratic
    float cone[3] = {};
};

class mddiRenderState final : public mddiState {
public:
    // SetCullMode, SetColourWrite, EnableZBuffer, SetZCompare, SetZWrite, SetFillMode, SetAlphaRef.
    void Sync(mddiRenderContext* context) override;

    mddiCullMode cullMode = CULL_NONE;
    bool zBufferEnabled = false;
    mddiCompareMode zCompare = COMPARE_NEVER;
    bool zWrite = false;
    mddiFillMode fillMode = FILL_SOLID;
    float alphaRef = 0.0f;
    bool colourWrite[4] = {};  // red, green, blue, alpha
};

class mddiViewState final : public mddiState {
public:
    // SetClearColour, SetClearDepth, SetClearStencil, SetProjectionMode, SetViewWindow, SetCamera,
    // SetZBias, SetZRange, SetScissor.
    void Sync(mddiRenderContext* context) override;

    mddiColour clearColour = 0;
    float clearDepth = 0.0f;
    unsigned int clearStencil = 0;
    mddiProjectionMode projectionMode = PROJECTION_PERSPECTIVE;
    float viewWindow[4] = {};  // left, top, right, bottom as fractions of the display
    float camera[4] = {};      // near, far, field of view, aspect
    float zBias = 0.0f;
    float zRange[2] = {};  // near, far
    mddiRect scissor = {};
};

class mddiLightingState final : public mddiState {
public:
    static constexpr int LIGHTS = 4;
    // SetAmbientLight; then for each light EnableLight, SetLightType, SetLightColour,
    // SetLightDirection, SetLightPosition, SetLightRange, SetLightAttenuation, SetLightCone.
    void Sync(mddiRenderContext* context) override;

    mddiColour ambient = 0;
    mddiLight lights[LIGHTS];
};

class mddiFogState final : public mddiState {
public:
    // EnableFog, SetFog.
    void Sync(mddiRenderContext* context) override;

    bool enabled = false;
    mddiColour colour = 0;
    float start = 0.0f;
    float end = 0.0f;
};

class mddiStencilState final : public mddiState {
public:
    // EnableStencilBuffer, SetStencilCompare, SetStencilRef, SetStencilMask, SetStencilWriteMask,
    // SetStencilOp.
    void Sync(mddiRenderContext* context) override;

    bool enabled = false;
    mddiCompareMode compare = COMPARE_NEVER;
    int ref = 0;
    unsigned int mask = 0;
    unsigned int writeMask = 0;
    mddiStencilOp fail = STENCIL_OP_DEFAULT;
    mddiStencilOp depthFail = STENCIL_OP_DEFAULT;
    mddiStencilOp pass = STENCIL_OP_DEFAULT;
};
