// The material shaders' shared parameters and pass steps.
#include "gcMaterialShader.h"

#include <algorithm>

#include "gcContext.h"
#include "gcTexture.h"
#include "tDebug.h"

namespace gcMaterialCombiners {
// A combiner yields d + (1 - c) * a + c * b for its inputs in the order a, b, c, d. With a, b and
// c zero, the rasterised value in d passes through unchanged.
const gcTEVCombiner UntexturedColour = {{HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC},
                                        HOST_GX_TEV_ADD,
                                        HOST_GX_CS_SCALE_1,
                                        true};
const gcTEVCombiner UntexturedAlpha = {{HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA},
                                       HOST_GX_TEV_ADD,
                                       HOST_GX_CS_SCALE_1,
                                       true};
// With a and d zero the formula leaves c * b, so a texel of 0.5 under a rasterised 0.5 gives 0.25.
const gcTEVCombiner TexturedColour = {{HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_RASC, HOST_GX_CC_ZERO},
                                      HOST_GX_TEV_ADD,
                                      HOST_GX_CS_SCALE_1,
                                      true};
const gcTEVCombiner TexturedAlpha = {{HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_RASA, HOST_GX_CA_ZERO},
                                     HOST_GX_TEV_ADD,
                                     HOST_GX_CS_SCALE_1,
                                     true};
// With b and c zero the sum is a + d, so this stage must follow the base stage whose result it
// reads as the previous colour. Its alpha partner passes the previous alpha on untouched.
const gcTEVCombiner SpecularColour = {{HOST_GX_CC_RASC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV},
                                      HOST_GX_TEV_ADD,
                                      HOST_GX_CS_SCALE_1,
                                      true};
const gcTEVCombiner SpecularAlpha = {{HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV},
                                     HOST_GX_TEV_ADD,
                                     HOST_GX_CS_SCALE_1,
                                     true};
const gcTEVCombiner* const Untextured[2] = {&UntexturedColour, &UntexturedAlpha};
const gcTEVCombiner* const Textured[2] = {&TexturedColour, &TexturedAlpha};
}  // namespace gcMaterialCombiners

namespace {

// Splits a 0xAARRGGBB word into red, green, blue and alpha: 0x80FF4020 becomes {255, 64, 32, 128}.
HostGxColor Hardware(mddiColour colour) {
    const uint32_t c = colour;
    return HostGxColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                       static_cast<uint8_t>(c >> 24)};
}

}  // namespace

gcMaterialShader::gcMaterialShader(gcContext* context) : m_Context(context) {
    // These three values are set once here. RebuildShared and PrepareShared change the material,
    // sources and ambient of m_Alpha but leave its lighting, attenuation and light mask alone.
    m_Alpha.lighting = false;
    m_Alpha.attenuation = HOST_GX_AF_NONE;
    m_Alpha.lightMask = 0;
}

gcMaterialShader::~gcMaterialShader() {
    // Gives back the references that HoldTexture took for the two slots.
    if (m_Texture) m_Texture->Release();
    if (m_Second) m_Second->Release();
}

// Swaps the reference held in a slot. A null texture empties the slot, while a non-null one of
// another class leaves the slot and the dirty flag as they were.
void gcMaterialShader::HoldTexture(gcTexture** slot, mddiTexture* texture) {
    gcTexture* console = dynamic_cast<gcTexture*>(texture);
    if (texture && !console) return;
    // This test must come before the Release below: if the slot held the last reference to the
    // same texture, releasing it first could destroy the object about to be kept.
    if (console == *slot) return;
    m_Dirty = true;
    if (*slot) (*slot)->Release();
    *slot = console;
    if (*slot) (*slot)->AddRef();
}

void gcMaterialShader::SetTexture(mddiTexture* texture) {
    HoldTexture(&m_Texture, texture);
}

namespace {
// A value that indexes a table of `rows`; outside it a warning names the shader and parameter.
bool InTable(const char* type, int value, int rows, const char* what) {
    // The upper bound is exclusive, so 3 rows accept 0, 1 and 2.
    if (value >= 0 && value < rows) return true;
    tDebug::Log(tDebug::DEBUG_WARNING)
        << type << " shader: " << what << " out of range, kept as it was" << LOG_END;
    return false;
}
}  // namespace

void gcMaterialShader::SetUVMode(int mode) {
    // The mode later indexes gcUVWrapMode in RebuildShared and WrapSecond without another test, so
    // the range is enforced here.
    if (!InTable(GetType(), mode, 3, "UV mode")) return;
    m_UVMode = mode;
    m_Dirty = true;
}
void gcMaterialShader::SetFilterMode(int mode) {
    m_FilterMode = mode;
    m_Dirty = true;
}
void gcMaterialShader::SetShadeMode(int mode) {
    m_ShadeMode = mode;
    m_Dirty = true;
}
void gcMaterialShader::EnableLighting(int on) {
    m_Lighting = on != 0;
    m_Dirty = true;
}
void gcMaterialShader::SetBlendMode(int mode) {
    // Guards the row lookup in gcBlendModeTable that PrepareShared makes.
    if (!InTable(GetType(), mode, 7, "blend mode")) return;
    m_BlendMode = mode;
    m_Dirty = true;
}
void gcMaterialShader::EnableAlphaTest(int on) {
    m_AlphaTest = on != 0;
    m_Dirty = true;
}
void gcMaterialShader::SetAlphaCompare(int compare) {
    // Guards the lookup in gcAlphaCompTable that PrepareShared makes while the alpha test is on.
    if (!InTable(GetType(), compare, 8, "alpha compare")) return;
    m_AlphaCompare = compare;
    m_Dirty = true;
}
void gcMaterialShader::SetShininess(float shininess) {
    m_Shininess = shininess;
    m_Dirty = true;
}
void gcMaterialShader::SetAmbient(mddiColour colour) {
    m_Ambient = colour;
    m_Dirty = true;
}
void gcMaterialShader::SetDiffuse(mddiColour colour) {
    m_Diffuse = colour;
    m_Dirty = true;
}
void gcMaterialShader::SetEmissive(mddiColour colour) {
    m_Emissive = colour;
    m_Dirty = true;
}
void gcMaterialShader::SetSpecular(mddiColour colour) {
    m_Specular = colour;
    m_Dirty = true;
}

void gcMaterialShader::WrapSecond() {
    if (m_Second) m_Second->SetWrapMode(gcUVWrapMode[m_UVMode]);
}

void gcMaterialShader::RebuildShared(bool opaque) {
    // The mask drops alpha, so the default specular 0xFF000000 counts as black and keeps the
    // specular stage off. PrepareShared reads this flag, so a rebuild has to come before it after
    // a change.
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
    // These register sources hold for the lit case; the unlit branch below switches channel 1 to
    // vertex sources along with the others.
    m_Channel1.ambSource = HOST_GX_SRC_REG;
    m_Channel1.matSource = HOST_GX_SRC_REG;
    if (m_Lighting) {
        // A diffuse of 0x80FF0000 gives a material alpha of 128, or 255 when `opaque` is set. The
        // diffuse red, green and blue are not used in this branch.
        const HostGxColor white{255, 255, 255, opaque ? uint8_t{255} : static_cast<uint8_t>(m_Diffuse >> 24)};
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
        // With vertex sources the hardware takes the vertex colour, not the diffuse written to the
        // material register.
        for (gcRasterizerState* r : {&m_Channel0, &m_Channel1, &m_Alpha}) {
            r->material = diffuse;
            r->ambSource = HOST_GX_SRC_VTX;
            r->matSource = HOST_GX_SRC_VTX;
        }
    }
}

void gcMaterialShader::PrepareShared() {
    if (m_AlphaTest) {
        const float ref = m_Context ? m_Context->GetAlphaRef() * 255.0f : 0.0f;
        // Clamping comes before the cast because converting a float outside the byte's range is
        // undefined. A reference of 0.5 becomes 127.5 and is cut to 127; a NaN fails the first
        // comparison and gives 0.
        const auto reference = static_cast<uint8_t>(ref > 0.0f ? (ref < 255.0f ? ref : 255.0f) : 0.0f);
        // The second comparison never passes, so joining it by OR leaves the first one to decide.
        hostGxSetAlphaCompare(gcAlphaCompTable[m_AlphaCompare], reference, HOST_GX_AOP_OR, HOST_GX_NEVER, 0);
        // Depth is compared after texturing here, since a pixel that the alpha test drops must not
        // leave its depth behind.
        hostGxSetZCompLoc(false);
    } else {
        hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_OR, HOST_GX_ALWAYS, 0);
        hostGxSetZCompLoc(true);
    }
    // SetBlendMode keeps the row within the table; its four values go to the call in order.
    const uint32_t* blend = gcBlendModeTable[m_BlendMode];
    hostGxSetBlendMode(blend[0], blend[1], blend[2], blend[3]);

    // Ambient register: emissive plus ambient reflectance times the context's ambient light.
    const uint32_t a = m_Ambient, l = m_Context ? static_cast<uint32_t>(m_Context->GetAmbientLight()) : 0u;
    const uint32_t e = m_Emissive;
    auto ambient = [&](int shift) {
        // Dividing by 256 makes full reflectance under full light 255 * 255 / 256 = 254. Adding an
        // emissive 32 gives 286, which the next line limits to 255 instead of letting it wrap.
        const uint32_t v = ((e >> shift) & 0xFFu) + (((a >> shift) & 0xFFu) * ((l >> shift) & 0xFFu)) / 256u;
        return static_cast<uint8_t>(std::min(255u, v));
    };
    const HostGxColor register0{ambient(16), ambient(8), ambient(0), ambient(24)};
    m_Channel0.ambient = register0;
    m_Alpha.ambient = register0;
    // Channel 1 gets no ambient, because the specular stage adds its result to the base stage and
    // ambient light would count twice.
    m_Channel1.ambient = HostGxColor{0, 0, 0, 0};

    m_Channel0.lighting = m_Lighting;
    m_Channel1.lighting = m_SpecularOn;
    // Unlit, the masks keep their last values, with channel 0's lighting flag already off.
    if (m_Lighting && m_Context) {
        uint32_t mask = 0;
        // At most the first four lights take part, because channel 1 uses the next four bits for
        // them. Lights 0 and 2 give a mask of 5 for channel 0 and 0x50 for channel 1.
        for (int i = 0; i < m_Context->GetMaxLights() && i < 4; ++i)
            if (m_Context->IsLightEnabled(i)) mask |= 1u << i;
        m_Channel0.lightMask = mask;
        m_Channel1.lightMask = m_SpecularOn ? mask << 4 : 0;
    }
}
