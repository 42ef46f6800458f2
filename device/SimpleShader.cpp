// The simple shader: parameters, the derived TEV and channel state, and its one pass.
#include "SimpleShader.h"

#include <algorithm>

#include "gcContext.h"
#include "gcTexture.h"
#include "tDebug.h"

namespace {

constexpr gcTEVCombiner UntexturedColourBlendTable = {
    {HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};
constexpr gcTEVCombiner UntexturedAlphaBlendTable = {
    {HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};
constexpr gcTEVCombiner TexturedColourBlendTable = {
    {HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_RASC, HOST_GX_CC_ZERO},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};
constexpr gcTEVCombiner TexturedAlphaBlendTable = {
    {HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_RASA, HOST_GX_CA_ZERO},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};
constexpr gcTEVCombiner SpecularColourBlendTable = {
    {HOST_GX_CC_RASC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};
constexpr gcTEVCombiner SpecularAlphaBlendTable = {
    {HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV},
    HOST_GX_TEV_ADD,
    HOST_GX_CS_SCALE_1,
    true};

// (colour, alpha) pairs: 0 untextured, 1 textured, 2 and 3 specular.
constexpr const gcTEVCombiner* TEVSet[4][2] = {
    {&UntexturedColourBlendTable, &UntexturedAlphaBlendTable},
    {&TexturedColourBlendTable, &TexturedAlphaBlendTable},
    {&SpecularColourBlendTable, &SpecularAlphaBlendTable},
    {&SpecularColourBlendTable, &SpecularAlphaBlendTable},
};

HostGxColor Hardware(mddiColour colour) {
    const uint32_t c = colour;
    return HostGxColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                       static_cast<uint8_t>(c >> 24)};
}

using S = SimpleShader;
using B = mddiBaseShader;
const B::TextureParameter gTextureTable[] = {
    {gcShaderParameter::TEX, static_cast<void (B::*)(mddiTexture*)>(&S::SetTexture)},
    {0, nullptr},
};
const B::IntParameter gIntTable[] = {
    {gcShaderParameter::UVMD, static_cast<void (B::*)(int)>(&S::SetUVMode)},
    {gcShaderParameter::FIMD, static_cast<void (B::*)(int)>(&S::SetFilterMode)},
    {gcShaderParameter::SHMD, static_cast<void (B::*)(int)>(&S::SetShadeMode)},
    {gcShaderParameter::LIT, static_cast<void (B::*)(int)>(&S::EnableLighting)},
    {gcShaderParameter::BLMD, static_cast<void (B::*)(int)>(&S::SetBlendMode)},
    {gcShaderParameter::ATST, static_cast<void (B::*)(int)>(&S::EnableAlphaTest)},
    {gcShaderParameter::ACMP, static_cast<void (B::*)(int)>(&S::SetAlphaCompare)},
    {0, nullptr},
};
const B::FloatParameter gFloatTable[] = {
    {gcShaderParameter::SHIN, static_cast<void (B::*)(float)>(&S::SetShininess)},
    {0, nullptr},
};
const B::ColourParameter gColourTable[] = {
    {gcShaderParameter::AMBI, static_cast<void (B::*)(mddiColour)>(&S::SetAmbient)},
    {gcShaderParameter::DIFF, static_cast<void (B::*)(mddiColour)>(&S::SetDiffuse)},
    {gcShaderParameter::EMIS, static_cast<void (B::*)(mddiColour)>(&S::SetEmissive)},
    {gcShaderParameter::SPEC, static_cast<void (B::*)(mddiColour)>(&S::SetSpecular)},
    {0, nullptr},
};

// A value that indexes a table of `rows`; outside it a warning names the parameter.
bool InTable(int value, int rows, const char* what) {
    if (value >= 0 && value < rows) return true;
    tDebug::Log(tDebug::DEBUG_WARNING)
        << "simple shader: " << what << " out of range, kept as it was" << LOG_END;
    return false;
}

}  // namespace

void SimpleShader::Install() {
    InstallShader("simple", Allocate, nullptr);
}

mddiBaseShader* SimpleShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new SimpleShader(dynamic_cast<gcContext*>(context));
}

SimpleShader::SimpleShader(gcContext* context) : m_Context(context) {
    m_Alpha.lighting = false;
    m_Alpha.attenuation = HOST_GX_AF_NONE;
    m_Alpha.lightMask = 0;
}

SimpleShader::~SimpleShader() {
    if (m_Texture) m_Texture->Release();
}

const mddiBaseShader::TextureParameter* SimpleShader::GetTextureTable() {
    return gTextureTable;
}
const mddiBaseShader::IntParameter* SimpleShader::GetIntTable() {
    return gIntTable;
}
const mddiBaseShader::FloatParameter* SimpleShader::GetFloatTable() {
    return gFloatTable;
}
const mddiBaseShader::ColourParameter* SimpleShader::GetColourTable() {
    return gColourTable;
}

void SimpleShader::SetTexture(mddiTexture* texture) {
    gcTexture* console = dynamic_cast<gcTexture*>(texture);
    if (texture && !console) return;
    if (console == m_Texture) return;
    m_Dirty = true;
    if (m_Texture) m_Texture->Release();
    m_Texture = console;
    if (m_Texture) m_Texture->AddRef();
}

void SimpleShader::SetUVMode(int mode) {
    if (!InTable(mode, 3, "UV mode")) return;
    m_UVMode = mode;
    m_Dirty = true;
}
void SimpleShader::SetFilterMode(int mode) {
    m_FilterMode = mode;
    m_Dirty = true;
}
void SimpleShader::SetShadeMode(int mode) {
    m_ShadeMode = mode;
    m_Dirty = true;
}
void SimpleShader::EnableLighting(int on) {
    m_Lighting = on != 0;
    m_Dirty = true;
}
void SimpleShader::SetBlendMode(int mode) {
    if (!InTable(mode, 7, "blend mode")) return;
    m_BlendMode = mode;
    m_Dirty = true;
}
void SimpleShader::EnableAlphaTest(int on) {
    m_AlphaTest = on != 0;
    m_Dirty = true;
}
void SimpleShader::SetAlphaCompare(int compare) {
    if (!InTable(compare, 8, "alpha compare")) return;
    m_AlphaCompare = compare;
    m_Dirty = true;
}
void SimpleShader::SetShininess(float shininess) {
    m_Shininess = shininess;
    m_Dirty = true;
}
void SimpleShader::SetAmbient(mddiColour colour) {
    m_Ambient = colour;
    m_Dirty = true;
}
void SimpleShader::SetDiffuse(mddiColour colour) {
    m_Diffuse = colour;
    m_Dirty = true;
}
void SimpleShader::SetEmissive(mddiColour colour) {
    m_Emissive = colour;
    m_Dirty = true;
}
void SimpleShader::SetSpecular(mddiColour colour) {
    m_Specular = colour;
    m_Dirty = true;
}

void SimpleShader::Rebuild() {
    if (!m_Dirty) return;
    m_BaseStage.combiners = TEVSet[m_Texture ? 1 : 0];
    m_SpecularStage.combiners = TEVSet[m_Texture ? 3 : 2];
    m_SpecularOn = m_Lighting && (m_Specular & 0x00FFFFFFu) != 0;
    m_BaseStage.channel = HOST_GX_COLOR0A0;
    m_SpecularStage.channel = m_SpecularOn ? HOST_GX_COLOR1A1 : HOST_GX_COLOR_NULL;
    m_SpecularStage.texCoord = HOST_GX_TEXCOORD_NULL;
    m_SpecularStage.texMap = HOST_GX_TEXMAP_NULL;
    if (m_Texture) {
        m_BaseStage.texCoord = HOST_GX_TEXCOORD0;
        m_BaseStage.texMap = HOST_GX_TEXMAP0;
        m_Texture->SetWrapMode(gcUVWrapMode[m_UVMode]);
    } else {
        m_BaseStage.texCoord = HOST_GX_TEXCOORD_NULL;
        m_BaseStage.texMap = HOST_GX_TEXMAP_NULL;
    }
    m_Channel1.ambSource = HOST_GX_SRC_REG;
    m_Channel1.matSource = HOST_GX_SRC_REG;
    if (m_Lighting) {
        const HostGxColor white{255, 255, 255, static_cast<uint8_t>(m_Diffuse >> 24)};
        m_Channel0.material = white;
        m_Channel0.matSource = HOST_GX_SRC_REG;
        m_Channel0.ambSource = HOST_GX_SRC_REG;
        m_Channel0.attenuation = HOST_GX_AF_SPOT;
        m_Channel1.material = white;
        m_Channel1.attenuation = m_SpecularOn ? HOST_GX_AF_SPEC : HOST_GX_AF_NONE;
        m_Alpha.material = white;
        m_Alpha.ambSource = HOST_GX_SRC_REG;
        m_Alpha.matSource = HOST_GX_SRC_REG;
    } else {
        const HostGxColor diffuse = Hardware(m_Diffuse);
        for (gcRasterizerState* r : {&m_Channel0, &m_Channel1, &m_Alpha}) {
            r->material = diffuse;
            r->ambSource = HOST_GX_SRC_VTX;
            r->matSource = HOST_GX_SRC_VTX;
        }
    }
    m_Dirty = false;
}

void SimpleShader::SetDevPass(unsigned int) {
    Rebuild();
    if (m_Context) m_Context->PreMultiplyLights(m_Diffuse, m_Specular, m_Shininess);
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
    if (m_AlphaTest) {
        const float ref = m_Context ? m_Context->GetAlphaRef() * 255.0f : 0.0f;
        const auto reference = static_cast<uint8_t>(ref > 0.0f ? (ref < 255.0f ? ref : 255.0f) : 0.0f);
        hostGxSetAlphaCompare(gcAlphaCompTable[m_AlphaCompare], reference, HOST_GX_AOP_OR, HOST_GX_NEVER, 0);
        hostGxSetZCompLoc(false);
    } else {
        hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_OR, HOST_GX_ALWAYS, 0);
        hostGxSetZCompLoc(true);
    }
    const uint32_t* blend = gcBlendModeTable[m_BlendMode];
    hostGxSetBlendMode(blend[0], blend[1], blend[2], blend[3]);

    // Ambient register: emissive plus ambient reflectance times the context's ambient light.
    const uint32_t a = m_Ambient, l = m_Context ? static_cast<uint32_t>(m_Context->GetAmbientLight()) : 0u;
    const uint32_t e = m_Emissive;
    auto ambient = [&](int shift) {
        const uint32_t v = ((e >> shift) & 0xFFu) + (((a >> shift) & 0xFFu) * ((l >> shift) & 0xFFu)) / 256u;
        return static_cast<uint8_t>(std::min(255u, v));
    };
    const HostGxColor register0{ambient(16), ambient(8), ambient(0), ambient(24)};
    m_Channel0.ambient = register0;
    m_Alpha.ambient = register0;
    m_Channel1.ambient = HostGxColor{0, 0, 0, 0};

    m_Channel0.lighting = m_Lighting;
    m_Channel1.lighting = m_SpecularOn;
    for (gcTEVState* s : {&m_BaseStage, &m_SpecularStage}) {
        s->kColorSel = HOST_GX_TEV_KCSEL_K0;
        s->kAlphaSel = HOST_GX_TEV_KASEL_K0_A;
    }
    if (m_Lighting && m_Context) {
        uint32_t mask = 0;
        for (int i = 0; i < m_Context->GetMaxLights() && i < 4; ++i)
            if (m_Context->IsLightEnabled(i)) mask |= 1u << i;
        m_Channel0.lightMask = mask;
        m_Channel1.lightMask = m_SpecularOn ? mask << 4 : 0;
    }

    m_Channel0.SetRasterizer(HOST_GX_COLOR0);
    m_Channel1.SetRasterizer(HOST_GX_COLOR1);
    m_Alpha.SetRasterizer(HOST_GX_ALPHA0);
    m_BaseStage.SetTEV(HOST_GX_TEVSTAGE0);
    if (m_SpecularOn) {
        m_SpecularStage.SetTEV(HOST_GX_TEVSTAGE1);
        m_Alpha.SetRasterizer(HOST_GX_ALPHA1);
    }
}
