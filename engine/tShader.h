// The engine's named handle on a device shader. Beside the device shader it remembers the
// ambient, emissive, diffuse and specular colours a scene file gave it, so that the game can tint
// the shader and later put the file's colours back.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tEntity.h"

class mddiShader;

// Set by the application around the loading of some scene files: while it is not 0, every
// shader chunk makes an "environment" device shader whatever type it names.
extern uint8_t g_LoadSpecialShaders;

class tShader : public tEntity {
public:
    // A device shader of type "simple", made by the render context's device.
    tShader();
    // A device shader of that type and auxiliary name (either may be null). Without a render
    // context, or when the device makes none, the shader has no device shader and its calls do
    // nothing.
    tShader(const char* type, const char* auxiliary);
    // Releases the device shader.
    ~tShader() override;

    // SetColour on the device shader; "AMBI", "EMIS", "DIFF" and "SPEC" are also kept as the
    // saved colours.
    void SetOriginalColour(unsigned int id, mddiColour colour);
    // Sends the saved colours again, in the order "AMBI", "EMIS", "DIFF", "SPEC": only those that
    // SetOriginalColour set, so a shader never sends a colour it was not given.
    void ResetOriginalColour();

    // The device shader (one reference held); null when there is none.
    mddiShader* GetShader() const { return shader; }

private:
    enum { AMBIENT, EMISSIVE, DIFFUSE, SPECULAR, SAVED_COLOURS };

    mddiShader* shader = nullptr;
    mddiColour saved[SAVED_COLOURS] = {};
    bool savedSet[SAVED_COLOURS] = {};
};

namespace m3d {
// The shader of that UID in the store, as a shader; failing that the store's "m3d_default"; null
// when neither is there.
tShader* FindShader(tEntityStore* store, uint64_t uid);
}  // namespace m3d
