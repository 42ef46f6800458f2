// The console's "simple" shader: one pass that turns the material parameters into TEV stages,
// colour channels, texture-coordinate generation, the alpha test and the blend mode. Unlit it
// shows the vertex colour (times the texture); lit, the ambient register plus the context's
// lights premultiplied by the diffuse colour (times the texture), plus a specular channel when
// lit with a specular colour other than black.
#pragma once
#include <cstdint>

#include "gcTEVState.h"
#include "mddiBaseShader.h"

class gcContext;
class gcTexture;

// The parameter codes the material shaders share.
namespace gcShaderParameter {
constexpr unsigned int TEX = mddiParameterId("TEX\0");
constexpr unsigned int UVMD = mddiParameterId("UVMD");
constexpr unsigned int FIMD = mddiParameterId("FIMD");
constexpr unsigned int SHMD = mddiParameterId("SHMD");
constexpr unsigned int LIT = mddiParameterId("LIT\0");
constexpr unsigned int BLMD = mddiParameterId("BLMD");
constexpr unsigned int ATST = mddiParameterId("ATST");
constexpr unsigned int ACMP = mddiParameterId("ACMP");
constexpr unsigned int SHIN = mddiParameterId("SHIN");
constexpr unsigned int AMBI = mddiParameterId("AMBI");
constexpr unsigned int DIFF = mddiParameterId("DIFF");
constexpr unsigned int EMIS = mddiParameterId("EMIS");
constexpr unsigned int SPEC = mddiParameterId("SPEC");
}  // namespace gcShaderParameter

class SimpleShader : public mddiBaseShader {
public:
    // Registers the type "simple" (no auxiliary name).
    static void Install();
    // A new simple shader for the context; the names are not used.
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);

    explicit SimpleShader(gcContext* context);
    // Releases the texture.
    ~SimpleShader() override;

    const char* GetType() override { return "simple"; }
    int GetPasses() override { return 1; }
    void SetPass(int pass) override { SetDevPass(static_cast<unsigned int>(pass)); }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;

    using mddiBaseShader::SetTexture;
    // Named setters: each stores its value and marks the derived state for rebuilding. The
    // texture must be a console texture; the one already held changes nothing. A UV mode outside
    // 0-2, a blend mode outside 0-6 or an alpha compare outside 0-7 is ignored with a warning.
    void SetTexture(mddiTexture* texture);
    void SetUVMode(int mode);
    void SetFilterMode(int mode);
    void SetShadeMode(int mode);
    void EnableLighting(int on);
    void SetBlendMode(int mode);
    void EnableAlphaTest(int on);
    void SetAlphaCompare(int compare);
    void SetShininess(float shininess);
    void SetAmbient(mddiColour colour);
    void SetDiffuse(mddiColour colour);
    void SetEmissive(mddiColour colour);
    void SetSpecular(mddiColour colour);

    // Builds and sends the state of the pass (the number is not used).
    void SetDevPass(unsigned int pass);
    // Recomputes the derived state when it is marked.
    void Rebuild();

    bool IsDirty() const { return m_Dirty; }
    gcTexture* GetTexture() const { return m_Texture; }
    int GetUVMode() const { return m_UVMode; }
    int GetBlendMode() const { return m_BlendMode; }
    int GetAlphaCompare() const { return m_AlphaCompare; }
    bool IsSpecularOn() const { return m_SpecularOn; }

private:
    gcContext* m_Context;
    bool m_Dirty = true;
    gcTexture* m_Texture = nullptr;
    int32_t m_ShadeMode = 1;
    int32_t m_UVMode = 1;
    int32_t m_FilterMode = 1;
    [[maybe_unused]] int32_t m_Spare = 0;
    mddiColour m_Ambient = 0xFFFFFFFFu;
    mddiColour m_Diffuse = 0xFFFFFFFFu;
    mddiColour m_Emissive = 0xFF000000u;
    mddiColour m_Specular = 0xFF000000u;
    float m_Shininess = 0.0f;
    bool m_Lighting = false;
    bool m_SpecularOn = false;
    bool m_AlphaTest = false;
    int32_t m_BlendMode = 0;
    int32_t m_AlphaCompare = 4;
    gcTEVState m_BaseStage{};
    gcTEVState m_SpecularStage{};
    gcRasterizerState m_Channel0{};
    gcRasterizerState m_Channel1{};
    gcRasterizerState m_Alpha{};
};
