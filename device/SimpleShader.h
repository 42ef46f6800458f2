// The console's "simple" shader: one pass that turns the material parameters into TEV stages,
// colour channels, texture-coordinate generation, the alpha test and the blend mode. Unlit it
// shows the vertex colour (times the texture); lit, the ambient register plus the context's
// lights premultiplied by the diffuse colour (times the texture), plus a specular channel when
// lit with a specular colour other than black.
#pragma once

#include "gcMaterialShader.h"

class SimpleShader : public gcMaterialShader {
public:
    // Registers the type "simple" (no auxiliary name).
    static void Install();
    // A new simple shader for the context; the names are not used.
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);

    explicit SimpleShader(gcContext* context) : gcMaterialShader(context) {}

    const char* GetType() override { return "simple"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;

    void SetDevPass(unsigned int pass) override;
    void Rebuild() override;
};
