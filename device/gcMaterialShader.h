// What the console's six material shaders ("simple" and the five two-texture ones) share: the
// material parameters with their codes, defaults and named setters, the base and second
// texture held by reference, the dirty flag behind which the derived state is rebuilt, and the
// pieces of a pass that are the same in all six (colour channels, alpha test, blend mode,
// ambient register, light masks).
#pragma once
#include <array>
#include <cstddef>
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
// One shader's own codes each.
constexpr unsigned int LMAP = mddiParameterId("LMAP");
constexpr unsigned int BUMP = mddiParameterId("BUMP");
constexpr unsigned int REFL = mddiParameterId("REFL");
constexpr unsigned int TTEX = mddiParameterId("TTEX");
constexpr unsigned int ENVB = mddiParameterId("ENVB");
constexpr unsigned int TBLM = mddiParameterId("TBLM");
constexpr unsigned int SHTX = mddiParameterId("SHTX");
constexpr unsigned int SHCL = mddiParameterId("SHCL");
}  // namespace gcShaderParameter

// The combinations every material shader starts from (scale 1, clamped): the rasterised colour
// and alpha; texture times rasterised; previous plus the rasterised specular colour.
namespace gcMaterialCombiners {
extern const gcTEVCombiner UntexturedColour, UntexturedAlpha, TexturedColour, TexturedAlpha;
extern const gcTEVCombiner SpecularColour, SpecularAlpha;
// The untextured and textured (colour, alpha) pairs.
extern const gcTEVCombiner* const Untextured[2];
extern const gcTEVCombiner* const Textured[2];
}  // namespace gcMaterialCombiners

class gcMaterialShader : public mddiBaseShader {
public:
    // Releases the textures.
    ~gcMaterialShader() override;

    int GetPasses() override { return 1; }
    void SetPass(int pass) override { SetDevPass(static_cast<unsigned int>(pass)); }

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
    virtual void SetDevPass(unsigned int pass) = 0;
    // Recomputes the derived state when it is marked.
    virtual void Rebuild() = 0;

    bool IsDirty() const { return m_Dirty; }
    gcTexture* GetTexture() const { return m_Texture; }
    // The second texture (lightmap, bump map, environment, reflection or top texture).
    gcTexture* GetSecondTexture() const { return m_Second; }
    int GetUVMode() const { return m_UVMode; }
    int GetBlendMode() const { return m_BlendMode; }
    int GetAlphaCompare() const { return m_AlphaCompare; }
    bool IsSpecularOn() const { return m_SpecularOn; }

    // A class's table: the shared entries of a kind in their order, then the class's own, then
    // the terminating entry.
    template <class V, size_t N, size_t M>
    static constexpr std::array<Parameter<V>, N + M + 1> Table(const std::array<Parameter<V>, N>& shared,
                                                               const std::array<Parameter<V>, M>& own) {
        std::array<Parameter<V>, N + M + 1> t{};
        for (size_t i = 0; i < N; ++i) t[i] = shared[i];
        for (size_t i = 0; i < M; ++i) t[N + i] = own[i];
        t[N + M] = Parameter<V>{0, nullptr};
        return t;
    }

protected:
    explicit gcMaterialShader(gcContext* context);

    // Holds `texture` in `slot` (a console texture only; the one already held changes nothing),
    // marking the derived state.
    void HoldTexture(gcTexture** slot, mddiTexture* texture);
    // Rebuild's shared steps: specular-on; the base stage on colour 0 reading coordinate 0 and
    // map 0 with a texture (whose wrap follows the UV mode), the specular stage on colour 1 when
    // specular-on, neither reading a texture; the channels' sources and material colours, lit
    // with a material of (255, 255, 255, diffuse alpha), or fully opaque when `opaque`.
    void RebuildShared(bool opaque);
    // The pass's shared steps: the alpha test with its depth-compare location and the blend
    // mode sent; the ambient registers, the channels' lighting and light masks computed.
    void PrepareShared();
    // The second texture's wrap follows the UV mode.
    void WrapSecond();

    gcContext* m_Context;
    bool m_Dirty = true;
    gcTexture* m_Texture = nullptr;
    gcTexture* m_Second = nullptr;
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

// The shared entries of each kind, in the simple shader's order.
namespace gcMaterialEntries {
using B = mddiBaseShader;
using M = gcMaterialShader;
namespace P = gcShaderParameter;
inline constexpr std::array<B::TextureParameter, 1> kTexture = {{
    {P::TEX, static_cast<void (B::*)(mddiTexture*)>(&M::SetTexture)},
}};
inline constexpr std::array<B::IntParameter, 7> kInt = {{
    {P::UVMD, static_cast<void (B::*)(int)>(&M::SetUVMode)},
    {P::FIMD, static_cast<void (B::*)(int)>(&M::SetFilterMode)},
    {P::SHMD, static_cast<void (B::*)(int)>(&M::SetShadeMode)},
    {P::LIT, static_cast<void (B::*)(int)>(&M::EnableLighting)},
    {P::BLMD, static_cast<void (B::*)(int)>(&M::SetBlendMode)},
    {P::ATST, static_cast<void (B::*)(int)>(&M::EnableAlphaTest)},
    {P::ACMP, static_cast<void (B::*)(int)>(&M::SetAlphaCompare)},
}};
inline constexpr std::array<B::FloatParameter, 1> kFloat = {{
    {P::SHIN, static_cast<void (B::*)(float)>(&M::SetShininess)},
}};
inline constexpr std::array<B::ColourParameter, 4> kColour = {{
    {P::AMBI, static_cast<void (B::*)(mddiColour)>(&M::SetAmbient)},
    {P::DIFF, static_cast<void (B::*)(mddiColour)>(&M::SetDiffuse)},
    {P::EMIS, static_cast<void (B::*)(mddiColour)>(&M::SetEmissive)},
    {P::SPEC, static_cast<void (B::*)(mddiColour)>(&M::SetSpecular)},
}};
}  // namespace gcMaterialEntries
