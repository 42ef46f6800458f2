// The console's two shaders outside the material pattern. "shadow" paints its shadow colour,
// blended at the colour's alpha, wherever its shadow texture's alpha is above 0, and leaves the
// frame buffer alone elsewhere. "error" paints everything it draws in one conspicuous colour
// (red 255, green 128, blue 255, alpha 0) and takes no parameters.
#pragma once

#include "gx.h"
#include "mddiBaseShader.h"

class gcContext;
class gcTexture;

class ShadowShader final : public mddiBaseShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);

    explicit ShadowShader(gcContext* context) : m_Context(context) {}
    // Releases the shadow texture.
    ~ShadowShader() override;

    const char* GetType() override { return "shadow"; }
    int GetPasses() override { return 1; }
    void SetPass(int) override { SetDevPass(); }
    const TextureParameter* GetTextureTable() override;
    const IntParameter* GetIntTable() override;
    const FloatParameter* GetFloatTable() override;
    const ColourParameter* GetColourTable() override;
    const VectorParameter* GetVectorTable() override;
    const MatrixParameter* GetMatrixTable() override;

    using mddiBaseShader::SetTexture;
    void SetShadowColour(mddiColour colour) { m_Colour = colour; }
    // A console texture is held; any other texture leaves the shader without one.
    void SetShadowTexture(mddiTexture* texture);
    // Sends the whole pass. Without a shadow texture the pass draws nothing: every fragment
    // fails the alpha test, which runs before depth is written.
    void SetDevPass();

    gcTexture* GetShadowTexture() const { return m_Texture; }
    mddiColour GetShadowColour() const { return m_Colour; }

private:
    [[maybe_unused]] gcContext* m_Context;
    gcTexture* m_Texture = nullptr;
    mddiColour m_Colour = 0x7F000000u;
};

class gcErrorShader final : public mddiBaseShader {
public:
    static void Install();
    static mddiBaseShader* Allocate(mddiRenderContext* context, const char* name, const char* auxiliary);

    explicit gcErrorShader(gcContext* context) : m_Context(context) {}

    const char* GetType() override { return "error"; }
    int GetPasses() override { return 1; }
    void SetPass(int) override { SetDevPass(); }
    // The colour into the previous-result register and one stage passing it. Texture
    // coordinates, the stage's order, channels, alpha test and blend mode stay as the previous
    // shader left them.
    void SetDevPass();

private:
    [[maybe_unused]] gcContext* m_Context;
};
