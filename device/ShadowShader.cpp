// The shadow and error shaders.
#include "ShadowShader.h"

#include "gcContext.h"
#include "gcMaterialShader.h"
#include "gcTexture.h"

namespace {

using B = mddiBaseShader;
namespace P = gcShaderParameter;

// Each table ends with a zero id. The setters are ShadowShader members cast to base-class member
// pointers, which is valid only when they are called on an object that really is a ShadowShader.
const B::TextureParameter gTextureTable[] = {
    {P::SHTX, static_cast<void (B::*)(mddiTexture*)>(&ShadowShader::SetShadowTexture)},
    {0, nullptr},
};
// Only the end marker: the shader has no parameters of this kind.
const B::IntParameter gIntTable[] = {{0, nullptr}};
const B::FloatParameter gFloatTable[] = {{0, nullptr}};
const B::ColourParameter gColourTable[] = {
    {P::SHCL, static_cast<void (B::*)(mddiColour)>(&ShadowShader::SetShadowColour)},
    {0, nullptr},
};
const B::VectorParameter gVectorTable[] = {{0, nullptr}};
const B::MatrixParameter gMatrixTable[] = {{0, nullptr}};

}  // namespace

void ShadowShader::Install() {
    InstallShader("shadow", Allocate, nullptr);
}

mddiBaseShader* ShadowShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    // The cast gives null for a context of another class; the constructor merely stores the
    // result.
    return new ShadowShader(dynamic_cast<gcContext*>(context));
}

ShadowShader::~ShadowShader() {
    if (m_Texture) m_Texture->Release();
}

const B::TextureParameter* ShadowShader::GetTextureTable() {
    return gTextureTable;
}
const B::IntParameter* ShadowShader::GetIntTable() {
    return gIntTable;
}
const B::FloatParameter* ShadowShader::GetFloatTable() {
    return gFloatTable;
}
const B::ColourParameter* ShadowShader::GetColourTable() {
    return gColourTable;
}
const B::VectorParameter* ShadowShader::GetVectorTable() {
    return gVectorTable;
}
const B::MatrixParameter* ShadowShader::GetMatrixTable() {
    return gMatrixTable;
}

void ShadowShader::SetShadowTexture(mddiTexture* texture) {
    // Without this check, setting the same texture again would release it before taking the new
    // reference, which could destroy it if this was the last one.
    if (texture == m_Texture) return;
    if (m_Texture) m_Texture->Release();
    m_Texture = dynamic_cast<gcTexture*>(texture);
    if (m_Texture) m_Texture->AddRef();
}

void ShadowShader::SetDevPass() {
    hostGxSetNumTevStages(1);
    if (!m_Texture) {
        // Both comparisons fail and are joined by AND, so no fragment passes.
        hostGxSetAlphaCompare(HOST_GX_NEVER, 0, HOST_GX_AOP_AND, HOST_GX_NEVER, 0);
        hostGxSetZCompLoc(false);
        return;
    }
    m_Texture->LoadTexture(HOST_GX_TEXMAP0);
    hostGxSetTevSwapMode(HOST_GX_TEVSTAGE0, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
    hostGxSetTevOrder(HOST_GX_TEVSTAGE0, HOST_GX_TEXCOORD0, HOST_GX_TEXMAP0, HOST_GX_COLOR_NULL);
    hostGxSetTevColorOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
    // Only the last input is not zero, so the stage's colour is register 0 as it stands and the
    // texture's colour plays no part.
    hostGxSetTevColorIn(HOST_GX_TEVSTAGE0, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_C0);
    hostGxSetTevAlphaOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_COMP_A8_GT, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
    // The compare operation yields the third input where the first exceeds the second, plus the
    // fourth. With the default colour 0x7F000000, a texel alpha of 1 gives 127 and a texel alpha
    // of 0 gives 0.
    hostGxSetTevAlphaIn(HOST_GX_TEVSTAGE0, HOST_GX_CA_TEXA, HOST_GX_CA_ZERO, HOST_GX_CA_A0, HOST_GX_CA_ZERO);
    // An alpha of 0 keeps the frame buffer's colour, so blending rather than the alpha test masks
    // the shadow's outside.
    hostGxSetBlendMode(HOST_GX_BM_BLEND, HOST_GX_BL_SRCALPHA, HOST_GX_BL_INVSRCALPHA, HOST_GX_LO_COPY);
    hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_OR, HOST_GX_ALWAYS, 0);
    const uint32_t c = m_Colour;
    // Register 0 feeds the C0 and A0 inputs above. The packed 0xAARRGGBB is reordered to red,
    // green, blue, alpha: 0x7F000000 becomes 0, 0, 0, 127.
    hostGxSetTevColor(HOST_GX_TEVREG0,
                      HostGxColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                  static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)});
    hostGxSetNumTexGens(1);
    hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEXCOORD0, HOST_GX_IDENTITY, false,
                          HOST_GX_PTIDENTITY);
}

void gcErrorShader::Install() {
    InstallShader("error", Allocate, nullptr);
}

mddiBaseShader* gcErrorShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcErrorShader(dynamic_cast<gcContext*>(context));
}

void gcErrorShader::SetDevPass() {
    // The first stage has no stage before it, so the previous result it reads is the value loaded
    // here.
    hostGxSetTevColor(HOST_GX_TEVPREV, HostGxColor{255, 128, 255, 0});
    hostGxSetNumTevStages(1);
    hostGxSetTevColorIn(HOST_GX_TEVSTAGE0, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO,
                        HOST_GX_CC_CPREV);
    // All four inputs are zero, so the output alpha is 0 whatever the register holds.
    hostGxSetTevAlphaIn(HOST_GX_TEVSTAGE0, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO,
                        HOST_GX_CA_ZERO);
    hostGxSetTevColorOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
    hostGxSetTevAlphaOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
}
