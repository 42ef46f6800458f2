// The console's five two-texture material shaders, each the simple shader's parameters and
// channels with a second texture and stages of its own: "lightmap" (a lightmap on the second UV
// set, multiplied in), "bumpmap" (emboss bump mapping from a height map moved toward light 0),
// "environment" (an environment map addressed by the position through texture matrix 1, added),
// "boardRefl" (a reflection on the first UV set moved toward light 7, added) and "layered" (a
// top texture on the second UV set, combined by a texture blend mode).
//
// Stages are numbered from 0 in this order, each only under its condition: the base stage (a
// base texture), the shader's own stage or stages (its second texture), the specular stage
// (lit with a specular colour other than black). A draw with neither texture and no other stage
// gets one stage passing the rasterised colour and alpha with no texture coordinates, so no
// stage a previous shader left behind shows through; so does a bump-map or board-reflection
// draw with neither texture.
#pragma once

#include "gcMaterialShader.h"

// The pass every two-texture shader follows.
class gcTwoTextureShader : public gcMaterialShader {
public:
    void SetDevPass(unsigned int pass) override;

protected:
    explicit gcTwoTextureShader(gcContext* context) : gcMaterialShader(context) {}

    // Hooks of the pass, in the order it sends them: state before the stages (a light, a TEV
    // register); the texture-coordinate generators; the swap modes of the stages at their fixed
    // numbers.
    virtual void SendBeforeStages() {}
    virtual void SendTexGens() = 0;
    virtual void SendSwapModes();
    // How many of the own stages (m_OwnStage, in order) the draw has: none without the second
    // texture.
    virtual int OwnStages() const { return m_Second ? 1 : 0; }
    // Whether the draw gets the untextured stage: neither texture and no other stage, or
    // (bump map, board reflection) neither texture at all.
    virtual bool Untextured() const;
    // The second texture's map 1 coordinate k: 1 after a base texture, else 0.
    uint32_t SecondCoord() const { return m_Texture ? 1u : 0u; }

    gcTEVState m_OwnStage[2]{};
};

class gcLightMapShader final : public gcTwoTextureShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);
    explicit gcLightMapShader(gcContext* context) : gcTwoTextureShader(context) {}

    const char* GetType() override { return "lightmap"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    void SetLightMap(mddiTexture* texture) { HoldTexture(&m_Second, texture); }
    void Rebuild() override;

private:
    void SendTexGens() override;
};

class gcBumpMapShader final : public gcTwoTextureShader {
public:
    static constexpr float NORMAL_SCALE = 0.020833334f;  // 1 / 48 while a bump-mapped object draws

    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);
    explicit gcBumpMapShader(gcContext* context) : gcTwoTextureShader(context) {}

    const char* GetType() override { return "bumpmap"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    // The context's normal matrix scaled down before the object, back to 1 after it.
    void PreRender() override;
    void PostRender() override;
    void SetBumpMap(mddiTexture* texture) { HoldTexture(&m_Second, texture); }
    void Rebuild() override;

private:
    void SendTexGens() override;
    void SendSwapModes() override;
    int OwnStages() const override { return m_Second ? 2 : 0; }
    bool Untextured() const override;
};

class gcEnvironmentShader final : public gcTwoTextureShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);
    explicit gcEnvironmentShader(gcContext* context) : gcTwoTextureShader(context) {}

    const char* GetType() override { return "environment"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    void PreRender() override {}
    void SetEnvironment(mddiTexture* texture) { HoldTexture(&m_Second, texture); }
    // Kept and loaded into TEV register 0, which no stage of this shader reads.
    void SetEnvBlend(mddiColour colour);
    void Rebuild() override;

private:
    void SendBeforeStages() override;
    void SendTexGens() override;

    HostGxColor m_Blend{128, 128, 128, 0};
};

class gcBoardReflShader final : public gcTwoTextureShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);
    explicit gcBoardReflShader(gcContext* context) : gcTwoTextureShader(context) {}

    const char* GetType() override { return "boardRefl"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    // Any code: the position of the reflection light (hardware light 7), taken at the next pass;
    // the identity number stays.
    bool SetVector(unsigned int id, const mddiVector& value) override;
    void SetReflection(mddiTexture* texture) { HoldTexture(&m_Second, texture); }
    // Kept and loaded into TEV register 0, which no stage of this shader reads.
    void SetReflBlend(mddiColour colour);
    void Rebuild() override;
    const mddiVector& GetLightPosition() const { return m_LightPosition; }

private:
    void SendBeforeStages() override;
    void SendTexGens() override;
    bool Untextured() const override;

    HostGxColor m_Blend{128, 128, 128, 0};
    mddiVector m_LightPosition{0.0f, 0.0f, 0.0f};
    HostGxLightObj m_Light{};
};

class gcLayeredShader final : public gcTwoTextureShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);
    explicit gcLayeredShader(gcContext* context) : gcTwoTextureShader(context) {}

    const char* GetType() override { return "layered"; }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    void SetTopTex(mddiTexture* texture) { HoldTexture(&m_Second, texture); }
    // How the top texture combines with a base texture: 2 adds, 5 doubles the product, 0 drops
    // the top texture at the next rebuild with both present, any other value multiplies.
    void SetTextureBlendMode(int mode);
    void Rebuild() override;
    int GetTextureBlendMode() const { return m_TextureBlendMode; }

private:
    void SendTexGens() override;

    int32_t m_TextureBlendMode = 4;
};
