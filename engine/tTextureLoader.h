// Scene-file loaders of textures. The pixels are embedded image files (or names of image files)
// that the loader's image factory decodes straight into the device texture, one image per mipmap
// level.
//
// Texture chunk 0x19000: name, three words, bits per pixel (the factory's image depth), alpha
// depth, mipmap count, texture type, usage, priority; then images 0x19001 (image k fills level k)
// or volumes 0x19004 (only their first image is used, as a plain texture), whichever kind comes
// first, at most max(count, 1) of them. An image is a name, six words, the format of its data,
// then 0x19002 (u32 size and an embedded image file) or 0x19003 (an image file's name, decoded by
// its extension).
//
// The older chunk 0x3500 has one more word before the type; its image sub-chunks (ids not checked)
// hold 0x3511 (embedded data) or 0x3512 (a file name). Levels past 0 are read only when the device
// texture has mipmaps.
//
// A texture named "ARAMSky.bmp.N" is copied, once decoded, into slot N of the sky buffer in audio
// RAM (at g_pTextureAramAddress + N x the level's size); slots above 1 are not stored.
#pragma once
#include <cstdint>

#include "tFileHandler.h"

class tImageFactory;
class tTexture;

// The audio-RAM address of the sky-slot buffer that the application reserves; the texture loader
// only reads it.
extern uint32_t g_pTextureAramAddress;

class tTextureLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x19000;
    static constexpr unsigned int IMAGE = 0x19001;
    static constexpr unsigned int IMAGE_DATA = 0x19002;
    static constexpr unsigned int IMAGE_FILE = 0x19003;
    static constexpr unsigned int VOLUME = 0x19004;
    // The sky buffer the application reserves: a slot is copied only when it ends inside it.
    static constexpr uint32_t SKY_BUFFER_BYTES = 8u << 20;
    static constexpr char SKY_PREFIX[] = "ARAMSky.bmp.";

    tTextureLoader();
    ~tTextureLoader() override;

    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // Reads the current image sub-chunk into level mipLevel of the texture, or into a new texture
    // when there is none yet. Returns the texture (null when a first decode fails). A null factory
    // means the loader's own.
    tTexture* LoadImage(tChunkFile* file, tImageFactory* factory, tTexture* texture, int mipLevel);
    // Reads the current volume sub-chunk: its first image that gives a texture, as a plain texture.
    tTexture* LoadVolumeImage(tChunkFile* file, tImageFactory* factory, tTexture* texture, int, int);

    // Null only when memory ran out.
    tImageFactory* GetFactory() const { return factory; }

private:
    tImageFactory* factory;
};

class tTextureLoaderV13 : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3500;
    static constexpr unsigned int IMAGE_DATA = 0x3511;
    static constexpr unsigned int IMAGE_FILE = 0x3512;

    tTextureLoaderV13();
    ~tTextureLoaderV13() override;

    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // As tTextureLoader::LoadImage, with 0x3511 for data and 0x3512 for a file name.
    tTexture* LoadImage(tChunkFile* file, tImageFactory* factory, tTexture* texture, int mipLevel);

    tImageFactory* GetFactory() const { return factory; }

private:
    tImageFactory* factory;
};
