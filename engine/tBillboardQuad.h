// A camera-facing textured rectangle: drawn at the current object position either flat to the
// screen (axis mode 0) or turned toward the camera about one of the object's axes (modes 1 to 3).
// It sets its own depth-test, depth-write and fog switches around its drawing and restores them.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tDrawable.h"
#include "tFileHandler.h"

class tShader;

class tBillboardQuad : public tDrawable {
public:
    enum AxisMode : uint32_t { SCREEN_ALIGNED = 0, TURN_ABOUT_X = 1, TURN_ABOUT_Y = 2, TURN_ABOUT_Z = 3 };

    tBillboardQuad() = default;
    // Releases the shader.
    ~tBillboardQuad() override;

    // Draws the quad toward the camera of the view being rendered (between tView::BeginRender and
    // EndRender). Without a current view, a camera, a render context or a shader it draws nothing
    // and changes no state; a missing shader is warned of once.
    void Display() override;

    // Takes one reference on the shader (may be null) and releases the earlier one.
    void SetShader(tShader* shader);
    tShader* GetShader() const { return shader; }

    mddiColour colour = 0xFFFFFFFFu;
    float halfWidth = 1.0f;
    float halfHeight = 1.0f;
    bool depthTest = false;
    bool depthWrite = false;
    bool fog = true;
    uint32_t axisMode = SCREEN_ALIGNED;

private:
    tShader* shader = nullptr;
    bool warnedNoShader = false;
};

// Billboard chunk 0x17000: name, version, shader name, colour, full width and height, the
// depth-test, depth-write and fog words, and the axis mode when the version is 15000. The shader is
// looked up in the store being loaded, else its "m3d_default".
class tBillboardQuadLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int BILLBOARD_QUAD_ID = 0x17000;
    static constexpr uint32_t AXIS_MODE_VERSION = 15000;

    tBillboardQuadLoader() : tSimpleChunkHandler(BILLBOARD_QUAD_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
