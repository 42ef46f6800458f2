// The debug font: text drawn as lines with a built-in stroke font (the Hershey Roman Simplex
// font), in the context's pixel coordinates.
#pragma once
#include <cstdint>

#include "mddiTypes.h"

class mddiDevice;
class mddiRenderContext;
class mddiShader;

class mddiFont {
public:
    static constexpr int GLYPHS = 96;  // characters 32 to 127
    static constexpr int POINTS = 1303;
    static constexpr int PEN_UP = -50;
    // Per glyph: its first point in StrokeTable and its number of points. A glyph's first point
    // holds its left and right bearings; the others are its strokes, consecutive points joined by
    // lines, a point whose first coordinate is PEN_UP lifting the pen. Coordinates run right and
    // down, the cap height at -12 and the baseline at 9.
    static const int16_t GlyphTable[GLYPHS][2];
    static const int8_t StrokeTable[POINTS][2];

    // Draws with a "simple" shader of the device.
    mddiFont(mddiDevice* device, mddiRenderContext* context);
    // Calls Release.
    ~mddiFont();
    // Releases the shader.
    void Release();

    // Draws the text with its first line's top at (x, y), at depth z, in the colour: a newline
    // goes 15 pixels down and back to x, a tab to the next multiple of 40; characters outside
    // 32 to 127 are skipped. Each glyph takes half a pixel per unit.
    void Print(const char* text, float x, float y, float z, mddiColour colour);

    mddiShader* GetShader() const { return m_Shader; }

private:
    mddiRenderContext* m_Context;
    mddiShader* m_Shader;
};
