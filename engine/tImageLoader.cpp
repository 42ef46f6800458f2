/*
 * Reads one image chunk of a scene file and returns the image it describes. The header words are
 * taken in file order, then the image sub-chunks go to the factory, either as embedded data or as
 * the name of a separate file. The chunk's bits per pixel are left in the factory before any
 * decoding, and the alpha flag is applied to the finished image.
 */
#include "tImageLoader.h"

#include <new>

#include "tChunkFile.h"
#include "tFile.h"
#include "tImage.h"
#include "tImageFactory.h"

tImageLoader::tImageLoader() : tSimpleChunkHandler(CHUNK_ID), factory(new (std::nothrow) tImageFactory()) {}

tImageLoader::~tImageLoader() {
    delete factory;
}

tEntity* tImageLoader::LoadObject(tChunkFile* file, tEntityStore*) {
    return LoadImage(file, depth);
}

tImage* tImageLoader::LoadImage(tChunkFile* chunks, int) {
    if (!chunks || !factory) return nullptr;
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    // Unused words are still read, since each read moves the file on to the next field.
    file->GetDWord();  // version
    file->GetDWord();  // width
    file->GetDWord();  // height
    factory->imageDepth = static_cast<int>(file->GetDWord());
    file->GetDWord();  // palettised
    const uint32_t hasAlpha = file->GetDWord();
    const auto format = tImageHandler::FormatFromFile(file->GetDWord());

    tImage* image = nullptr;
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == IMAGE_DATA || id == IMAGE_FILE) {
            tImage* decoded = nullptr;
            // Image readers set the byte order their format needs; the scene file's own order
            // is put back after them.
            const bool byteSwap = file->GetByteSwap();
            if (id == IMAGE_DATA) {
                file->GetDWord();  // size
                tFile* inset = chunks->BeginInset();
                decoded = factory->ParseAsImage(inset, name, format);
                chunks->EndInset(inset);
            } else {
                char fileName[tChunkFile::STRING_BUFFER_SIZE];
                chunks->GetString(fileName);
                decoded = factory->LoadAsImage(fileName, name);
            }
            file->SetByteSwap(byteSwap);
            // A later image sub-chunk replaces the earlier result, whose reference is dropped
            // here; a later one that fails leaves null.
            if (image) image->Release();
            image = decoded;
        }
        chunks->EndChunk();
    }
    if (image) image->SetHasAlpha(hasAlpha == 1);
    return image;
}
