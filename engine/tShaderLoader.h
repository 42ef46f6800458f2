// Scene-file loaders of shaders. Parameter ids are the device's four-character codes.
//
// Shader chunk 0x11000: name, version, device shader type, four words; then one parameter per
// sub-chunk, applied in file order (a later one of an id overrides an earlier one; unknown
// sub-chunks are skipped): 0x11001 a string and a block of bytes (ignored), 0x11002 a texture by
// name, 0x11003 an integer, 0x11004 a float, 0x11005 a colour (also kept as the shader's saved
// colour), 0x11006 a vector, 0x11007 a matrix. While g_LoadSpecialShaders is set the device
// shader is an "environment" one whatever the chunk names.
//
// Material chunk 0x3120: name, two words; then each material pass 0x3125 sets the fixed
// parameters of one "simple" shader in turn. Its colours go to the device only.
//
// Textures are found by name among the store's textures, so a texture chunk comes before the
// shaders that use it; a name not found sets a null texture.
#pragma once
#include "tFileHandler.h"

class tShaderLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int SHADER_ID = 0x11000;
    static constexpr unsigned int DATA_ID = 0x11001;
    static constexpr unsigned int TEXTURE_ID = 0x11002;
    static constexpr unsigned int INT_ID = 0x11003;
    static constexpr unsigned int FLOAT_ID = 0x11004;
    static constexpr unsigned int COLOUR_ID = 0x11005;
    static constexpr unsigned int VECTOR_ID = 0x11006;
    static constexpr unsigned int MATRIX_ID = 0x11007;

    tShaderLoader() : tSimpleChunkHandler(SHADER_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tMaterialLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int MATERIAL_ID = 0x3120;
    static constexpr unsigned int PASS_ID = 0x3125;

    tMaterialLoader() : tSimpleChunkHandler(MATERIAL_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
