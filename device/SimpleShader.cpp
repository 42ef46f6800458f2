// The simple shader: the derived TEV and channel state, and its one pass.
#include "SimpleShader.h"

#include "gcContext.h"
#include "gcTexture.h"

namespace {

namespace C = gcMaterialCombiners;
namespace E = gcMaterialEntries;

// (colour, alpha) pairs: 0 untextured, 1 textured, 2 and 3 specular.
constexpr const gcTEVCombiner* TEVSet[4][2] = {
    {&C::UntexturedColour, &C::UntexturedAlpha},
    {&C::TexturedColour, &C::TexturedAlpha},
    {&C::SpecularColour, &C::SpecularAlpha},
    {&C::SpecularColour, &C::SpecularAlpha},
};

// The four tables are the shared material entries joined with an empty array, so this shader adds
// no parameters of its own.
constexpr auto gTextureTable = gcMaterialShader::Table(E::kTexture, std::array<E::B::TextureParameter, 0>{});
constexpr auto gIntTable = gcMaterialShader::Table(E::kInt, std::array<E::B::IntParameter, 0>{});
constexpr auto gFloatTable = gcMaterialShader::Table(E::kFloat, std::array<E::B::FloatParameter, 0>{});
constexpr auto gColourTable = gcMaterialShader::Table(E::kColour, std::array<E::B::ColourParameter, 0>{});

}  // namespace

void SimpleShader::Install() {
    InstallShader("simple", Allocate, nullptr);
}

mddiBaseShader* SimpleShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new SimpleShader(dynamic_cast<gcContext*>(context));
}

const mddiBaseShader::TextureParameter* SimpleShader::GetTextureTable() {
    return gTextureTable.data();
}
const mddiBaseShader::IntParameter* SimpleShader::GetIntTable() {
    return gIntTable.data();
}
const mddiBaseShader::FloatParameter* SimpleShader::GetFloatTable() {
    return gFloatTable.data();
}
const mddiBaseShader::ColourParameter* SimpleShader::GetColourTable() {
    return gColourTable.data();
}

void SimpleShader::Rebuild() {
    // The derived state is worked out again only after something has marked it dirty. The choice
    // below depends on m_Texture, so a change between having and not having a texture has to set
    // the flag.
    if (!m_Dirty) return;
    m_BaseStage.combiners = TEVSet[m_Texture ? 1 : 0];
    // Rows 2 and 3 hold the same pair, so a texture changes the base stage but not the specular
    // one.
    m_SpecularStage.combiners = TEVSet[m_Texture ? 3 : 2];
    RebuildShared(false);
    m_Dirty = false;
}

void SimpleShader::SetDevPass(unsigned int) {
    // This has to come first: the stage and channel states sent below are the ones it derives.
    Rebuild();
    // The context's light objects are shared by its shaders and hold colours already multiplied by
    // a material, so each pass loads them again with its own. The context is null when Allocate
    // was given one of another class.
    if (m_Context) m_Context->PreMultiplyLights(m_Diffuse, m_Specular, m_Shininess);
    // The counts must agree with the stages sent at the end: two channels and two stages with
    // specular, one of each without.
    if (m_SpecularOn) {
        hostGxSetNumChans(2);
        hostGxSetNumTevStages(2);
        hostGxSetTevSwapMode(HOST_GX_TEVSTAGE0, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
        hostGxSetTevSwapMode(HOST_GX_TEVSTAGE1, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
    } else {
        hostGxSetNumChans(1);
        hostGxSetNumTevStages(1);
        hostGxSetTevSwapMode(HOST_GX_TEVSTAGE0, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
    }
    if (m_Texture) {
        hostGxSetNumTexGens(1);
        hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEXCOORD0, HOST_GX_IDENTITY,
                              false, HOST_GX_PTIDENTITY);
        m_Texture->LoadTexture(HOST_GX_TEXMAP0);
    } else {
        hostGxSetNumTexGens(0);
    }
    PrepareShared();
    // Both stages select constant 0, even when only the first one is sent.
    for (gcTEVState* s : {&m_BaseStage, &m_SpecularStage}) {
        s->kColorSel = HOST_GX_TEV_KCSEL_K0;
        s->kAlphaSel = HOST_GX_TEV_KASEL_K0_A;
    }
    m_Channel0.SetRasterizer(HOST_GX_COLOR0);
    m_Channel1.SetRasterizer(HOST_GX_COLOR1);
    m_Alpha.SetRasterizer(HOST_GX_ALPHA0);
    m_BaseStage.SetTEV(HOST_GX_TEVSTAGE0);
    if (m_SpecularOn) {
        m_SpecularStage.SetTEV(HOST_GX_TEVSTAGE1);
        // The same alpha state serves both alpha channels, so the second one needs no state of its
        // own.
        m_Alpha.SetRasterizer(HOST_GX_ALPHA1);
    }
}
