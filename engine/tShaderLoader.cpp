/*
 * Turns shader and material chunks into tShader objects by reading their fields in file order and
 * handing the values to the device shader. Both loaders read a value first and test for a device
 * shader afterwards, so the file position moves on alike with or without one. Textures are looked
 * up in the store as their names are read. The shader is returned without a reference added here,
 * which leaves that to whoever keeps it.
 */
#include "tShaderLoader.h"

#include <new>

#include "mddiShader.h"
#include "tChunkFile.h"
#include "tFile.h"
#include "tShader.h"
#include "tTexture.h"

namespace {

// Three-letter ids carry a written-out zero so that they have four characters like the others.
constexpr unsigned int TEX = mddiParameterId("TEX\0");
constexpr unsigned int UVMD = mddiParameterId("UVMD");
constexpr unsigned int FIMD = mddiParameterId("FIMD");
constexpr unsigned int SHMD = mddiParameterId("SHMD");
constexpr unsigned int LIT = mddiParameterId("LIT\0");
constexpr unsigned int AMBI = mddiParameterId("AMBI");
constexpr unsigned int DIFF = mddiParameterId("DIFF");
constexpr unsigned int EMIS = mddiParameterId("EMIS");
constexpr unsigned int SPEC = mddiParameterId("SPEC");
constexpr unsigned int SHIN = mddiParameterId("SHIN");
constexpr unsigned int BLMD = mddiParameterId("BLMD");
constexpr unsigned int ATST = mddiParameterId("ATST");
constexpr unsigned int ACMP = mddiParameterId("ACMP");

// The device texture of the store's texture of that name, or null.
mddiTexture* FindTexture(tChunkFile* chunks, tEntityStore* store) {
    // The name is read before the store is looked at, so a missing store or texture does not upset
    // the fields that follow.
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tSafeEntityCaster<tTexture> textures;
    tTexture* texture =
        store ? tSafeEntityCaster<tTexture>::As(store->Find(textures, tEntity::MakeUID(name))) : nullptr;
    return texture ? texture->GetTexture() : nullptr;
}

int GetInt(tFile* file) {
    return static_cast<int>(file->GetDWord());
}

}  // namespace

tEntity* tShaderLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    char type[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    chunks->GetString(type);
    // These words are read only to bring the file to the first sub-chunk.
    for (int i = 0; i < 4; ++i) file->GetDWord();

    tShader* shader = new (std::nothrow) tShader(g_LoadSpecialShaders ? "environment" : type, nullptr);
    if (!shader) return nullptr;
    mddiShader* device = shader->GetShader();
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        // The ids in this range begin with a parameter word, so it is read once here. 0x11001
        // falls below the range and is passed over, and the upper bound is what lets the default
        // case stand for MATRIX_ID alone.
        if (id >= TEXTURE_ID && id <= MATRIX_ID) {
            const unsigned int parameter = file->GetDWord();
            switch (id) {
                case TEXTURE_ID: {
                    mddiTexture* texture = FindTexture(chunks, store);
                    if (device) device->SetTexture(parameter, texture);
                    break;
                }
                case INT_ID: {
                    const int value = GetInt(file);
                    if (device) device->SetInt(parameter, value);
                    break;
                }
                case FLOAT_ID: {
                    const float value = chunks->GetFloat();
                    if (device) device->SetFloat(parameter, value);
                    break;
                }
                case COLOUR_ID:
                    // Goes through the shader and not straight to the device, so that
                    // ResetOriginalColour can send it again.
                    shader->SetOriginalColour(parameter, file->GetDWord());
                    break;
                case VECTOR_ID: {
                    mddiVector v;
                    v.x = chunks->GetFloat();
                    v.y = chunks->GetFloat();
                    v.z = chunks->GetFloat();
                    if (device) device->SetVector(parameter, v);
                    break;
                }
                default: {  // MATRIX_ID
                    mddiMatrix m;
                    for (float& element : m.m) element = chunks->GetFloat();
                    if (device) device->SetMatrix(parameter, m);
                    break;
                }
            }
        }
        // Closes skipped sub-chunks too, so that each BeginChunk has its EndChunk.
        chunks->EndChunk();
    }
    shader->SetName(name);
    return shader;
}

tEntity* tMaterialLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tShader* shader = new (std::nothrow) tShader();
    if (!shader) return nullptr;
    shader->SetName(name);
    file->GetDWord();
    file->GetDWord();
    mddiShader* device = shader->GetShader();
    while (chunks->ChunksRemaining()) {
        // A pass sets the same thirteen parameters as the one before it, so a material with two
        // passes ends up with the values of the second.
        if (chunks->BeginChunk() == PASS_ID) {
            char passName[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(passName);
            file->GetDWord();
            file->GetDWord();
            mddiTexture* texture = FindTexture(chunks, store);
            file->GetDWord();
            const int uvMode = GetInt(file);
            file->GetDWord();
            const int filterMode = GetInt(file);
            const int shadeMode = GetInt(file);
            // Only a stored 1 switches this on; a 2, for example, gives 0. The alpha test below is
            // read the same way.
            const int lit = file->GetDWord() == 1 ? 1 : 0;
            const mddiColour ambient = file->GetDWord();
            const mddiColour diffuse = file->GetDWord();
            const mddiColour emissive = file->GetDWord();
            const mddiColour specular = file->GetDWord();
            const float shininess = chunks->GetFloat();
            const int blendMode = GetInt(file);
            const int alphaTest = file->GetDWord() == 1 ? 1 : 0;
            const int alphaCompare = GetInt(file);
            if (device) {
                device->SetTexture(TEX, texture);
                device->SetInt(UVMD, uvMode);
                device->SetInt(FIMD, filterMode);
                device->SetInt(SHMD, shadeMode);
                device->SetInt(LIT, lit);
                // Set on the device directly, so these four are not among the saved colours and
                // ResetOriginalColour does not bring them back.
                device->SetColour(AMBI, ambient);
                device->SetColour(DIFF, diffuse);
                device->SetColour(EMIS, emissive);
                device->SetColour(SPEC, specular);
                device->SetFloat(SHIN, shininess);
                device->SetInt(BLMD, blendMode);
                device->SetInt(ATST, alphaTest);
                device->SetInt(ACMP, alphaCompare);
            }
        }
        chunks->EndChunk();
    }
    return shader;
}
