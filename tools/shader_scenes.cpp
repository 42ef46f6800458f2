// Shader, material and texture chunks and their sample scenes.
#include "shader_scenes.h"

#include "image_writer.h"

namespace zvtools {

uint32_t ParameterCode(const std::string& code) {
    uint32_t word = 0;
    // The first character goes into the lowest byte, so "TEX" gives 0x00584554. Characters after
    // the fourth are ignored. The cast to an unsigned byte keeps a character above 127 from
    // spreading its sign into the higher bytes.
    for (size_t i = 0; i < code.size() && i < 4; ++i)
        word |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
    return word;
}

SceneChunk ShaderData(const std::string& text, const std::string& bytes) {
    SceneChunk chunk(kShaderDataChunk);
    // Unlike the other parameters this one carries no code. The byte count has to precede the raw
    // bytes, since it states how many follow.
    chunk.String(text).U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes);
    return chunk;
}

SceneChunk ShaderTexture(const std::string& code, const std::string& texture) {
    SceneChunk chunk(kShaderTextureChunk);
    chunk.U32(ParameterCode(code)).String(texture);
    return chunk;
}

SceneChunk ShaderInt(const std::string& code, uint32_t value) {
    SceneChunk chunk(kShaderIntChunk);
    chunk.U32(ParameterCode(code)).U32(value);
    return chunk;
}

SceneChunk ShaderFloat(const std::string& code, float value) {
    SceneChunk chunk(kShaderFloatChunk);
    chunk.U32(ParameterCode(code)).F32(value);
    return chunk;
}

SceneChunk ShaderColour(const std::string& code, uint32_t colour) {
    SceneChunk chunk(kShaderColourChunk);
    chunk.U32(ParameterCode(code)).U32(colour);
    return chunk;
}

SceneChunk ShaderVector(const std::string& code, float x, float y, float z) {
    SceneChunk chunk(kShaderVectorChunk);
    chunk.U32(ParameterCode(code)).F32(x).F32(y).F32(z);
    return chunk;
}

SceneChunk ShaderMatrix(const std::string& code, const std::array<float, 16>& m) {
    SceneChunk chunk(kShaderMatrixChunk);
    chunk.U32(ParameterCode(code));
    // Written in the order of the array, without transposing.
    for (float f : m) chunk.F32(f);
    return chunk;
}

SceneChunk ShaderChunk(const std::string& name, const std::string& type, std::vector<SceneChunk> parameters) {
    SceneChunk chunk(kShaderChunk);
    // The fields are positional: one zero word stands before the type and four after it.
    // Parameters are sub-chunks and follow the fields.
    chunk.String(name).U32(0).String(type).U32(0).U32(0).U32(0).U32(0);
    for (SceneChunk& p : parameters) chunk.Add(std::move(p));
    return chunk;
}

SceneChunk MaterialChunk(const std::string& name, const std::vector<MaterialPass>& passes) {
    SceneChunk chunk(kMaterialChunk);
    chunk.String(name).U32(0).U32(0);
    for (const MaterialPass& p : passes) {
        // A pass has no field tags, so order alone gives each word its meaning; dropping one of
        // the zero words would shift everything after it. Shininess is the only float among the
        // words.
        chunk.Child(kMaterialPassChunk)
            .String(p.name)
            .U32(0)
            .U32(0)
            .String(p.texture)
            .U32(0)
            .U32(p.uvMode)
            .U32(0)
            .U32(p.filterMode)
            .U32(p.shadeMode)
            .U32(p.lighting)
            .U32(p.ambient)
            .U32(p.diffuse)
            .U32(p.emissive)
            .U32(p.specular)
            .F32(p.shininess)
            .U32(p.blendMode)
            .U32(p.alphaTest)
            .U32(p.alphaCompare);
    }
    return chunk;
}

namespace {

// Shared by both generations, which differ only in the ids passed in. A file name wins over
// embedded data: when both are set, the data is not written.
void ImageFields(SceneChunk& chunk, const TextureImage& image, uint32_t dataId, uint32_t fileId) {
    chunk.String(image.name).U32(0).U32(0).U32(0).U32(32).U32(0).U32(0).U32(image.format);
    if (!image.file.empty()) {
        chunk.Child(fileId).String(image.file);
    } else {
        // Only a negative size means the real one. A stated size changes the number written and
        // never the bytes, so the two can be made to disagree.
        const int64_t size = image.size < 0 ? static_cast<int64_t>(image.data.size()) : image.size;
        chunk.Child(dataId).U32(static_cast<uint32_t>(size)).Bytes(image.data);
    }
}

void TextureHeader(SceneChunk& chunk, const TextureFields& t, bool v13) {
    chunk.String(t.name).U32(0).U32(0).U32(0).U32(t.bitsPerPixel).U32(t.alphaDepth).U32(t.mipmaps);
    // The older layout has one more word between the mipmap count and the type. Without it the
    // type, usage and priority would each be read one word early.
    if (v13) chunk.U32(0);
    chunk.U32(t.type).U32(t.usage).U32(t.priority);
}

}  // namespace

SceneChunk TextureImageChunk(const TextureImage& image) {
    SceneChunk chunk(kTextureImageChunk);
    ImageFields(chunk, image, kTextureImageDataChunk, kTextureImageFileChunk);
    return chunk;
}

SceneChunk TextureImageChunkV13(const TextureImage& image, uint32_t v13Id) {
    // The outer id is the caller's choice, while the data and file chunks inside keep their fixed
    // older ids.
    SceneChunk chunk(v13Id);
    ImageFields(chunk, image, kImageDataChunkV13, kImageFileChunkV13);
    return chunk;
}

SceneChunk TextureVolumeChunk(const std::vector<TextureImage>& images) {
    SceneChunk chunk(kTextureVolumeChunk);
    // The name and the eight zero words are fixed. The images inside use the 0x19001 form.
    chunk.String("volume");
    for (int i = 0; i < 8; ++i) chunk.U32(0);
    for (const TextureImage& image : images) chunk.Add(TextureImageChunk(image));
    return chunk;
}

SceneChunk TextureChunk(const TextureFields& texture) {
    SceneChunk chunk(kTextureChunk);
    // The mipmap count comes from the fields and is not derived from the images, so a caller can
    // announce more levels than it supplies.
    TextureHeader(chunk, texture, false);
    for (const TextureImage& image : texture.images) chunk.Add(TextureImageChunk(image));
    return chunk;
}

SceneChunk TextureChunkV13(const TextureFields& texture) {
    SceneChunk chunk(kTextureChunkV13);
    TextureHeader(chunk, texture, true);
    for (const TextureImage& image : texture.images) chunk.Add(TextureImageChunkV13(image));
    return chunk;
}

std::string PatternPng(int width, int height, uint32_t seed) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = PatternPixels(width, height, seed, true);
    return WritePng(spec);
}

std::vector<TextureImage> MipmapPngs(int side, int levels, uint32_t seed) {
    std::vector<TextureImage> images;
    for (int level = 0; level < levels; ++level) {
        // Halves the side per level and stops at 1: a side of 4 with four levels gives 4, 2, 1, 1.
        // The level must stay below the bit width of int, or the shift is undefined.
        const int s = side >> level > 0 ? side >> level : 1;
        TextureImage image;
        image.name = "level" + std::to_string(level);
        // Each level gets its own seed, so a level is not just a smaller copy of the one above.
        image.data = PatternPng(s, s, seed + static_cast<uint32_t>(level));
        images.push_back(image);
    }
    return images;
}

std::vector<NamedScene> ShaderScenes() {
    auto texture = [](const std::string& name, int side, int levels, uint32_t seed) {
        TextureFields t;
        t.name = name;
        // Count and images agree here; the faulty variants below change one of them afterwards.
        t.mipmaps = static_cast<uint32_t>(levels);
        t.images = MipmapPngs(side, levels, seed);
        return t;
    };
    // Puts a single chunk under a root, the form each scene is stored in.
    auto one = [](SceneChunk chunk) {
        SceneChunk root;
        root.Add(std::move(chunk));
        return root;
    };
    std::vector<NamedScene> scenes;

    // Textures of both generations, then the shaders and materials that use them.
    SceneChunk shaded;
    shaded.Add(TextureChunk(texture("stone", 16, 3, 1)));
    shaded.Add(TextureChunkV13(texture("old", 8, 2, 2)));
    TextureFields volume = texture("volume", 8, 1, 3);
    // Copied before the clear below, which would otherwise lose the images. The texture chunk then
    // holds only its header, and the images go into the volume sub-chunk added to it.
    const std::vector<TextureImage> volumeImages = volume.images;
    volume.images.clear();
    SceneChunk volumeChunk = TextureChunk(volume);
    volumeChunk.Add(TextureVolumeChunk(volumeImages));
    shaded.Add(volumeChunk);
    // Slot 2 is left out, so the set of sky textures has a gap.
    for (const char* slot : {"ARAMSky.bmp.0", "ARAMSky.bmp.1", "ARAMSky.bmp.3"})
        shaded.Add(TextureChunk(texture(slot, 8, 1, 4)));
    // The textures named by these shaders, "stone", "old" and "volume", are added to the same
    // scene above.
    shaded.Add(ShaderChunk("lit", "simple",
                           {ShaderData("notes", "abc"), ShaderTexture("TEX", "stone"), ShaderInt("LIT", 1),
                            ShaderInt("BLMD", 2), ShaderFloat("SHIN", 8.0f), ShaderColour("DIFF", 0xFF804020),
                            ShaderColour("ENVB", 0x80FFFFFF), ShaderVector("VECT", 1, 2, 3),
                            ShaderMatrix("MATX", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}));
    shaded.Add(
        ShaderChunk("shiny", "environment", {ShaderTexture("TEX", "old"), ShaderTexture("ENVM", "volume")}));
    MaterialPass pass;
    pass.texture = "stone";
    pass.lighting = 1;
    pass.blendMode = 3;
    // The second pass is all defaults and names no texture.
    shaded.Add(MaterialChunk("material", {pass, MaterialPass{}}));
    scenes.push_back({"shaders_and_textures.m3d", shaded});

    // A texture named by a file on the disc, in both generations.
    TextureFields onDisc;
    onDisc.name = "ondisc";
    TextureImage fileImage;
    fileImage.name = "file";
    // The data stays empty, and setting the file name makes ImageFields write the file sub-chunk.
    // The stored name has a single backslash.
    fileImage.file = "textures\\pattern.png";
    onDisc.images = {fileImage};
    SceneChunk files;
    files.Add(TextureChunk(onDisc));
    files.Add(TextureChunkV13(onDisc));
    scenes.push_back({"texture_files.m3d", files});

    // Faults.
    SceneChunk cutShader(kShaderChunk);
    cutShader.String("cut").U32(0);
    scenes.push_back({"shader_cut.m3d", one(cutShader)});
    SceneChunk cutParameter = ShaderChunk("cutparam", "simple");
    // Two of the sixteen matrix floats, inside a shader that is otherwise complete.
    cutParameter.Child(kShaderMatrixChunk).U32(ParameterCode("MATX")).F32(1).F32(2);
    scenes.push_back({"shader_parameter_cut.m3d", one(cutParameter)});
    SceneChunk cutPass(kMaterialChunk);
    cutPass.String("cutpass").U32(0).U32(0);
    // The pass ends before its texture name.
    cutPass.Child(kMaterialPassChunk).String("pass").U32(0);
    scenes.push_back({"material_pass_cut.m3d", one(cutPass)});
    scenes.push_back(
        {"shader_long_name.m3d", one(ShaderChunk(std::string(255, 'n'), std::string(255, 't')))});
    SceneChunk cutTexture(kTextureChunk);
    // Stops within the zero words, before the bits per pixel.
    cutTexture.String("cut").U32(0).U32(0);
    scenes.push_back({"texture_cut.m3d", one(cutTexture)});
    TextureFields cutImage = texture("cutimage", 8, 1, 5);
    // The size is still -1, so the stated size follows the halved data. The chunk agrees with
    // itself and only the PNG inside is incomplete.
    cutImage.images[0].data.resize(cutImage.images[0].data.size() / 2);
    scenes.push_back({"texture_png_cut.m3d", one(TextureChunk(cutImage))});
    TextureFields many = texture("many", 8, 2, 6);
    // Announces six levels while two images are present.
    many.mipmaps = 6;
    scenes.push_back({"texture_more_levels_than_images.m3d", one(TextureChunk(many))});
    // Copies the faulty fields, so both generations are tested with the same images and the same
    // wrong count.
    TextureFields manyV13 = many;
    manyV13.name = "manyV13";
    scenes.push_back({"texture_v13_more_levels_than_images.m3d", one(TextureChunkV13(manyV13))});
    TextureFields past = texture("past", 8, 1, 7);
    // The stated size is 100 more than the bytes written: 500 bytes of data would be announced as
    // 600. A reader that relies on it would run past the end of the chunk.
    past.images[0].size = static_cast<int64_t>(past.images[0].data.size()) + 100;
    scenes.push_back({"texture_size_past_chunk.m3d", one(TextureChunk(past))});
    TextureFields pastV13 = past;
    pastV13.name = "pastV13";
    scenes.push_back({"texture_v13_size_past_chunk.m3d", one(TextureChunkV13(pastV13))});
    TextureFields longName = texture(std::string(255, 'x'), 8, 1, 8);
    longName.images[0].name = std::string(255, 'y');
    scenes.push_back({"texture_long_name.m3d", one(TextureChunk(longName))});
    SceneChunk badSky;
    // The slot numbers are negative, too large for 32 bits, or followed by a letter; the last name
    // has an underscore where the others have a dot.
    for (const char* name : {"ARAMSky.bmp.-1", "ARAMSky.bmp.99999999999", "ARAMSky.bmp.4x", "ARAMSky_bmp.2"})
        badSky.Add(TextureChunk(texture(name, 8, 1, 9)));
    // No texture of this name is in the scene, so the lookup has nothing to find.
    badSky.Add(ShaderChunk("unknown", "simple", {ShaderTexture("TEX", "nosuchtexture")}));
    scenes.push_back({"sky_names_and_unknown_texture.m3d", badSky});
    return scenes;
}

}  // namespace zvtools
