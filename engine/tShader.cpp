/*
 * A shader makes its device shader once, in the constructor, and passes colours straight on to it,
 * keeping copies of four of them to send again on a reset. FindShader looks a shader up by UID and
 * falls back on the store's default.
 */
#include "tShader.h"

#include "mddiDevice.h"
#include "mddiShader.h"
#include "tContext.h"
#include "tPlatform.h"

uint8_t g_LoadSpecialShaders = 0;

namespace {

// In the order of the AMBIENT to SPECULAR enum, since a position here also indexes saved and
// savedSet.
constexpr unsigned int kSavedIds[] = {mddiParameterId("AMBI"), mddiParameterId("EMIS"),
                                      mddiParameterId("DIFF"), mddiParameterId("SPEC")};

}  // namespace

tShader::tShader() : tShader("simple", nullptr) {}

tShader::tShader(const char* type, const char* auxiliary) {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    if (!context) return;
    shader = context->GetDevice()->NewShader(context->GetRenderContext(), type, auxiliary);
    if (shader) shader->AddRef();
}

tShader::~tShader() {
    if (shader) shader->Release();
}

void tShader::SetOriginalColour(unsigned int id, mddiColour colour) {
    if (shader) shader->SetColour(id, colour);
    // The copy is kept even when there is no device shader to send the colour to.
    for (int i = 0; i < SAVED_COLOURS; ++i) {
        if (kSavedIds[i] != id) continue;
        saved[i] = colour;
        savedSet[i] = true;
    }
}

void tShader::ResetOriginalColour() {
    if (!shader) return;
    for (int i = 0; i < SAVED_COLOURS; ++i)
        if (savedSet[i]) shader->SetColour(kSavedIds[i], saved[i]);
}

namespace m3d {

tShader* FindShader(tEntityStore* store, uint64_t uid) {
    if (!store) return nullptr;
    tSafeEntityCaster<tShader> shaders;
    tEntity* found = store->Find(shaders, uid);
    if (!found) found = store->Find(shaders, tEntity::MakeUID("m3d_default"));
    return tSafeEntityCaster<tShader>::As(found);
}

}  // namespace m3d
