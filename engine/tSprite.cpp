/*
 * Draws a picture as a grid of textured sections, none needing a texture larger than the device
 * takes. From an image, CalcSections makes the grid, FillSectionImage copies a section with its
 * border into a work image, the converter makes that a texture and BuildPoly writes four vertices;
 * ready-made textures are laid out by their own sizes instead. Border, picture size and scales
 * must be set before BuildPoly, and the colour after it, because it is stored in the vertices. The
 * loaders gather images or textures from a chunk and pass them to the matching constructor.
 */
#include "tSprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "gcPrimStream.h"
#include "mddiRenderContext.h"
#include "mddiShader.h"
#include "mddiTexture.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImage.h"
#include "tImageFactory.h"
#include "tImageLoader.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tTexture.h"

using OrvanicMathLibrary::Vector;

namespace {

constexpr unsigned int TEX = mddiParameterId("TEX\0");
constexpr unsigned int LIT = mddiParameterId("LIT\0");
constexpr unsigned int BLMD = mddiParameterId("BLMD");

// Sections never shrink below this texture side.
constexpr int SMALLEST_TEXTURE = 32;

mddiRenderContext* RenderDevice() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetRenderDevice() : nullptr;
}

// The converter of sprites built without one.
tImageConverter& SharedConverter() {
    static tImageConverter converter;
    return converter;
}

void Warn(const char* loader, const char* name, const char* why) {
    tDebug::Log(tDebug::DEBUG_WARNING) << loader << " - sprite " << name << ": " << why << LOG_END;
}

// Has no default to fall back on, unlike m3d::FindShader: on null the sprite constructor makes a
// shader of its own.
tShader* FindShader(tEntityStore* store, const char* name) {
    tSafeEntityCaster<tShader> shaders;
    return store ? tSafeEntityCaster<tShader>::As(store->Find(shaders, tEntity::MakeUID(name))) : nullptr;
}

}  // namespace

// ---- Sections ----

int tSprite::SectionSize(int remaining, int largest, int smallest, int b) {
    // Cuts the next section off what remains of a side. With largest 254, smallest 30 and b 1, a
    // side of 300 gives 254, then 30 from the remaining 46 (the power of two 32 less two borders),
    // then the last 16 whole.
    if (remaining <= smallest) return remaining;
    if (remaining >= largest) return largest;
    int power = 1;
    while (power <= remaining / 2) power *= 2;
    // At least 1, because the loops in CalcSections step by this value and would stand still on 0.
    return std::max(power - 2 * b, 1);
}

tSprite::Section* tSprite::CalcSections(int width, int height, int largest, int smallest, int b, int* columns,
                                        int* rows) {
    *columns = *rows = 0;
    // A largest below 1 means that the borders use up the whole texture; the steps below could
    // then fail to advance. The caller sees null with 0 columns and rows.
    if (width < 1 || height < 1 || largest < 1) return nullptr;
    int cols = 0, rowCount = 0;
    // Counts with the same steps as the filling loops below, which must stay so or index would run
    // past the array.
    for (int x = 0; x < width; x += SectionSize(width - x, largest, smallest, b)) ++cols;
    for (int y = 0; y < height; y += SectionSize(height - y, largest, smallest, b)) ++rowCount;
    auto* sections = new (std::nothrow) Section[static_cast<size_t>(cols) * static_cast<size_t>(rowCount)];
    if (!sections) return nullptr;
    int index = 0;
    for (int x = 0; x < width;) {
        const int w = SectionSize(width - x, largest, smallest, b);
        for (int y = 0; y < height;) {
            const int h = SectionSize(height - y, largest, smallest, b);
            // Right and bottom are exclusive. The order is down one column, then on to the next
            // column to the right.
            sections[index++] = {x, y, x + w, y + h, w, h};
            y += h;
        }
        x += w;
    }
    *columns = cols;
    *rows = rowCount;
    return sections;
}

void tSprite::FillSectionImage(tImage* work, tImage* source, const Section& s, int b, int texWidth, int texHeight) {
    work->SetSize(texWidth, texHeight);
    // One work image serves all the sections of a sprite, so the pixels of the section before are
    // cleared away.
    work->Clear(0);
    if (!work->GetPixels() || !source) return;
    // The block is the section plus b pixels of its neighbours, cut off at the picture's edges.
    // Where the left or top is cut, dx and dy make up for it, so the section's own first pixel
    // lands at (b, b). With b 1, a section at left 0 is copied from 0 to column 1, and one at left
    // 30 is copied from 29 to column 0.
    const int x0 = std::max(s.left - b, 0), x1 = std::min(source->GetWidth(), s.right + b);
    const int y0 = std::max(s.top - b, 0), y1 = std::min(source->GetHeight(), s.bottom + b);
    const int dx = std::max(b - s.left, 0), dy = std::max(b - s.top, 0);
    work->CopyRegion(source, x0, y0, x1 - x0, y1 - y0, dx, dy);
    // The block as it landed in the work image; everything around it repeats its nearest edge pixel.
    const int left = dx, right = std::min(dx + (x1 - x0), texWidth) - 1;
    const int top = dy, bottom = std::min(dy + (y1 - y0), texHeight) - 1;
    // std::clamp below needs its lower bound not to exceed its upper one, so an empty block stops
    // here.
    if (right < left || bottom < top) return;
    // An 8-bit image is filled with palette indices and not colours, so the edge pixels are read
    // as indices as well.
    auto* work8 = work->GetDepth() == 8 ? static_cast<tImage8*>(work) : nullptr;
    for (int y = 0; y < texHeight; ++y) {
        const int sy = std::clamp(y, top, bottom);
        for (int x = 0; x < texWidth; ++x) {
            // Pixels of the block itself are left alone. They are the only ones read, so the order
            // in which the rest is filled does not matter.
            if (y == sy && x >= left && x <= right) continue;
            const int sx = std::clamp(x, left, right);
            work->SetColour(x, y, work8 ? uint32_t(work8->GetPixelIndex(sx, sy)) : work->GetColour(sx, sy));
        }
    }
}

// ---- tSprite ----

void tSprite::SetBlitBorder(int value) {
    // A negative value keeps the border as it was; the section limits are still worked out anew.
    if (value >= 0) border = std::min(value, MAX_BORDER);
    mddiRenderContext* device = RenderDevice();
    const int largest = device ? device->GetMaxTextureDimension() : DEFAULT_TEXTURE_DIMENSION;
    // Leaves room for the border on both sides. A device limit of 256 and a border of 1 give
    // sections of at most 254, and 30 for the smallest texture.
    largestSection = std::max(largest, SMALLEST_TEXTURE) - 2 * border;
    smallestSection = SMALLEST_TEXTURE - 2 * border;
}

void tSprite::Bounds(int screenWidth, int screenHeight) {
    // Positions are in fractions of the screen: a picture 320 wide on a screen of 640 gets a width
    // of 0.5. A screen side of 0 or less gives a scale of 0, which flattens the sprite along that
    // axis and avoids the division.
    xScale = screenWidth > 0 ? 1.0f / static_cast<float>(screenWidth) : 0.0f;
    yScale = screenHeight > 0 ? 1.0f / static_cast<float>(screenHeight) : 0.0f;
    const float w = static_cast<float>(pictureWidth) * xScale, h = static_cast<float>(pictureHeight) * yScale;
    box.low = Vector(0.0f, 0.0f, 0.0f);
    box.high = Vector(w, h, 0.0f);
    sphere.centre = Vector(w * 0.5f, h * 0.5f, 0.0f);
    sphere.radius = std::sqrt(w * w + h * h);
}

// Comes back without a reference added; the constructors add the one that the destructor releases.
// It may be null, or have no device shader, in which case the two settings are left out.
tShader* tSprite::OwnShader(bool blended) {
    tShader* own = new (std::nothrow) tShader();
    if (mddiShader* device = own ? own->GetShader() : nullptr) {
        device->SetInt(LIT, 0);
        device->SetInt(BLMD, blended ? 1 : 0);
    }
    return own;
}

bool tSprite::AllocateSections(int count) {
    // Stays 0 until the vertices exist, so after a failed allocation SetColour and Display have
    // nothing to walk. An earlier array is not freed here, so call this once for a sprite.
    numSections = 0;
    vertices = count > 0 ? new (std::nothrow) sprVertex[static_cast<size_t>(count) * 4] : nullptr;
    if (count > 0 && !vertices) return false;
    numSections = count;
    return true;
}

// The image is read while the sections are built and no reference to it is kept. The order
// matters: the border decides the section sizes and Bounds the scales that BuildPoly uses.
tSprite::tSprite(tImage* image, tShader* spriteShader, int spriteBorder, int screenWidth, int screenHeight,
                 tImageConverter* converter) {
    SetBlitBorder(spriteBorder);
    pictureWidth = image ? image->GetWidth() : 0;
    pictureHeight = image ? image->GetHeight() : 0;
    Bounds(screenWidth, screenHeight);
    // A shader passed in is used with the settings it has; only one made here gets its blending
    // from the image's alpha.
    shader = spriteShader ? spriteShader : OwnShader(image && image->GetHasAlpha());
    if (shader) shader->AddRef();
    if (image) BuildSections(image, converter);
    SetColour(0xFFFFFFFFu);
}

// Takes over the array and one reference on each texture in it, whether or not all of them find a
// place in the layout. Null entries are allowed.
tSprite::tSprite(tTexture** sectionTextures, int width, int height, int count, tShader* spriteShader,
                 int spriteBorder, int screenWidth, int screenHeight, tImageConverter*) {
    SetBlitBorder(spriteBorder);
    textures = sectionTextures;
    numTextures = sectionTextures ? std::max(count, 0) : 0;
    pictureWidth = std::max(width, 0);
    pictureHeight = std::max(height, 0);
    Bounds(screenWidth, screenHeight);
    shader = spriteShader ? spriteShader : OwnShader(true);
    if (shader) shader->AddRef();
    // One section a texture, as far as they go.
    if (AllocateSections(numTextures)) {
        int used = 0;
        // Fills rows from left to right, each texture covering its size less two borders. With a
        // border of 1 and a picture 300 wide, textures 256 and 64 wide cover -1 to 253 and 253 to
        // 315, which ends the row. The next row starts below by the height of the last section
        // placed.
        for (int y = -border; y < pictureHeight && used < numTextures;) {
            int rowHeight = 0;
            for (int x = -border; x < pictureWidth && used < numTextures;) {
                tTexture* texture = textures[used];
                mddiTexture* device = texture ? texture->GetTexture() : nullptr;
                const int tw = device ? device->GetWidth() : 0, th = device ? device->GetHeight() : 0;
                // A texture larger than the picture holds all of that side, so the section takes
                // the picture's size. A missing texture counts as 0 and fails the test below.
                const int w = tw > pictureWidth ? pictureWidth : tw - 2 * border;
                const int h = th > pictureHeight ? pictureHeight : th - 2 * border;
                if (w < 1 || h < 1) {
                    // A texture too small to hold a section (or missing) ends the layout.
                    y = pictureHeight;
                    break;
                }
                BuildPoly(used++, {x, y, x + w, y + h, w, h}, tw, th);
                x += w;
                rowHeight = h;
            }
            y += rowHeight;
        }
        // Only the sections laid out are drawn. numTextures keeps the full count, so the
        // destructor releases the textures left over as well.
        numSections = used;
    }
    SetColour(0xFFFFFFFFu);
}

tSprite::~tSprite() {
    if (shader) shader->Release();
    for (int i = 0; i < numTextures; ++i)
        if (textures[i]) textures[i]->Release();
    delete[] textures;
    delete[] vertices;
}

void tSprite::BuildSections(tImage* image, tImageConverter* converter) {
    tImageConverter& convert = converter ? *converter : SharedConverter();
    int columns = 0, rows = 0;
    Section* sections = CalcSections(pictureWidth, pictureHeight, largestSection, smallestSection, border, &columns, &rows);
    const int count = columns * rows;
    // Nothing has been allocated yet, so an empty picture simply leaves the sprite without
    // sections.
    if (!sections) return;
    tImage* work = nullptr;
    if (image->GetDepth() == 8) {
        if (auto* work8 = new (tImage::ALLOC_TEMP) tImage8()) {
            // Sections of an 8-bit picture share its palette, which is what allows
            // FillSectionImage to copy plain indices.
            work8->SetPalette(static_cast<tImage8*>(image)->GetPalette(), tImage8::PALETTE_ENTRIES);
            work = work8;
        }
    } else {
        work = new (tImage::ALLOC_TEMP) tImage32();
    }
    textures = work ? new (std::nothrow) tTexture*[static_cast<size_t>(count)]() : nullptr;
    if (textures && AllocateSections(count)) {
        // Set only when both the table and the vertices exist; otherwise the table is dropped
        // below and the sprite has no sections.
        numTextures = count;
        // Held across the loop, so that a converter taking and dropping a reference of its own
        // does not destroy the image between sections.
        work->AddRef();
        work->SetColourKeyEnabled(image->GetColourKeyEnabled());
        work->SetHasAlpha(image->GetHasAlpha());
        work->SetAlphaDepth(image->GetAlphaDepth());
        work->CopyName(image);
        for (int i = 0; i < count; ++i) {
            const Section& s = sections[i];
            // With a border of 1, sections of 16 and 30 both get a texture side of 32, and one of
            // 254 gets 256. A short section does not fill its texture; FillSectionImage repeats
            // its edge pixels over the rest.
            const int tw = s.width <= smallestSection ? SMALLEST_TEXTURE : s.width + 2 * border;
            const int th = s.height <= smallestSection ? SMALLEST_TEXTURE : s.height + 2 * border;
            FillSectionImage(work, image, s, border, tw, th);
            textures[i] = convert.ImageToTexture(work, false);
            if (textures[i]) textures[i]->AddRef();
            BuildPoly(i, s, tw, th);
        }
    } else {
        delete[] textures;
        textures = nullptr;
    }
    // Also right where no reference was added, since Release destroys at a count of 0 as at 1.
    if (work) work->Release();
    delete[] sections;
}

// Writes vertices 4 * index to 4 * index + 3, which AllocateSections must have made.
void tSprite::BuildPoly(int index, const Section& s, int texWidth, int texHeight) {
    const float b = static_cast<float>(border), tw = static_cast<float>(texWidth), th = static_cast<float>(texHeight);
    // Texture coordinates skip the border. For a border of 1, a section 30 wide and a texture 32
    // wide, u runs from 1.5 / 32 to 31.5 / 32. v is turned over, so the section's top row has the
    // larger v.
    const float uLeft = (b + 0.5f) / tw, uRight = (b + static_cast<float>(s.width) + 0.5f) / tw;
    const float vTop = 1.0f - (b + 0.25f) / th, vBottom = 1.0f - (b + static_cast<float>(s.height) + 0.25f) / th;
    const float xL = static_cast<float>(s.left) * xScale, xR = static_cast<float>(s.right) * xScale;
    // Sections count y downwards from the picture's top, positions upwards from its bottom: in a
    // picture 200 high, a section from 0 to 30 spans 200 down to 170 before scaling.
    const float yT = static_cast<float>(pictureHeight - s.top) * yScale;
    const float yB = static_cast<float>(pictureHeight - s.bottom) * yScale;
    // Lower right, lower left, upper right, upper left: as a triangle strip, this order makes two
    // triangles that cover the rectangle.
    const float corners[4][4] = {{xR, yB, uRight, vBottom}, {xL, yB, uLeft, vBottom}, {xR, yT, uRight, vTop},
                                 {xL, yT, uLeft, vTop}};
    for (int k = 0; k < 4; ++k) {
        sprVertex& v = vertices[4 * index + k];
        v.position[0] = corners[k][0], v.position[1] = corners[k][1], v.position[2] = 0.0f;
        v.colour = 0xFFFFFFFFu;
        v.uv[0] = corners[k][2], v.uv[1] = corners[k][3];
    }
}

void tSprite::SetColour(mddiColour c) {
    colour = c;
    // The colour lives in the vertices, so a change shows from the next Display on, and vertices
    // built later would not have it.
    for (int i = 0; i < 4 * numSections; ++i) vertices[i].colour = c;
}

void tSprite::Display() {
    mddiRenderContext* device = RenderDevice();
    if (!device) return;
    mddiShader* deviceShader = shader ? shader->GetShader() : nullptr;
    for (int i = 0; i < numSections; ++i) {
        mddiTexture* texture = textures && textures[i] ? textures[i]->GetTexture() : nullptr;
        // A section whose texture could not be made is left out and the others are still drawn.
        if (!texture) continue;
        // The sections share one shader but have a texture each, so the texture is set before
        // BeginPrims and each section is a primitive of its own.
        if (deviceShader) deviceShader->SetTexture(TEX, texture);
        gcPrimStream* stream = device->BeginPrims(deviceShader, PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR | 1u, 4);
        if (stream)
            for (int k = 0; k < 4; ++k) {
                const sprVertex& v = vertices[4 * i + k];
                const mddiVector position(v.position[0], v.position[1], v.position[2]);
                const mddiVector2 uv{v.uv[0], v.uv[1]};
                stream->Vertex(&position, v.colour, &uv);
            }
        device->EndPrims(stream);
    }
}

void tSprite::GetBoundingBox(tBox3D* out) {
    if (out) *out = box;
}

void tSprite::GetBoundingSphere(tSphere* out) {
    if (out) *out = sphere;
}

// ---- tSpriteLoader ----

tSpriteLoader::tSpriteLoader()
    : tSimpleChunkHandler(CHUNK_ID), imageLoader(new (std::nothrow) tImageLoader()),
      factory(new (std::nothrow) tImageFactory()) {
    (void)flag;
    // The image loader is counted and gets this object's reference, while the factory is simply
    // deleted in the destructor. Either is null if its allocation failed, which LoadObject checks.
    if (imageLoader) imageLoader->AddRef();
}

tSpriteLoader::~tSpriteLoader() {
    if (imageLoader) imageLoader->Release();
    delete factory;
}

namespace {

// The older image chunk's fields: name, version, width, height (ignored), bits per pixel (the
// factory's image depth from here on), palettised (ignored), has alpha, format.
struct OldImageFields {
    char name[tChunkFile::STRING_BUFFER_SIZE];
    uint32_t hasAlpha;
    tImageHandler::Format format;
};

// Must run before ReadOldImageData, because the sub-chunks start right after these fields and the
// factory needs the depth to decode them.
void ReadOldImageFields(tChunkFile* chunks, tImageFactory* factory, OldImageFields* f) {
    tFile* file = chunks->GetFile();
    chunks->GetString(f->name);
    file->GetDWord();  // version
    file->GetDWord();  // width
    file->GetDWord();  // height
    factory->imageDepth = static_cast<int>(file->GetDWord());
    file->GetDWord();  // palettised
    f->hasAlpha = file->GetDWord();
    f->format = tImageHandler::FormatFromFile(file->GetDWord());
}

// The older image chunk's sub-chunks: embedded data (a size, then the file) and file names, each
// decoded by `decode(inset or null, size, file name or null)`; the last object made is the result.
template <class T, class Decode>
T* ReadOldImageData(tChunkFile* chunks, Decode decode) {
    tFile* file = chunks->GetFile();
    T* result = nullptr;
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        T* decoded = nullptr;
        // Image readers set the byte order their format needs; the scene file's own is put back.
        const bool byteSwap = file->GetByteSwap();
        if (id == tSpriteLoader::OLD_IMAGE_DATA_ID) {
            const int size = static_cast<int32_t>(file->GetDWord());
            tFile* inset = chunks->BeginInset();
            decoded = decode(inset, size, nullptr);
            chunks->EndInset(inset);
        } else if (id == tSpriteLoader::OLD_IMAGE_FILE_ID) {
            char fileName[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(fileName);
            decoded = decode(nullptr, -1, fileName);
        }
        file->SetByteSwap(byteSwap);
        if (decoded) {
            // No reference has been added to the earlier object here, so this destroys it unless
            // somebody else holds it. The result is likewise returned without one, and the caller
            // adds its own.
            if (result) result->Release();
            result = decoded;
        }
        chunks->EndChunk();
    }
    return result;
}

}  // namespace

tImage* tSpriteLoader::LoadImage(tChunkFile* chunks, int) {
    OldImageFields f;
    ReadOldImageFields(chunks, factory, &f);
    tImage* image = ReadOldImageData<tImage>(chunks, [&](tFile* inset, int, const char* fileName) {
        return inset ? factory->ParseAsImage(inset, f.name, f.format) : factory->LoadAsImage(fileName, f.name);
    });
    // The chunk's word decides, whatever the decoder found: only a 1 means alpha.
    if (image) image->SetHasAlpha(f.hasAlpha == 1);
    return image;
}

tTexture* tSpriteLoader::LoadTexture(tChunkFile* chunks, int) {
    OldImageFields f;
    ReadOldImageFields(chunks, factory, &f);
    // Raw formats carry their texture type in the format number: the first gives type 13, the next
    // 14, and so on. The hints must be set before the data is decoded.
    if (f.format >= tImageHandler::FORMAT_RAW_FIRST && f.format <= tImageHandler::FORMAT_RAW_LAST)
        factory->SetTextureHints(8, 0, static_cast<mddiTextureType>(13 + (f.format - tImageHandler::FORMAT_RAW_FIRST)),
                                 TEXTURE_USAGE_DEFAULT);
    return ReadOldImageData<tTexture>(chunks, [&](tFile* inset, int size, const char* fileName) {
        return inset ? factory->ParseAsTexture(inset, f.name, size, f.format) : factory->LoadAsTexture(fileName, f.name);
    });
}

tEntity* tSpriteLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    static const char* const self = "tSpriteLoader";
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const int screenWidth = static_cast<int32_t>(file->GetDWord());
    const int screenHeight = static_cast<int32_t>(file->GetDWord());
    char shaderName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(shaderName);
    const int pictureWidth = static_cast<int32_t>(file->GetDWord());
    const int pictureHeight = static_cast<int32_t>(file->GetDWord());
    const uint32_t count = file->GetDWord();
    const uint32_t withTextures = file->GetDWord();
    // Stands until the sprite is complete, so the early returns below report failure without
    // setting it.
    status = LOAD_ERROR;
    if (chunks->HasError() || !imageLoader || !factory) return nullptr;
    tTexture** textures = nullptr;
    // Section textures are expected for a count above 1 or a set flag; a count of 1 without the
    // flag means a single picture. The count is checked against the chunk's length before the
    // table is allocated, in 64 bits so that a huge count cannot wrap round.
    if (count > 1 || withTextures != 0) {
        // Every section texture is a chunk of at least a header.
        if (uint64_t{count} * tChunkFile::HEADER_SIZE > chunks->GetCurrentChunkLength()) {
            Warn(self, name, "more section textures than the chunk holds");
            return nullptr;
        }
        // The table is zeroed, so places that no chunk fills stay null. Its being non-null is also
        // what sends older image chunks to LoadTexture below.
        textures = new (std::nothrow) tTexture*[count ? count : 1]();
        if (!textures) return nullptr;
    }
    tImage* picture = nullptr;
    uint32_t loaded = 0;
    auto keepPicture = [&](tImage* image) {
        // The new image gets its reference before the old one loses its own, in case both are the
        // same object. The last image read is the one kept, and a null one drops the image before
        // it.
        if (image) image->AddRef();
        if (picture) picture->Release();
        picture = image;
    };
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == tImageLoader::CHUNK_ID) {
            keepPicture(imageLoader->LoadImage(chunks, 32));
        } else if (id == OLD_IMAGE_ID && textures) {
            if (loaded < count) {
                textures[loaded] = LoadTexture(chunks, 0);
                if (textures[loaded]) textures[loaded]->AddRef();
                // Counts textures that failed to load as well, so the later ones keep their places
                // in the layout.
                ++loaded;
            } else {
                Warn(self, name, "section textures past the count are skipped");
            }
        } else if (id == OLD_IMAGE_ID) {
            keepPicture(LoadImage(chunks, 0));
        }
        chunks->EndChunk();
    }
    tShader* shader = FindShader(store, shaderName);
    tSprite* sprite = nullptr;
    if (chunks->HasError()) {
        // The chunk reader said why.
    } else if (picture) {
        // A picture goes before section textures: if the chunk held both, the textures are
        // released below.
        sprite = new (std::nothrow) tSprite(picture, shader, 1, screenWidth, screenHeight, &converter);
    } else if (textures) {
        if (loaded < count) Warn(self, name, "fewer section textures than the count");
        sprite = new (std::nothrow) tSprite(textures, pictureWidth, pictureHeight, static_cast<int>(count), shader, 1,
                                            screenWidth, screenHeight, &converter);
        // The sprite now owns the table and its references, so the clean-up below must not touch
        // them. If the allocation failed, the table is still ours and is released there.
        if (sprite) textures = nullptr;
    } else {
        Warn(self, name, "no picture and no section textures");
    }
    if (textures) {
        for (uint32_t i = 0; i < loaded; ++i)
            if (textures[i]) textures[i]->Release();
        delete[] textures;
    }
    // The sprite has copied the picture into its own textures and needs it no longer.
    if (picture) picture->Release();
    if (sprite) {
        sprite->SetName(name);
        status = LOAD_OK;
    }
    return sprite;
}

// ---- tSpriteLoaderV13 ----

tSpriteLoaderV13::tSpriteLoaderV13() : tSimpleChunkHandler(CHUNK_ID), imageLoader(new (std::nothrow) tImageLoader()) {
    (void)flag;
    if (imageLoader) imageLoader->AddRef();
}

tSpriteLoaderV13::~tSpriteLoaderV13() {
    if (imageLoader) imageLoader->Release();
}

// Reads a chunk that holds only a picture: no size, count or section textures, and image chunks of
// the older kind are passed over.
tEntity* tSpriteLoaderV13::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const int screenWidth = static_cast<int32_t>(file->GetDWord());
    const int screenHeight = static_cast<int32_t>(file->GetDWord());
    char shaderName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(shaderName);
    status = LOAD_ERROR;
    if (chunks->HasError() || !imageLoader) return nullptr;
    tImage* picture = nullptr;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == tImageLoader::CHUNK_ID) {
            tImage* image = imageLoader->LoadImage(chunks, 32);
            // As in tSpriteLoader, the new image is referenced before the earlier one is released,
            // and the last one read is kept.
            if (image) image->AddRef();
            if (picture) picture->Release();
            picture = image;
        }
        chunks->EndChunk();
    }
    if (!picture) {
        // Silent after a read error, so that a broken chunk is not reported as one lacking a
        // picture.
        if (!chunks->HasError()) Warn("tSpriteLoaderV13", name, "no picture");
        return nullptr;
    }
    tSprite* sprite = nullptr;
    if (!chunks->HasError())
        sprite = new (std::nothrow) tSprite(picture, FindShader(store, shaderName), 1, screenWidth, screenHeight, &converter);
    // Reached after a read error too: the picture is then released, no sprite is made and the
    // status stays LOAD_ERROR.
    picture->Release();
    if (sprite) {
        sprite->SetName(name);
        status = LOAD_OK;
    }
    return sprite;
}
