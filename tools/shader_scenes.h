// Shader, material and texture chunks for tests, benchmarks and fuzz seeds, written field by field:
// shader 0x11000 with its parameter sub-chunks 0x11001-0x11007, material 0x3120 with its passes
// 0x3125, texture 0x19000 with images 0x19001 (embedded data 0x19002 or a file name 0x19003) and
// volumes 0x19004, and the older texture 0x3500 with its images (data 0x3511, file name 0x3512).
// ShaderScenes gives sample scenes with embedded PNGs (several mipmap levels, sky names) and the
// faulty variants the loaders must survive.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lighting_scenes.h"
#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kShaderChunk = 0x11000;
inline constexpr uint32_t kShaderDataChunk = 0x11001;
inline constexpr uint32_t kShaderTextureChunk = 0x11002;
inline constexpr uint32_t kShaderIntChunk = 0x11003;
inline constexpr uint32_t kShaderFloatChunk = 0x11004;
inline constexpr uint32_t kShaderColourChunk = 0x11005;
inline constexpr uint32_t kShaderVectorChunk = 0x11006;
inline constexpr uint32_t kShaderMatrixChunk = 0x11007;
inline constexpr uint32_t kMaterialChunk = 0x3120;
inline constexpr uint32_t kMaterialPassChunk = 0x3125;
inline constexpr uint32_t kTextureChunk = 0x19000;
inline constexpr uint32_t kTextureImageChunk = 0x19001;
inline constexpr uint32_t kTextureImageDataChunk = 0x19002;
inline constexpr uint32_t kTextureImageFileChunk = 0x19003;
inline constexpr uint32_t kTextureVolumeChunk = 0x19004;
inline constexpr uint32_t kTextureChunkV13 = 0x3500;
inline constexpr uint32_t kImageChunkV13 = 0x3510;
inline constexpr uint32_t kImageDataChunkV13 = 0x3511;
inline constexpr uint32_t kImageFileChunkV13 = 0x3512;

// The parameter word of a code of up to four characters: its bytes from the low byte up ("TEX"
// ends in a zero byte).
uint32_t ParameterCode(const std::string& code);

// Shader parameter sub-chunks.
SceneChunk ShaderData(const std::string& text, const std::string& bytes);
SceneChunk ShaderTexture(const std::string& code, const std::string& texture);
SceneChunk ShaderInt(const std::string& code, uint32_t value);
SceneChunk ShaderFloat(const std::string& code, float value);
SceneChunk ShaderColour(const std::string& code, uint32_t colour);
SceneChunk ShaderVector(const std::string& code, float x, float y, float z);
SceneChunk ShaderMatrix(const std::string& code, const std::array<float, 16>& m);
// A shader chunk of the type with the parameters, in order.
SceneChunk ShaderChunk(const std::string& name, const std::string& type,
                       std::vector<SceneChunk> parameters = {});

struct MaterialPass {
    std::string name = "pass";
    std::string texture;
    uint32_t uvMode = 0;
    uint32_t filterMode = 1;
    uint32_t shadeMode = 1;
    uint32_t lighting = 0;
    uint32_t ambient = 0xFF202020;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t emissive = 0xFF000000;
    uint32_t specular = 0xFF000000;
    float shininess = 0.0f;
    uint32_t blendMode = 0;
    uint32_t alphaTest = 0;
    uint32_t alphaCompare = 0;
};
SceneChunk MaterialChunk(const std::string& name, const std::vector<MaterialPass>& passes);

// One image of a texture: embedded bytes of the format, or a file name when `file` is set.
struct TextureImage {
    std::string name = "image";
    uint32_t format = 1;  // PNG
    std::string data;
    std::string file;
    int64_t size = -1;  // the stated size of the data; -1: its own
};

struct TextureFields {
    std::string name = "texture";
    uint32_t bitsPerPixel = 32;
    uint32_t alphaDepth = 8;
    uint32_t mipmaps = 1;  // the mipmap count
    uint32_t type = 0;
    uint32_t usage = 0;
    uint32_t priority = 0;
    std::vector<TextureImage> images;
};
// An image sub-chunk 0x19001 (older: of `v13Id`, with 0x3511 / 0x3512 inside).
SceneChunk TextureImageChunk(const TextureImage& image);
SceneChunk TextureImageChunkV13(const TextureImage& image, uint32_t v13Id = kImageChunkV13);
// A volume sub-chunk 0x19004 holding those images.
SceneChunk TextureVolumeChunk(const std::vector<TextureImage>& images);
// Texture chunk 0x19000 with one image sub-chunk per image; 0x3500 likewise.
SceneChunk TextureChunk(const TextureFields& texture);
SceneChunk TextureChunkV13(const TextureFields& texture);

// A PNG of the pattern of that seed, side x side, opaque RGB.
std::string PatternPng(int width, int height, uint32_t seed);
// The images of a texture of `levels` mipmap levels from side x side down, embedded PNGs.
std::vector<TextureImage> MipmapPngs(int side, int levels, uint32_t seed);

// Texture chunks of both generations with embedded PNGs (three mipmap levels, sky names of slots
// 0, 1 and 3) and shaders and materials that use them; then the faulty variants: chunks cut short,
// a 255-byte name, mipmap counts above the images present, an embedded size past the chunk's end,
// a name not found, sky names out of range.
std::vector<NamedScene> ShaderScenes();

}  // namespace zvtools
