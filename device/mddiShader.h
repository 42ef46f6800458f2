// A shader of the device interface. Parameter ids are four-character codes whose bytes, read as a
// little-endian word, spell the code ("BLMD", the blend mode, is 0x444D4C42).
#pragma once
#include "mddiObject.h"

// The parameter id of a four-character code.
constexpr unsigned int mddiParameterId(const char (&code)[5]) {
    return static_cast<unsigned int>(static_cast<unsigned char>(code[0])) |
           static_cast<unsigned int>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<unsigned int>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<unsigned int>(static_cast<unsigned char>(code[3])) << 24;
}

class mddiTexture;

// The parameter setters answer whether the shader knows the id; one that does not is unchanged.
class mddiShader : public mddiObject {
public:
    virtual const char* GetType() = 0;                                      // 4: the type name
    virtual bool SetTexture(unsigned int id, mddiTexture* texture) = 0;     // 5
    virtual bool SetInt(unsigned int id, int value) = 0;                    // 6
    virtual bool SetFloat(unsigned int id, float value) = 0;                // 7
    virtual bool SetColour(unsigned int id, mddiColour value) = 0;          // 8
    virtual bool SetVector(unsigned int id, const mddiVector& value) = 0;   // 9
    virtual bool SetMatrix(unsigned int id, const mddiMatrix& value) = 0;   // 10
};
