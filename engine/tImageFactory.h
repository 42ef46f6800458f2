// The image factory: a set of image handlers, by registration order, that loads an image file by
// its name or parses embedded image data by its format. The texture, image, sprite and font chunk
// loaders each own one.
#pragma once
#include "tImageConverter.h"
#include "tImageHandler.h"

class tFile;
class tImage;
class tTexture;

class tImageFactory {
public:
    static constexpr int MAX_HANDLERS = 32;

    // The PNG, BMP, TGA, raw and DDS handlers, in that order, and the factory's converter.
    tImageFactory();
    // Releases every handler.
    ~tImageFactory();
    tImageFactory(const tImageFactory&) = delete;
    tImageFactory& operator=(const tImageFactory&) = delete;

    // The first handler, in registration order, that accepts the name (or the format); null when
    // none does.
    tImageHandler* FindHandler(const char* name);
    tImageHandler* FindHandler(tImageHandler::Format format);
    // Takes a reference and appends; false (nothing taken) for null or beyond 32 handlers.
    bool AddHandler(tImageHandler* handler);
    int GetHandlerCount() const { return handlerCount; }
    tImageHandler* GetHandler(int index) const {
        return index >= 0 && index < handlerCount ? handlers[index] : nullptr;
    }

    // Stored for every later texture decode.
    void SetTextureHints(int alphaDepth, int numMipMaps, mddiTextureType type, mddiTextureUsageHint usage);
    int GetAlphaDepth() const { return alphaDepth; }
    int GetNumMipMaps() const { return numMipMaps; }
    mddiTextureType GetTextureType() const { return textureType; }
    mddiTextureUsageHint GetUsageHint() const { return usageHint; }

    // Opens the disc file and decodes it with the handler its name picks, at the factory's image
    // depth; names the image entityName, or the file's name without folders when that is null.
    // Null when no handler takes the name or the file gives no image. The image is the caller's.
    tImage* LoadAsImage(const char* fileName, const char* entityName);
    // The same on the caller's file, from its position, with the handler of the format; the file
    // stays the caller's.
    tImage* ParseAsImage(tFile* file, const char* entityName, tImageHandler::Format format);

    // Opens the disc file and decodes it with the handler its name picks into a new texture, at
    // the factory's image depth and with its texture hints; named as LoadAsImage names images.
    // Null when no handler takes the name or the file gives no texture. The texture is the
    // caller's.
    tTexture* LoadAsTexture(const char* fileName, const char* entityName);
    // The same on the caller's file, from its position, with the handler of the format; `size` is
    // the embedded file's size (-1: unknown). The file stays the caller's.
    tTexture* ParseAsTexture(tFile* file, const char* entityName, int size, tImageHandler::Format format);
    // Decodes the disc file into a level of the caller's texture, with the builder's own defaults
    // (not the factory's hints); the file reads little-endian unless its reader sets another
    // order. Nothing happens without a texture, a file or a handler for its name.
    void LoadIntoTexture(const char* fileName, tTexture* texture, int mipLevel);
    // The same on the caller's file with the handler of the format, its byte order untouched.
    void ParseIntoTexture(tFile* file, tTexture* texture, tImageHandler::Format format, int mipLevel);

    tImageConverter* GetConverter() { return &converter; }

    // Bits per pixel asked of every decode: above 8 turns palettised files into 32-bit images.
    // Chunk loaders set it from their chunk before each decode.
    int imageDepth = 32;

private:
    tImage* Decode(tImageHandler* handler, tFile* file, const char* entityName);
    tTexture* DecodeTexture(tImageHandler* handler, tFile* file, const char* entityName, int size);

    int handlerCount = 0;
    tImageHandler* handlers[MAX_HANDLERS] = {};
    tImageConverter converter;
    int alphaDepth = 8;
    int numMipMaps = 0;
    mddiTextureType textureType = TEXTURE_RGB;
    mddiTextureUsageHint usageHint = TEXTURE_USAGE_DEFAULT;
};
