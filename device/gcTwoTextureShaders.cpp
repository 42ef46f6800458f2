// The two-texture material shaders: their combinations, tables, rebuilds and passes.
#include "gcTwoTextureShaders.h"

#include "gcContext.h"
#include "gcTexture.h"

namespace {

namespace C = gcMaterialCombiners;
namespace E = gcMaterialEntries;
namespace P = gcShaderParameter;
using B = mddiBaseShader;

// Draws a material with up to two textures on the console's TEV in five ways that share one pass.
// The constants describe how a stage mixes the texture, the previous result and the lighting, and
// each shader's Rebuild picks pairs of them while the material is dirty. SetDevPass rebuilds,
// collects the stages that apply, sends counts, coordinates and textures, and writes the stages
// last. The shaders differ in their tables, their Rebuild and the pass hooks they override.
// Rebuild has to run before anything asks which textures are present, because it can drop one.
constexpr gcTEVCombiner Combiner(uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                 uint32_t op = HOST_GX_TEV_ADD, uint32_t scale = HOST_GX_CS_SCALE_1,
                                 bool clamp = true) {
    // A stage computes (d op ((1 - c) * a + c * b)) * scale, and clamp then limits the result to 0
    // to 1. Modulating puts the texture in b and the previous value in c, with a and d zero: 0.5
    // times 0.5 gives 0.25, or 0.5 at scale 2. Adding puts the texture in a with c zero, so it
    // reaches d whole.
    return gcTEVCombiner{{a, b, c, d}, op, scale, clamp};
}

// Texture x previous, colour and alpha (lightmap; layered modes 1, 3, 4, 6 and the rest).
constexpr gcTEVCombiner ModulateColour =
    Combiner(HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_CPREV, HOST_GX_CC_ZERO);
constexpr gcTEVCombiner ModulateAlpha =
    Combiner(HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_APREV, HOST_GX_CA_ZERO);
// The same at scale 2 (layered mode 5).
constexpr gcTEVCombiner Modulate2Colour = Combiner(HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_CPREV,
                                                   HOST_GX_CC_ZERO, HOST_GX_TEV_ADD, HOST_GX_CS_SCALE_2);
constexpr gcTEVCombiner Modulate2Alpha = Combiner(HOST_GX_CA_ZERO, HOST_GX_CA_TEXA, HOST_GX_CA_APREV,
                                                  HOST_GX_CA_ZERO, HOST_GX_TEV_ADD, HOST_GX_CS_SCALE_2);
// Texture + previous, colour and alpha (layered mode 2).
constexpr gcTEVCombiner AddColour =
    Combiner(HOST_GX_CC_TEXC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV);
constexpr gcTEVCombiner AddAlpha =
    Combiner(HOST_GX_CA_TEXA, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV);
// Previous + texture colour, previous alpha (environment).
constexpr gcTEVCombiner EnvAlpha =
    Combiner(HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV);
// Bump map: previous + height unclamped, then previous - shifted height clamped; alpha zero.
constexpr gcTEVCombiner BumpColour = Combiner(HOST_GX_CC_TEXC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO,
                                              HOST_GX_CC_CPREV, HOST_GX_TEV_ADD, HOST_GX_CS_SCALE_1, false);
// The sum before this must stay unclamped. With previous 0.8, height 0.5 and shifted height 0.4,
// 1.3 less 0.4 gives 0.9; a clamp at 1 would give 0.6. The previous colour sits in d, the one
// input that keeps values beyond 0 to 1.
constexpr gcTEVCombiner ShiftColour =
    Combiner(HOST_GX_CC_TEXC, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_CPREV, HOST_GX_TEV_SUB);
// All inputs are zero, so the alpha of earlier stages is discarded. A specular stage with
// SpecularAlphaAdd after it ends with just the rasterised alpha.
constexpr gcTEVCombiner ZeroAlpha = Combiner(HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO,
                                             HOST_GX_CA_ZERO, HOST_GX_TEV_ADD, HOST_GX_CS_SCALE_1, false);
// Specular alpha of four of the five: previous + rasterised alpha.
constexpr gcTEVCombiner SpecularAlphaAdd =
    Combiner(HOST_GX_CA_RASA, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_APREV);

// A pair holds the colour combiner at index 0 and the alpha combiner at 1. Stages keep a pointer
// to the array, not a copy, so a pair needs static lifetime.
constexpr const gcTEVCombiner* Modulate[2] = {&ModulateColour, &ModulateAlpha};
constexpr const gcTEVCombiner* Modulate2[2] = {&Modulate2Colour, &Modulate2Alpha};
constexpr const gcTEVCombiner* Add[2] = {&AddColour, &AddAlpha};
// Shares the colour sum with Add but keeps the previous alpha, so the environment map's own alpha
// has no effect over a base texture.
constexpr const gcTEVCombiner* Environment[2] = {&AddColour, &EnvAlpha};
constexpr const gcTEVCombiner* Bump[2] = {&BumpColour, &ZeroAlpha};
constexpr const gcTEVCombiner* Shift[2] = {&ShiftColour, &ZeroAlpha};
constexpr const gcTEVCombiner* Reflection[2] = {&AddColour, &ZeroAlpha};
constexpr const gcTEVCombiner* Specular[2] = {&C::SpecularColour, &C::SpecularAlpha};
constexpr const gcTEVCombiner* SpecularAdd[2] = {&C::SpecularColour, &SpecularAlphaAdd};

// An empty list of extra entries, for a shader that adds no parameter of type V to the shared
// ones.
template <class V>
using None = std::array<B::Parameter<V>, 0>;

// With the default identity matrix the source UVs pass through unchanged. Normalising is off and
// the post-transform matrix is identity.
void TexGen(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix = HOST_GX_IDENTITY) {
    hostGxSetTexCoordGen2(coord, type, source, matrix, false, HOST_GX_PTIDENTITY);
}

void Swap(uint32_t stage) {
    hostGxSetTevSwapMode(stage, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
}

// The own stage reading the second texture through coordinate `coord` on map 1.
void OwnStage(gcTEVState* s, uint32_t coord, uint32_t channel, const gcTEVCombiner* const* pair) {
    s->texCoord = coord;
    s->texMap = HOST_GX_TEXMAP1;
    s->channel = channel;
    s->combiners = pair;
}

}  // namespace

// ---- The shared pass ----

bool gcTwoTextureShader::Untextured() const {
    // Specular counts here because a lit draw without textures already has its specular stage. The
    // bump-map and board-reflection overrides leave that term out.
    return !m_Texture && !m_Second && !m_SpecularOn;
}

void gcTwoTextureShader::SendSwapModes() {
    if (m_Texture) Swap(0);
    if (m_Second) Swap(1);
    if (m_SpecularOn) Swap(2);
}

void gcTwoTextureShader::SetDevPass(unsigned int) {
    // Must come first: gcLayeredShader::Rebuild can release the second texture, and the stage
    // list, generators and texture loads below all depend on m_Second.
    Rebuild();
    if (m_Context) m_Context->PreMultiplyLights(m_Diffuse, m_Specular, m_Shininess);
    SendBeforeStages();

    const bool untextured = Untextured();
    // Four is the most a draw can use: a bump-mapped one with base texture and specular has the
    // base at 0, its own stages at 1 and 2, and specular at 3.
    gcTEVState* stages[4];
    int count = 0;
    // For a bump map or board reflection this can hold while specular is on; the draw then has two
    // stages, base and specular.
    if (untextured) {
        m_BaseStage.combiners = C::Untextured;
        stages[count++] = &m_BaseStage;
    } else if (m_Texture) {
        stages[count++] = &m_BaseStage;
    }
    const int own = untextured ? 0 : OwnStages();
    for (int i = 0; i < own; ++i) stages[count++] = &m_OwnStage[i];
    if (m_SpecularOn) stages[count++] = &m_SpecularStage;

    hostGxSetNumTevStages(static_cast<uint8_t>(count));
    // The second channel carries the specular light, so it is switched on just for draws that have
    // the specular stage.
    hostGxSetNumChans(m_SpecularOn ? 2 : 1);
    if (untextured) {
        for (int i = 0; i < count; ++i) Swap(static_cast<uint32_t>(i));
        // The other branch leaves the generator count to SendTexGens, so an override has to set it
        // as well as the generators.
        hostGxSetNumTexGens(0);
    } else {
        SendSwapModes();
        SendTexGens();
        if (m_Texture) m_Texture->LoadTexture(HOST_GX_TEXMAP0);
        if (m_Second) m_Second->LoadTexture(HOST_GX_TEXMAP1);
    }

    PrepareShared();
    // Base and own stages read constant 0, the specular stage constant 1. Both own stages are set
    // even when the draw uses fewer.
    for (gcTEVState* s : {&m_BaseStage, &m_OwnStage[0], &m_OwnStage[1]}) {
        s->kColorSel = HOST_GX_TEV_KCSEL_K0;
        s->kAlphaSel = HOST_GX_TEV_KASEL_K0_A;
    }
    m_SpecularStage.kColorSel = HOST_GX_TEV_KCSEL_K1;
    m_SpecularStage.kAlphaSel = HOST_GX_TEV_KASEL_K1_A;

    m_Channel0.SetRasterizer(HOST_GX_COLOR0);
    m_Channel1.SetRasterizer(HOST_GX_COLOR1);
    // The same alpha settings go to both hardware channels, so the rasterised alpha does not
    // depend on which of the two a stage reads.
    m_Alpha.SetRasterizer(HOST_GX_ALPHA0);
    m_Alpha.SetRasterizer(HOST_GX_ALPHA1);
    // A stage's number is its place in the list, so numbers run from 0 without gaps and agree with
    // the count sent above.
    for (int i = 0; i < count; ++i) stages[i]->SetTEV(HOST_GX_TEVSTAGE0 + static_cast<uint32_t>(i));
}

// ---- Lightmap ----

namespace {
// The cast turns a pointer to a derived setter into a base-class one. Calling it is valid only on
// an object that really is a gcLightMapShader, so another shader must not return this table. The
// same goes for the later tables with entries of their own.
constexpr auto gLightMapTextures = gcMaterialShader::Table(
    E::kTexture, std::array<B::TextureParameter, 1>{
                     {{P::LMAP, static_cast<void (B::*)(mddiTexture*)>(&gcLightMapShader::SetLightMap)}}});
// These three add no entries, so shaders further down return them too; an entry added here would
// show up in each of those.
constexpr auto gInts = gcMaterialShader::Table(E::kInt, None<int>{});
constexpr auto gFloats = gcMaterialShader::Table(E::kFloat, None<float>{});
constexpr auto gColours = gcMaterialShader::Table(E::kColour, None<mddiColour>{});
}  // namespace

void gcLightMapShader::Install() {
    InstallShader("lightmap", Allocate, nullptr);
}
// A context that is not a gcContext becomes null here, which is why the pass tests m_Context
// before using it. Both strings are ignored.
mddiBaseShader* gcLightMapShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcLightMapShader(dynamic_cast<gcContext*>(context));
}
const B::TextureParameter* gcLightMapShader::GetTextureTable() {
    return gLightMapTextures.data();
}
const B::IntParameter* gcLightMapShader::GetIntTable() {
    return gInts.data();
}
const B::FloatParameter* gcLightMapShader::GetFloatTable() {
    return gFloats.data();
}
const B::ColourParameter* gcLightMapShader::GetColourTable() {
    return gColours.data();
}

// SetDevPass calls this on every pass, and the dirty flag makes the calls between changes cost
// nothing. The result depends on which textures are present, so a texture change has to set the
// flag to take effect.
void gcLightMapShader::Rebuild() {
    if (!m_Dirty) return;
    RebuildShared(true);
    m_BaseStage.combiners = m_Texture ? C::Textured : C::Untextured;
    // Without a base texture there is no earlier colour to multiply, so the lightmap is drawn as a
    // plain texture on coordinate 0.
    OwnStage(&m_OwnStage[0], SecondCoord(), HOST_GX_COLOR0A0, m_Texture ? Modulate : C::Textured);
    m_SpecularStage.combiners = SpecularAdd;
    WrapSecond();
    m_Dirty = false;
}

void gcLightMapShader::SendTexGens() {
    // With both textures the generators are 0 and 1. A lightmap alone needs one, because
    // SecondCoord then gives 0.
    hostGxSetNumTexGens(static_cast<uint8_t>((m_Texture ? 1 : 0) + (m_Second ? 1 : 0)));
    if (m_Texture) TexGen(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    if (m_Second) TexGen(SecondCoord(), HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX1);
}

// ---- Bump map ----

namespace {
constexpr auto gBumpTextures = gcMaterialShader::Table(
    E::kTexture, std::array<B::TextureParameter, 1>{
                     {{P::BUMP, static_cast<void (B::*)(mddiTexture*)>(&gcBumpMapShader::SetBumpMap)}}});
}  // namespace

void gcBumpMapShader::Install() {
    InstallShader("bumpmap", Allocate, nullptr);
}
mddiBaseShader* gcBumpMapShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcBumpMapShader(dynamic_cast<gcContext*>(context));
}
const B::TextureParameter* gcBumpMapShader::GetTextureTable() {
    return gBumpTextures.data();
}
const B::IntParameter* gcBumpMapShader::GetIntTable() {
    return gInts.data();
}
const B::FloatParameter* gcBumpMapShader::GetFloatTable() {
    return gFloats.data();
}
const B::ColourParameter* gcBumpMapShader::GetColourTable() {
    return gColours.data();
}

// The emboss shift grows with the transformed tangent vectors, so shrinking the normal matrix
// keeps it small. PostRender must follow, or later objects would be lit with the shrunken normals.
void gcBumpMapShader::PreRender() {
    if (m_Context) m_Context->ScaleNormal(NORMAL_SCALE);
}
void gcBumpMapShader::PostRender() {
    if (m_Context) m_Context->ScaleNormal(1.0f);
}

bool gcBumpMapShader::Untextured() const {
    return !m_Texture && !m_Second;
}

void gcBumpMapShader::Rebuild() {
    if (!m_Dirty) return;
    RebuildShared(true);
    m_BaseStage.combiners = m_Texture ? C::Textured : C::Untextured;
    // This stage adds the height at the plain UVs and the next subtracts it at the shifted ones,
    // leaving the slope toward the light: heights 0.5 and 0.4 brighten by 0.1, equal heights
    // change nothing.
    OwnStage(&m_OwnStage[0], HOST_GX_TEXCOORD0 + 1, HOST_GX_COLOR0A0, Bump);
    OwnStage(&m_OwnStage[1], HOST_GX_TEXCOORD0 + 2, HOST_GX_COLOR_NULL, Shift);
    m_SpecularStage.combiners = SpecularAdd;
    WrapSecond();
    m_Dirty = false;
}

void gcBumpMapShader::SendSwapModes() {
    if (m_Texture) Swap(0);
    if (m_Second) {
        // The two own stages occupy 1 and 2, which is why specular moves to 3 here instead of 2.
        Swap(1);
        Swap(2);
    }
    if (m_SpecularOn) Swap(3);
}

void gcBumpMapShader::SendTexGens() {
    // With the bump map the count covers coordinate 2, which the shifted stage reads, also
    // without a base texture.
    hostGxSetNumTexGens(m_Second ? 3 : 1);
    TexGen(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    if (!m_Second) return;
    // Coordinate 1 repeats the base UVs and is the source of the bump generator below, which has
    // to come after it.
    TexGen(HOST_GX_TEXCOORD0 + 1, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    TexGen(HOST_GX_TEXCOORD0 + 2, HOST_GX_TG_BUMP0, HOST_GX_TG_TEXCOORD1);
}

// ---- Environment ----

namespace {
constexpr auto gEnvironmentTextures = gcMaterialShader::Table(
    E::kTexture,
    std::array<B::TextureParameter, 1>{
        {{P::REFL, static_cast<void (B::*)(mddiTexture*)>(&gcEnvironmentShader::SetEnvironment)}}});
constexpr auto gEnvironmentColours = gcMaterialShader::Table(
    E::kColour, std::array<B::ColourParameter, 1>{
                    {{P::ENVB, static_cast<void (B::*)(mddiColour)>(&gcEnvironmentShader::SetEnvBlend)}}});

// Splits a packed colour with alpha in the top byte: 0xFF102030 becomes {0x10, 0x20, 0x30, 0xFF}.
HostGxColor Bytes(mddiColour colour) {
    const uint32_t c = colour;
    return HostGxColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                       static_cast<uint8_t>(c >> 24)};
}
}  // namespace

void gcEnvironmentShader::Install() {
    InstallShader("environment", Allocate, nullptr);
}
mddiBaseShader* gcEnvironmentShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcEnvironmentShader(dynamic_cast<gcContext*>(context));
}
const B::TextureParameter* gcEnvironmentShader::GetTextureTable() {
    return gEnvironmentTextures.data();
}
const B::IntParameter* gcEnvironmentShader::GetIntTable() {
    return gInts.data();
}
const B::FloatParameter* gcEnvironmentShader::GetFloatTable() {
    return gFloats.data();
}
const B::ColourParameter* gcEnvironmentShader::GetColourTable() {
    return gEnvironmentColours.data();
}

// Needs no dirty flag, because SendBeforeStages loads the colour again on every pass.
void gcEnvironmentShader::SetEnvBlend(mddiColour colour) {
    m_Blend = Bytes(colour);
}

void gcEnvironmentShader::Rebuild() {
    if (!m_Dirty) return;
    RebuildShared(false);
    m_BaseStage.combiners = m_Texture ? C::Textured : C::Untextured;
    OwnStage(&m_OwnStage[0], SecondCoord(), HOST_GX_COLOR0A0, m_Texture ? Environment : C::Textured);
    m_SpecularStage.combiners = Specular;
    WrapSecond();
    m_Dirty = false;
}

void gcEnvironmentShader::SendBeforeStages() {
    hostGxSetTevColor(HOST_GX_TEVREG0, m_Blend);
}

void gcEnvironmentShader::SendTexGens() {
    hostGxSetNumTexGens(static_cast<uint8_t>((m_Texture ? 1 : 0) + (m_Second ? 1 : 0)));
    if (m_Texture) TexGen(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    // The source is the vertex position, so the mesh needs no second UV set. The 3x4 form yields a
    // third coordinate to divide by.
    if (m_Second) TexGen(SecondCoord(), HOST_GX_TG_MTX3x4, HOST_GX_TG_POS, HOST_GX_TEXMTX1);
}

// ---- Board reflection ----

namespace {
constexpr auto gReflectionTextures = gcMaterialShader::Table(
    E::kTexture, std::array<B::TextureParameter, 1>{
                     {{P::REFL, static_cast<void (B::*)(mddiTexture*)>(&gcBoardReflShader::SetReflection)}}});
constexpr auto gReflectionColours = gcMaterialShader::Table(
    E::kColour, std::array<B::ColourParameter, 1>{
                    {{P::ENVB, static_cast<void (B::*)(mddiColour)>(&gcBoardReflShader::SetReflBlend)}}});
}  // namespace

void gcBoardReflShader::Install() {
    InstallShader("boardRefl", Allocate, nullptr);
}
mddiBaseShader* gcBoardReflShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcBoardReflShader(dynamic_cast<gcContext*>(context));
}
const B::TextureParameter* gcBoardReflShader::GetTextureTable() {
    return gReflectionTextures.data();
}
const B::IntParameter* gcBoardReflShader::GetIntTable() {
    return gInts.data();
}
const B::FloatParameter* gcBoardReflShader::GetFloatTable() {
    return gFloats.data();
}
const B::ColourParameter* gcBoardReflShader::GetColourTable() {
    return gReflectionColours.data();
}

bool gcBoardReflShader::SetVector(unsigned int, const mddiVector& value) {
    // No rebuild is needed for a moved light: SendBeforeStages builds the light object afresh on
    // every pass.
    m_LightPosition = value;
    return true;
}

void gcBoardReflShader::SetReflBlend(mddiColour colour) {
    m_Blend = Bytes(colour);
}

bool gcBoardReflShader::Untextured() const {
    return !m_Texture && !m_Second;
}

void gcBoardReflShader::Rebuild() {
    if (!m_Dirty) return;
    RebuildShared(true);
    m_BaseStage.combiners = m_Texture ? C::Textured : C::Untextured;
    // Without a base texture the reflection stage passes the rasterised colour.
    OwnStage(&m_OwnStage[0], HOST_GX_TEXCOORD0 + 1, HOST_GX_COLOR0A0, m_Texture ? Reflection : C::Untextured);
    m_SpecularStage.combiners = SpecularAdd;
    WrapSecond();
    m_Dirty = false;
}

void gcBoardReflShader::SendBeforeStages() {
    hostGxInitLightColor(&m_Light, HostGxColor{255, 255, 255, 255});
    // Constant terms of 1 with the rest 0 make both the angular and the distance attenuation 1, so
    // the light does not fall off.
    hostGxInitLightAttn(&m_Light, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    hostGxInitLightPos(&m_Light, m_LightPosition.x, m_LightPosition.y, m_LightPosition.z);
    hostGxInitLightDir(&m_Light, 0.0f, 0.0f, 1.0f);
    // Loading sends the object as it stands, so it has to follow all the Init calls.
    hostGxLoadLightObjImm(&m_Light, HOST_GX_LIGHT7);
    hostGxSetTevColor(HOST_GX_TEVREG0, m_Blend);
}

void gcBoardReflShader::SendTexGens() {
    hostGxSetNumTexGens(static_cast<uint8_t>((m_Texture ? 1 : 0) + (m_Second ? 1 : 0)));
    TexGen(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    // Shifts generated coordinate 0 by the direction of light 7, so that light must already be
    // loaded, as SendBeforeStages does.
    if (m_Second) TexGen(HOST_GX_TEXCOORD0 + 1, HOST_GX_TG_BUMP7, HOST_GX_TG_TEXCOORD0);
}

// ---- Layered ----

namespace {
constexpr auto gLayeredTextures = gcMaterialShader::Table(
    E::kTexture, std::array<B::TextureParameter, 1>{
                     {{P::TTEX, static_cast<void (B::*)(mddiTexture*)>(&gcLayeredShader::SetTopTex)}}});
constexpr auto gLayeredInts = gcMaterialShader::Table(
    E::kInt, std::array<B::IntParameter, 1>{
                 {{P::TBLM, static_cast<void (B::*)(int)>(&gcLayeredShader::SetTextureBlendMode)}}});
}  // namespace

void gcLayeredShader::Install() {
    InstallShader("layered", Allocate, nullptr);
}
mddiBaseShader* gcLayeredShader::Allocate(mddiRenderContext* context, const char*, const char*) {
    return new gcLayeredShader(dynamic_cast<gcContext*>(context));
}
const B::TextureParameter* gcLayeredShader::GetTextureTable() {
    return gLayeredTextures.data();
}
const B::IntParameter* gcLayeredShader::GetIntTable() {
    return gLayeredInts.data();
}
const B::FloatParameter* gcLayeredShader::GetFloatTable() {
    return gFloats.data();
}
const B::ColourParameter* gcLayeredShader::GetColourTable() {
    return gColours.data();
}

void gcLayeredShader::SetTextureBlendMode(int mode) {
    m_TextureBlendMode = mode;
    // The mode is read in Rebuild alone, so without the flag a new mode would wait for some other
    // change.
    m_Dirty = true;
}

void gcLayeredShader::Rebuild() {
    if (!m_Dirty) return;
    RebuildShared(true);
    m_BaseStage.combiners = m_Texture ? C::Textured : C::Untextured;
    // Stays in force when either texture is missing. With no base texture the top one is drawn
    // plainly in every mode, and mode 0 does not release it.
    const gcTEVCombiner* const* top = C::Textured;
    if (m_Texture && m_Second) {
        switch (m_TextureBlendMode) {
            case 0:
                // The top texture is dropped for good, until another is set.
                m_Second->Release();
                // With the pointer null, OwnStages gives 0 and the base texture is drawn alone.
                // Going back to another mode later does not restore the top texture.
                m_Second = nullptr;
                break;
            case 2:
                top = Add;
                break;
            case 5:
                // Doubling makes mid grey neutral: 0.6 * 0.5 * 2 is 0.6 again, while brighter
                // texels lighten the base up to the clamp at 1.
                top = Modulate2;
                break;
            default:
                top = Modulate;
                break;
        }
    }
    OwnStage(&m_OwnStage[0], SecondCoord(), HOST_GX_COLOR0A0, top);
    m_SpecularStage.combiners = SpecularAdd;
    WrapSecond();
    m_Dirty = false;
}

void gcLayeredShader::SendTexGens() {
    hostGxSetNumTexGens(static_cast<uint8_t>((m_Texture ? 1 : 0) + (m_Second ? 1 : 0)));
    if (m_Texture) TexGen(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0);
    if (m_Second) TexGen(SecondCoord(), HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX1);
}
