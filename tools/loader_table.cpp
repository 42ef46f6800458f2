// The default loaders' fixture rows.
#include "loader_table.h"

#include "lighting_scenes.h"

namespace zvtools {

namespace {

// Lists the loaders in one table and makes the smallest chunk for a given row or id. A null
// extension marks a chunk loader, and the lookups test that rather than the id. A row may carry a
// function that fills in a chunk; MinimalChunk creates the chunk with the row's id and then calls
// it, so the fillers leave the id alone. OneChunkOfEach finds rows by id and gathers their chunks
// under one root.
LoaderRow File(const char* name, const char* extension) { return {name, extension, 0, nullptr}; }
// Leaving out minimal stores a null pointer, and MinimalChunk then gives a chunk with the id and
// no fields.
LoaderRow Chunk(const char* name, uint32_t id, void (*minimal)(SceneChunk&) = nullptr) {
    return {name, nullptr, id, minimal};
}

// Smallest valid chunks: copied from the typed writers' fields.
void MinimalCamera(SceneChunk& chunk) { chunk.fields = CameraChunk({}).fields; }
void MinimalLight(SceneChunk& chunk) { chunk.fields = LightChunk({}).fields; }
// Copying the fields alone is enough because a default light has no optional part set, so
// NewLightChunk adds no sub-chunks that would be lost here.
void MinimalNewLight(SceneChunk& chunk) { chunk.fields = NewLightChunk({}).fields; }
void MinimalLightGroup(SceneChunk& chunk) { chunk.fields = LightGroupChunk("group", {}).fields; }
// An image chunk holding a 1 x 1 true-colour TGA.
void MinimalImage(SceneChunk& chunk) {
    // A TGA header is 18 bytes. Those set here are the image type (2, true colour), the low bytes
    // of width and height (1 and 1) and the pixel depth (24 bits); the rest stay 0, so there is no
    // id and no colour map.
    std::string tga(18, '\0');
    tga[2] = 2, tga[12] = 1, tga[14] = 1, tga[16] = 24;
    // One pixel as blue, green, red. The literal is appended up to its first zero byte, so a
    // colour byte of 0 written this way would cut the pixel short.
    tga += "\x30\x20\x10";
    chunk.String("image").U32(14).U32(1).U32(1).U32(32).U32(0).U32(0).U32(2);
    // The byte count goes before the bytes: 18 of header and 3 of pixel make 21.
    chunk.Child(0x3511).U32(static_cast<uint32_t>(tga.size())).Bytes(tga);
}

// A "simple" shader without parameters; a material without passes.
void MinimalShader(SceneChunk& chunk) { chunk.String("shader").U32(0).String("simple").U32(0).U32(0).U32(0).U32(0); }
void MinimalMaterial(SceneChunk& chunk) { chunk.String("material").U32(0).U32(0); }
// An image chunk as a sub-chunk of another chunk.
SceneChunk ImageSubChunk() {
    SceneChunk image(0x3510);
    MinimalImage(image);
    return image;
}
// A font of one glyph 'A' over a 1 x 1 sheet; sprites of a 1 x 1 picture.
void MinimalTextureFont(SceneChunk& chunk) {
    chunk.String("font").U32(0).F32(16.0f).F32(16.0f).U32(1).U32(640).U32(480).U32(1).U32(2).String("");
    chunk.Add(ImageSubChunk());
    chunk.Child(0x3065).U32(1).U32(0).U32(0).F32(1.0f).F32(1.0f).F32(0.0f).F32(0.0f).U32('A');
}
void MinimalImageFont(SceneChunk& chunk) {
    chunk.String("imagefont").U32(0).U32(16).U32(1);
    chunk.Add(ImageSubChunk());
    chunk.Child(0x3067).U32(1).U32(0).U32(0).U32(1).U32(1).U32(0).U32(0).U32('A');
}
void MinimalSprite(SceneChunk& chunk) {
    chunk.String("sprite").U32(640).U32(480).String("").U32(1).U32(1).U32(0).U32(0);
    chunk.Add(ImageSubChunk());
}
// Unlike MinimalSprite, the fields end at the empty string, with no four numbers after it.
void MinimalSpriteV13(SceneChunk& chunk) {
    chunk.String("sprite").U32(640).U32(480).String("");
    chunk.Add(ImageSubChunk());
}

}  // namespace

const std::vector<LoaderRow>& LoaderRows() {
    // Built on the first call and kept until the program ends, so references and pointers to rows
    // stay valid. The order is that of registration, not of ids (0x4A82 stands before 0x4A81); a
    // new row belongs at its loader's place.
    static const std::vector<LoaderRow> rows = {
        File("tM3DFileHandler", "m3d"),
        File("tTargaHandler", "tga"),
        File("tPNGHandler", "png"),
        File("tIPUHandler", "ipu"),
        File("tBMPHandler", "bmp"),
        File("tTypeFaceHandler", "ttf"),
        Chunk("tGeometryLoader", 0x10000),
        Chunk("tGeometryLoaderV13", 0x3100),
        Chunk("tTextureLoader", 0x19000),
        Chunk("tTextureLoaderV13", 0x3500),
        Chunk("tMaterialLoader", 0x3120, MinimalMaterial),
        Chunk("tShaderLoader", 0x11000, MinimalShader),
        Chunk("tCameraLoader", 0x2200, MinimalCamera),
        Chunk("tGameAttrLoader", 0x12000),
        Chunk("tLightLoader", 0x2300, MinimalLight),
        Chunk("tLocatorLoader", 0x14000),
        Chunk("tNewLightLoader", 0x13000, MinimalNewLight),
        Chunk("tLightGroupLoader", 0x2380, MinimalLightGroup),
        Chunk("tImageLoader", 0x3510, MinimalImage),
        Chunk("tTextureFontLoader", 0x3064, MinimalTextureFont),
        Chunk("tImageFontLoader", 0x3066, MinimalImageFont),
        Chunk("tSpriteLoader", 0x19005, MinimalSprite),
        Chunk("tSpriteLoaderV13", 0x3041, MinimalSpriteV13),
        Chunk("tBillboardQuadLoader", 0x17000),
        Chunk("tSkeletonLoader", 0x4500),
        Chunk("tPolySkinLoader", 0x10001),
        Chunk("tCompoundMeshLoader", 0x4510),
        Chunk("tCompositeDrawableLoader", 0x4512),
        Chunk("tPoseAnimationLoader", 0x4700),
        Chunk("tCameraAnimationLoader", 0x4900),
        Chunk("tLightAnimationLoader", 0x4980),
        Chunk("tVisibilityAnimationLoader", 0x4290),
        Chunk("tTextureAnimationLoader", 0x3520),
        Chunk("tFrameControllerLoader", 0x4520),
        Chunk("tMultiControllerLoader", 0x48A0),
        Chunk("tParticleForceLoader", 0x15650),
        Chunk("tParticlePointForceLoader", 0x15651),
        Chunk("tParticlePlaneForceLoader", 0x15652),
        Chunk("tParticleCollisionLoader", 0x15750),
        Chunk("tParticlePlaneCollisionLoader", 0x15751),
        Chunk("tParticleSystemLoader", 0x15000),
        Chunk("tParticleSystemLoaderV13", 0x2100),
        Chunk("tCoronaLoader", 0x16000),
        Chunk("tCoronaLoaderV13", 0x2400),
        Chunk("tLensFlareLoader", 0x16001),
        Chunk("tLensFlareLoaderV13", 0x2401),
        Chunk("Scenegraph::Loader", 0x120100),
        Chunk("Scenegraph::Loader16", 0x9100),
        Chunk("Scenegraph::TransformAnimationLoader", 0x9150),
        Chunk("tExpressionGroupLoader", 0x4A01),
        Chunk("tExpressionAnimationLoader", 0x4A10),
        Chunk("tExpressionMixerLoader", 0x4A20),
        Chunk("tVertexOffsetExpressionLoader", 0x4A82),
        Chunk("tVertexOffsetAnimationLoader", 0x4A81),
        File("tSEQFileHandler", "seq"),
    };
    return rows;
}

std::vector<LoaderRow> ChunkLoaderRows() {
    std::vector<LoaderRow> chunks;
    for (const LoaderRow& row : LoaderRows())
        if (!row.extension) chunks.push_back(row);
    return chunks;
}

SceneChunk MinimalChunk(const LoaderRow& row) {
    SceneChunk chunk(row.chunkId);
    if (row.minimal) row.minimal(chunk);
    return chunk;
}

SceneChunk OneChunkOfEach(const std::vector<uint32_t>& ids) {
    SceneChunk root;
    for (uint32_t id : ids) {
        const LoaderRow* found = nullptr;
        // The extension test keeps an id of 0 from matching the file handlers, whose rows hold 0.
        // The scan does not stop at a match, so a repeated id in the table would give its last
        // row.
        for (const LoaderRow& row : LoaderRows())
            if (!row.extension && row.chunkId == id) found = &row;
        // An id asked for twice gives two chunks.
        root.Add(found ? MinimalChunk(*found) : SceneChunk(id));
    }
    return root;
}

}  // namespace zvtools
