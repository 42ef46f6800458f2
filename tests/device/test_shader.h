// A shader for the device tests: it records PreRender, SetPass and PostRender, and each pass sets
// colour channel 0 and the blender as a plain one-stage pass would: the vertex colour unlit, or
// lit by the context's four lights premultiplied by a diffuse material; blending by raw processor
// codes.
#pragma once
#include <string>
#include <vector>

#include "gcContext.h"
#include "gx.h"
#include "mddiBaseShader.h"

class TestShader : public mddiBaseShader {
public:
    explicit TestShader(gcContext* context, int passes = 1) : m_Context(context), m_Passes(passes) {}

    const char* GetType() override { return "test"; }
    int GetPasses() override { return m_Passes; }
    void SetPass(int pass) override {
        calls.push_back("SetPass(" + std::to_string(pass) + ")");
        if (lit && m_Context) {
            m_Context->PreMultiplyLights(diffuse, 0, 0.0f);
            const uint32_t a = m_Context->GetAmbientLight(), d = diffuse;
            auto times = [&](int shift) {
                return static_cast<uint8_t>((((a >> shift) & 0xFF) * ((d >> shift) & 0xFF)) >> 8);
            };
            hostGxSetChanAmbColor(HOST_GX_COLOR0A0, HostGxColor{times(16), times(8), times(0), 255});
            hostGxSetChanMatColor(HOST_GX_COLOR0A0, HostGxColor{255, 255, 255, 255});
            hostGxSetChanCtrl(HOST_GX_COLOR0A0, true, HOST_GX_SRC_REG, HOST_GX_SRC_REG, 0x0F, HOST_GX_DF_CLAMP,
                              HOST_GX_AF_SPOT);
        } else {
            hostGxSetChanCtrl(HOST_GX_COLOR0A0, false, HOST_GX_SRC_REG, HOST_GX_SRC_VTX, 0, HOST_GX_DF_NONE,
                              HOST_GX_AF_NONE);
        }
        hostGxSetBlendMode(blend[0], blend[1], blend[2], HOST_GX_LO_COPY);
    }
    void PreRender() override { calls.push_back("PreRender"); }
    void PostRender() override { calls.push_back("PostRender"); }

    std::vector<std::string> calls;
    bool lit = false;
    mddiColour diffuse = 0xFFFFFFFFu;
    uint32_t blend[3] = {HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO};

private:
    gcContext* m_Context;
    int m_Passes;
};
