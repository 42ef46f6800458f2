// The debug font.
#include "mddiFont.h"

#include <cmath>

#include "gcPrimStream.h"
#include "mddiDevice.h"
#include "mddiRenderContext.h"
#include "mddiShader.h"

// Text becomes line segments: Print moves a pen along the string, finds each character's strokes
// through GlyphTable and writes them as vertex pairs into one stream of the context. The shader
// reference taken here is given back by Release, which clears the pointer so that a repeated call
// does nothing.
mddiFont::mddiFont(mddiDevice* device, mddiRenderContext* context)
    : m_Context(context), m_Shader(device ? device->NewShader(context, "simple", nullptr) : nullptr) {
    if (m_Shader) m_Shader->AddRef();
}

mddiFont::~mddiFont() {
    Release();
}

void mddiFont::Release() {
    if (m_Shader) m_Shader->Release();
    m_Shader = nullptr;
}

void mddiFont::Print(const char* text, float x, float y, float z, mddiColour colour) {
    if (!text || !m_Context) return;
    float penX = x;
    float penY = y + 10.0f;  // the baseline
    gcPrimStream* stream = m_Context->BeginPrims(m_Shader, PRIM_LINES, MDDI_VERTEX_COLOUR, 0);
    if (!stream) return;
    for (const char* c = text; *c; ++c) {
        const int ch = static_cast<unsigned char>(*c);
        if (ch == '\n') {
            penY += 15.0f;
            penX = x;
            continue;
        }
        if (ch == '\t') {
            // A pen at 85 goes to 120, and one exactly on a stop, such as 80, also moves on to
            // 120.
            penX = (std::floor(penX / 40.0f) + 1.0f) * 40.0f;
            continue;
        }
        if (ch < 32 || ch > 127) continue;
        const int start = GlyphTable[ch - 32][0], count = GlyphTable[ch - 32][1];
        // Strokes are drawn around the glyph's centre, so half the advance comes before them and
        // half after. A left bearing of -8 gives 4.5 each side, 9 pixels in all.
        const float half = 0.5f + 0.5f * static_cast<float>(std::abs(StrokeTable[start][0]));
        penX += half;
        for (int i = start + 1; i + 1 < start + count; ++i) {
            const int8_t* a = StrokeTable[i];
            const int8_t* b = StrokeTable[i + 1];
            // A marker at either end breaks the line, so no segment runs to or from it.
            if (a[0] == PEN_UP || b[0] == PEN_UP) continue;
            const mddiVector from{penX + 0.5f * a[0], penY + 0.5f * a[1], z};
            const mddiVector to{penX + 0.5f * b[0], penY + 0.5f * b[1], z};
            stream->Vertex(&from, colour);
            stream->Vertex(&to, colour);
        }
        penX += half;
    }
    m_Context->EndPrims(stream);
}
