// Sprites: 2D pictures of any size drawn as textured quads. A picture larger than the device's
// largest texture is cut into a grid of sections, each its own power-of-two texture with a border
// of replicated edge pixels, so that filtering does not bleed across the seams. Positions are
// screen fractions of the screen the sprite was built for, y upwards from the picture's bottom.
#pragma once
#include <cstdint>

#include "tDrawable.h"
#include "tFileHandler.h"
#include "tImageConverter.h"

class tChunkFile;
class tImage;
class tImageFactory;
class tImageLoader;
class tShader;
class tTexture;

struct sprVertex {
    float position[3];
    mddiColour colour;
    float uv[2];
    sprVertex() {}
};

class tSprite final : public tDrawable {
public:
    // A section of the picture, pixels from its top left.
    struct Section {
        int left, top, right, bottom, width, height;
    };
    // A texture side for sections when no render context is there to ask.
    static constexpr int DEFAULT_TEXTURE_DIMENSION = 1024;
    static constexpr int MAX_BORDER = 15;

    // The picture cut into sections of textures made by the converter (a shared one when null);
    // with no shader, an unlit one blended by the picture's alpha flag.
    tSprite(tImage* image, tShader* shader, int border, int screenWidth, int screenHeight, tImageConverter* converter);
    // Sections over the caller's textures (the array, array new, and its references become the
    // sprite's), laid out left to right and row after row until the picture is covered or the
    // textures run out; with no shader, an unlit blended one.
    tSprite(tTexture** textures, int width, int height, int count, tShader* shader, int border, int screenWidth,
            int screenHeight, tImageConverter* converter);
    // Releases the shader and every section texture.
    ~tSprite() override;

    // Each section with a texture as one textured strip of four vertices.
    void Display() override;
    void GetBoundingBox(tBox3D* box) override;
    void GetBoundingSphere(tSphere* sphere) override;

    // A negative border keeps the current one (borders are held to 0 to 15); the section sizes
    // follow the current render context's largest texture. Built sections do not change.
    void SetBlitBorder(int border);
    // Into every vertex.
    void SetColour(mddiColour colour);
    mddiColour GetColour() const { return colour; }

    int GetNumSections() const { return numSections; }
    const sprVertex* GetVertices(int section) const { return vertices + 4 * section; }
    tTexture* GetSectionTexture(int section) const { return textures[section]; }
    tShader* GetShader() const { return shader; }
    int GetBorder() const { return border; }
    int GetLargestSection() const { return largestSection; }
    int GetSmallestSection() const { return smallestSection; }

    // The width (or height) of the next section for the remaining extent.
    static int SectionSize(int remaining, int largest, int smallest, int border);
    // The grid of sections, column by column (all rows of the first column first); the caller frees
    // it with array delete. Null when there is nothing to cut.
    static Section* CalcSections(int width, int height, int largest, int smallest, int border, int* columns,
                                 int* rows);
    // Fills a texture-sized image from the picture: the section's block with the border around it,
    // and beyond the picture's edges copies of its edge pixels.
    static void FillSectionImage(tImage* work, tImage* source, const Section& section, int border, int texWidth,
                                 int texHeight);

private:
    void Bounds(int screenWidth, int screenHeight);
    tShader* OwnShader(bool blended);
    bool AllocateSections(int count);
    void BuildSections(tImage* image, tImageConverter* converter);
    void BuildPoly(int index, const Section& section, int texWidth, int texHeight);

    int numSections = 0;
    sprVertex* vertices = nullptr;
    tTexture** textures = nullptr;  // one reference each
    int numTextures = 0;
    tShader* shader = nullptr;  // one reference
    mddiColour colour = 0xFFFFFFFFu;
    int pictureHeight = 0;
    int pictureWidth = 0;
    int border = 1;
    float xScale = 0.0f, yScale = 0.0f;
    tBox3D box;
    tSphere sphere;
    int largestSection = 0;
    int smallestSection = 0;
};

// Sprite chunk 0x19005: name, screen width and height, shader name, picture width and height,
// number of section textures, a flag (a texture array is read when the number is above 1 or the
// flag is set); sub-chunks 0x3510 (the picture) and 0x19001 (the next section texture, or the
// picture without a texture array). A section-texture count the chunk cannot hold is refused; a
// chunk with neither a picture nor textures gives no sprite (with a warning).
class tSpriteLoader final : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x19005;
    static constexpr unsigned int OLD_IMAGE_ID = 0x19001;
    static constexpr unsigned int OLD_IMAGE_DATA_ID = 0x19002;
    static constexpr unsigned int OLD_IMAGE_FILE_ID = 0x19003;

    tSpriteLoader();
    ~tSpriteLoader() override;
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // Stored and returned only.
    void SetNormalization(bool on) { normalization = on; }
    bool GetNormalization() const { return normalization; }
    // The current older image chunk read as an image, or as a texture (the caller's).
    tImage* LoadImage(tChunkFile* file, int unused);
    tTexture* LoadTexture(tChunkFile* file, int unused);

private:
    tImageConverter converter;
    tImageLoader* imageLoader;  // one reference
    tImageFactory* factory;
    bool flag = false;
    bool normalization = false;
};

// Older sprite chunk 0x3041: name, screen width and height, shader name; sub-chunk 0x3510 the
// picture. No picture: no sprite (with a warning).
class tSpriteLoaderV13 final : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3041;

    tSpriteLoaderV13();
    ~tSpriteLoaderV13() override;
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    void SetNormalization(bool on) { normalization = on; }
    bool GetNormalization() const { return normalization; }

private:
    tImageConverter converter;
    tImageLoader* imageLoader;  // one reference
    bool flag = false;
    bool normalization = false;
};
