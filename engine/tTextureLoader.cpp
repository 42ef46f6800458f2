/*
 * Turns texture chunks of both generations into tTexture objects. Each loader first reads the
 * header, which primes its factory with depth and hints, and then walks the image sub-chunks: the
 * first image that parses creates the texture, and later ones fill its further mipmap levels.
 * ReadImage does that work for both, with the chunk ids passed in. tTextureLoader also takes
 * volume chunks and copies textures whose name starts with the sky prefix into audio RAM.
 */
#include "tTextureLoader.h"

#include <climits>
#include <cstring>
#include <new>

#include "gcTexture.h"
#include "orvMemorySpace.h"
#include "orvObject.h"
#include "os.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImageFactory.h"
#include "tTexture.h"

// Base of the sky slots. CopyToSky reads it at each copy, so a change affects only later copies.
uint32_t g_pTextureAramAddress = 0;

namespace {

// The name is appended directly, so texts end in a colon and a space.
void Warn(const char* text, const char* name) {
    tDebug::Log(tDebug::DEBUG_WARNING) << text << name << LOG_END;
}

// The header fields both generations share; the older one has one more word before the type.
struct TextureHeader {
    char name[tChunkFile::STRING_BUFFER_SIZE];
    // Counts level 0 as well as the mipmaps, and may be 0.
    uint32_t count;
    int priority;
};

// The fields are read strictly in stream order, and words with no use here are still read to move
// the position on. The factory keeps the depth and hints, so this must run before the first image
// is parsed.
void ReadHeader(tChunkFile* chunks, tImageFactory* factory, bool v13, TextureHeader* header) {
    tFile* file = chunks->GetFile();
    chunks->GetString(header->name);
    for (int i = 0; i < 3; ++i) file->GetDWord();
    const int bitsPerPixel = static_cast<int>(file->GetDWord());
    const int alphaDepth = static_cast<int>(file->GetDWord());
    header->count = file->GetDWord();
    if (v13) file->GetDWord();
    const auto type = static_cast<mddiTextureType>(file->GetDWord());
    const auto usage = static_cast<mddiTextureUsageHint>(file->GetDWord());
    header->priority = static_cast<int>(file->GetDWord());
    factory->imageDepth = bitsPerPixel;
    // The hint is the number of mipmaps below level 0: a count of 4 gives 3. A count of 0 is
    // caught first because the unsigned subtraction would wrap.
    factory->SetTextureHints(alphaDepth, header->count > 0 ? static_cast<int>(header->count - 1) : 0, type,
                             usage);
}

// Levels the device texture has (level 0 and its mipmaps); 0 without a device texture.
int DeviceLevels(tTexture* texture) {
    mddiTexture* device = texture ? texture->GetTexture() : nullptr;
    return device ? device->GetNumMipMaps() + 1 : 0;
}

// Reads the current image chunk (name, six words, format, then its sub-chunks) into the level of
// the texture, or into a new one. The embedded data's stated size must end inside its sub-chunk.
tTexture* ReadImage(tChunkFile* chunks, tImageFactory* factory, tTexture* texture, int mipLevel,
                    unsigned int dataId, unsigned int fileId) {
    if (!chunks || !factory) return texture;
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    for (int i = 0; i < 6; ++i) file->GetDWord();
    const auto format = static_cast<tImageHandler::Format>(file->GetDWord());
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        // Taken before anything in the sub-chunk is read, so that the size check can tell how many
        // bytes were consumed.
        const int start = file->GetPosition();
        // Image readers set the byte order their format needs; the scene file's own order is put
        // back after them.
        const bool byteSwap = file->GetByteSwap();
        if (id == dataId) {
            const uint32_t size = file->GetDWord();
            // Bytes left after the size word. A length of HEADER_SIZE + 100 leaves 96 once those 4
            // bytes are read, so a size of 96 is accepted and 97 refused. Signed 64-bit arithmetic
            // lets a chunk that is too short come out negative instead of wrapping.
            const int64_t left = int64_t{chunks->GetCurrentDataLength()} - tChunkFile::HEADER_SIZE -
                                 (int64_t{file->GetPosition()} - start);
            if (int64_t{size} > left) {
                if (!chunks->HasError())
                    Warn("tTextureLoader: embedded image larger than its chunk, not read: ", name);
            } else if (!chunks->HasError()) {
                tFile* inset = chunks->BeginInset();
                // A second data sub-chunk in the same image goes into the same level, since the
                // texture exists by then. If creation returned null, the next one tries to create
                // it again.
                if (texture)
                    factory->ParseIntoTexture(inset, texture, format, mipLevel);
                else
                    texture = factory->ParseAsTexture(inset, name, static_cast<int>(size), format);
                chunks->EndInset(inset);
            }
        } else if (id == fileId) {
            char fileName[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(fileName);
            if (texture)
                factory->LoadIntoTexture(fileName, texture, mipLevel);
            else
                texture = factory->LoadAsTexture(fileName, name);
        }
        file->SetByteSwap(byteSwap);
        chunks->EndChunk();
    }
    return texture;
}

// The slot number after the sky prefix, read as atoi reads it (spaces, an optional sign, then
// digits; nothing else counts); false when it does not fit an int.
bool SkySlot(const char* text, int* slot) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Tested after each digit, so the value never grows far enough to overflow. On failure the
        // caller's slot is left alone. Text without digits gives 0 and succeeds.
        if (value > INT_MAX) return false;
    }
    *slot = static_cast<int>(negative ? -value : value);
    return true;
}

// Copies level 0 of the texture, unswizzled, into its sky slot and waits for the transfer. False,
// with a warning, when nothing was copied: the texture then stays as it was.
bool CopyToSky(tTexture* texture, const char* name) {
    int slot = -1;
    const bool read = SkySlot(name + sizeof tTextureLoader::SKY_PREFIX - 1, &slot);
    gcTexture* console = dynamic_cast<gcTexture*>(texture->GetTexture());
    if (!console) {
        Warn("tTextureLoader: sky texture without a console texture, not copied: ", name);
        return false;
    }
    // Put back at the end only when nothing was copied; a copied texture keeps swizzling off.
    const bool swizzle = console->GetSwizzleEnable();
    console->SetSwizzleEnable(false);
    // Through the device interface: the engine calls into the device only by its interface.
    mddiTexture* device = console;
    mddiRect whole = {0, 0, device->GetWidth(), device->GetHeight()};
    mddiLockInfo* lock = device->Lock(0, &whole);
    // Zero stands for every kind of unusable lock. Pitch and height are tested as positive before
    // the casts, which would turn negative values into huge ones.
    const uint64_t size = lock && lock->bits && lock->pitch > 0 && lock->height > 0
                              ? uint64_t(lock->pitch) * uint64_t(lock->height)
                              : 0;
    IOrvMemorySpaceCopyRequest* request = nullptr;
    // Slots are spaced by this texture's own size: with 1000 bytes, slot 2 starts at 2000 and must
    // end, at 3000, within the sky buffer. A number that could not be read leaves the slot at -1
    // and is refused here too.
    if (!size) {
        Warn("tTextureLoader: sky texture could not be locked, not copied: ", name);
    } else if (!read || slot < 0 || (uint64_t(slot) + 1) * size > tTextureLoader::SKY_BUFFER_BYTES) {
        Warn("tTextureLoader: sky slot outside the sky buffer, not copied: ", name);
    } else {
        void* destination =
            reinterpret_cast<void*>(uintptr_t{g_pTextureAramAddress} + uintptr_t(slot) * size);
        request = orvMemorySpaceCopyAsync(destination, orvMemorySpace_Aram, lock->bits, orvMemorySpace_Main,
                                          static_cast<unsigned int>(size));
        if (!request) Warn("tTextureLoader: sky transfer refused, not copied: ", name);
    }
    if (request) {
        // Holds the request while it is polled. Once this scope ends, the raw pointer is only
        // compared with null.
        ref<IOrvMemorySpaceCopyRequest> copy = request;
        // The transfer completes at a delivery point: each yield is one. The other engine thread
        // waits on the engine mutex, so the yield comes straight back.
        while (!copy->IsDone()) hostOsYieldThread();
    }
    // Must come after the wait, because the transfer reads from the locked bits.
    if (lock) device->Unlock(0);
    if (!request) console->SetSwizzleEnable(swizzle);
    return request != nullptr;
}

}  // namespace

tTextureLoader::tTextureLoader()
    : tSimpleChunkHandler(CHUNK_ID), factory(new (std::nothrow) tImageFactory()) {}

tTextureLoader::~tTextureLoader() {
    delete factory;
}

tEntity* tTextureLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    if (!factory) return nullptr;
    TextureHeader header;
    ReadHeader(chunks, factory, false, &header);
    // A header count of 0 still allows one image.
    const uint32_t images = header.count > 1 ? header.count : 1;
    uint32_t read = 0;
    unsigned int kind = 0;
    tTexture* texture = nullptr;
    bool warned = false;
    while (read < images && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        // The first image or volume chunk fixes the kind. Chunks of the other kind are passed over
        // and do not count as read.
        if ((id == IMAGE || id == VOLUME) && (!kind || kind == id)) {
            kind = id;
            // With a count of 5 and a device texture of 3 levels, images 0 to 2 are loaded, and 3
            // and 4 are skipped with a single warning. A texture without a device texture has 0
            // levels, so everything after its first image is skipped.
            if (texture && static_cast<int64_t>(read) >= DeviceLevels(texture)) {
                if (!warned)
                    Warn("tTextureLoader: more images than the texture has levels, skipped: ", header.name);
                warned = true;
            } else if (id == IMAGE) {
                texture = LoadImage(chunks, factory, texture, static_cast<int>(read));
            } else {
                texture = LoadVolumeImage(chunks, factory, texture, 0, 0);
            }
            // Counts skipped and failed images too, so each later image keeps its own level
            // number.
            ++read;
        }
        chunks->EndChunk();
    }
    if (!texture) return nullptr;
    if (std::strncmp(header.name, SKY_PREFIX, sizeof SKY_PREFIX - 1) == 0 &&
        CopyToSky(texture, header.name)) {
        int slot = 0;
        // The result needs no test: CopyToSky succeeds only if the same text was parsed.
        SkySlot(header.name + sizeof SKY_PREFIX - 1, &slot);
        // Slots 0 and 1 also keep their texture. For higher ones the null returned means the copy
        // succeeded, not that loading failed.
        if (slot > 1) {
            // Only the audio-RAM copy is kept.
            texture->AddRef();
            texture->Release();
            return nullptr;
        }
    }
    texture->SetName(header.name);
    if (mddiTexture* device = texture->GetTexture()) device->SetPriority(header.priority);
    return texture;
}

// Without a factory from the caller the loader's own is used, with the hints left by the last
// header read.
tTexture* tTextureLoader::LoadImage(tChunkFile* file, tImageFactory* with, tTexture* texture, int mipLevel) {
    return ReadImage(file, with ? with : factory, texture, mipLevel, IMAGE_DATA, IMAGE_FILE);
}

tTexture* tTextureLoader::LoadVolumeImage(tChunkFile* chunks, tImageFactory* with, tTexture* texture, int,
                                          int) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    for (int i = 0; i < 8; ++i) file->GetDWord();
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        // Only images met while there is no texture are loaded. Given a texture, the method just
        // walks the chunks and returns it unchanged.
        if (id == IMAGE && !texture) texture = LoadImage(chunks, with, nullptr, 0);
        chunks->EndChunk();
    }
    return texture;
}

tTextureLoaderV13::tTextureLoaderV13()
    : tSimpleChunkHandler(CHUNK_ID), factory(new (std::nothrow) tImageFactory()) {}

tTextureLoaderV13::~tTextureLoaderV13() {
    delete factory;
}

tEntity* tTextureLoaderV13::LoadObject(tChunkFile* chunks, tEntityStore*) {
    if (!factory) return nullptr;
    TextureHeader header;
    ReadHeader(chunks, factory, true, &header);
    if (!chunks->ChunksRemaining()) return nullptr;
    // The first sub-chunk is taken as level 0 whatever its id.
    chunks->BeginChunk();
    tTexture* texture = LoadImage(chunks, factory, nullptr, 0);
    chunks->EndChunk();
    if (!texture) return nullptr;
    texture->SetName(header.name);
    mddiTexture* device = texture->GetTexture();
    if (device) device->SetPriority(header.priority);
    // Further levels are read only if the device texture has mipmaps; otherwise level 0 alone is
    // kept.
    if (device && device->GetNumMipMaps() >= 1) {
        for (uint32_t level = 1; level < header.count && chunks->ChunksRemaining(); ++level) {
            chunks->BeginChunk();
            // Unlike tTextureLoader, this stops at the first surplus image: with a count of 4 and
            // one mipmap, level 1 is loaded and level 2 ends the loop.
            if (static_cast<int64_t>(level) < DeviceLevels(texture)) {
                // The result can be ignored, as ReadImage returns the texture it was given.
                LoadImage(chunks, factory, texture, static_cast<int>(level));
            } else {
                Warn("tTextureLoaderV13: more images than the texture has levels, skipped: ", header.name);
                // Closes the open chunk before leaving the loop, keeping begin and end calls
                // paired.
                chunks->EndChunk();
                break;
            }
            chunks->EndChunk();
        }
    }
    return texture;
}

tTexture* tTextureLoaderV13::LoadImage(tChunkFile* file, tImageFactory* with, tTexture* texture,
                                       int mipLevel) {
    return ReadImage(file, with ? with : factory, texture, mipLevel, IMAGE_DATA, IMAGE_FILE);
}
