/*
 * Picks a decoder by the ending of a file name or by a format value and runs it into a builder
 * that yields an image or a texture. The Load functions open a disc file and hold a reference on
 * it during the decode; the Parse functions use the caller's file. Results to be handed out pass
 * through Decode or DecodeTexture, which name them, while the two IntoTexture functions fill an
 * existing texture and name nothing.
 */
#include "tImageFactory.h"

#include <initializer_list>
#include <new>

#include "tFile.h"
#include "tImage.h"
#include "tImageHandlers.h"
#include "tTexture.h"

namespace {

template <class Handler>
tImageHandler* NewHandler() {
    // Out of memory gives null, which AddHandler refuses, so the factory then runs without that
    // format.
    return new (std::nothrow) Handler();
}

}  // namespace

tImageFactory::tImageFactory() {
    for (tImageHandler* handler :
         {NewHandler<tPNGHandler>(), NewHandler<tBMPHandler>(), NewHandler<tTargaHandler>(),
          NewHandler<tRawImageHandler>(), NewHandler<tDXTNHandler>()})
        AddHandler(handler);
}

tImageFactory::~tImageFactory() {
    for (int i = 0; i < handlerCount; ++i) handlers[i]->Release();
}

bool tImageFactory::AddHandler(tImageHandler* handler) {
    if (!handler || handlerCount >= MAX_HANDLERS) return false;
    // The destructor gives this reference back, so it is taken only after the checks and a refused
    // handler stays untouched.
    handler->AddRef();
    handlers[handlerCount++] = handler;
    return true;
}

tImageHandler* tImageFactory::FindHandler(const char* name) {
    for (int i = 0; i < handlerCount; ++i)
        if (handlers[i]->CheckExtension(name)) return handlers[i];
    return nullptr;
}

tImageHandler* tImageFactory::FindHandler(tImageHandler::Format format) {
    for (int i = 0; i < handlerCount; ++i)
        if (handlers[i]->CheckFormat(format)) return handlers[i];
    return nullptr;
}

void tImageFactory::SetTextureHints(int alpha, int mipMaps, mddiTextureType type,
                                    mddiTextureUsageHint usage) {
    alphaDepth = alpha;
    numMipMaps = mipMaps;
    textureType = type;
    usageHint = usage;
}

tImage* tImageFactory::Decode(tImageHandler* handler, tFile* file, const char* entityName) {
    tImage* image = handler->DecodeImage(file, imageDepth);
    if (image) image->SetName(entityName ? entityName : file->GetFilename());
    return image;
}

tImage* tImageFactory::LoadAsImage(const char* fileName, const char* entityName) {
    // Looked up before opening, so a name without a handler never touches the disc.
    tImageHandler* handler = FindHandler(fileName);
    if (!handler) return nullptr;
    tFile* file = m3d::openFile(fileName, true);
    if (!file) return nullptr;
    file->AddRef();
    tImage* image = Decode(handler, file, entityName);
    file->Release();
    return image;
}

tImage* tImageFactory::ParseAsImage(tFile* file, const char* entityName, tImageHandler::Format format) {
    tImageHandler* handler = FindHandler(format);
    return handler && file ? Decode(handler, file, entityName) : nullptr;
}

tTexture* tImageFactory::DecodeTexture(tImageHandler* handler, tFile* file, const char* entityName, int size) {
    TextureBuilder builder;
    // Depth, hints and size must be set before CreateImage, because the builder creates its device
    // texture as soon as the handler calls BeginImage.
    builder.SetRequestedDepth(imageDepth);
    builder.SetHints(alphaDepth, numMipMaps, textureType, usageHint);
    builder.SetExpectedFileSize(size);
    // After a failure the partly filled texture still belongs to the builder and goes with it on
    // return.
    if (!handler->CreateImage(file, &builder)) return nullptr;
    tTexture* texture = builder.TakeTexture();
    if (texture) texture->SetName(entityName ? entityName : file->GetFilename());
    return texture;
}

tTexture* tImageFactory::LoadAsTexture(const char* fileName, const char* entityName) {
    tFile* file = m3d::openFile(fileName, true);
    if (!file) return nullptr;
    file->AddRef();
    tImageHandler* handler = FindHandler(fileName);
    tTexture* texture = handler ? DecodeTexture(handler, file, entityName, file->GetSize()) : nullptr;
    file->Release();
    return texture;
}

tTexture* tImageFactory::ParseAsTexture(tFile* file, const char* entityName, int size, tImageHandler::Format format) {
    tImageHandler* handler = FindHandler(format);
    return handler && file ? DecodeTexture(handler, file, entityName, size) : nullptr;
}

void tImageFactory::LoadIntoTexture(const char* fileName, tTexture* texture, int mipLevel) {
    if (!texture) return;
    tFile* file = m3d::openFile(fileName, true);
    if (!file) return;
    file->AddRef();
    // Set before the handler runs, so that a handler needing another byte order can still change
    // it.
    file->SetByteSwap(true);
    if (tImageHandler* handler = FindHandler(fileName)) {
        // The builder ends with this block, so a lock left by a stopped decode is given back
        // before the file is released.
        TextureBuilder builder(texture, mipLevel);
        handler->CreateImage(file, &builder);
    }
    file->Release();
}

void tImageFactory::ParseIntoTexture(tFile* file, tTexture* texture, tImageHandler::Format format, int mipLevel) {
    tImageHandler* handler = FindHandler(format);
    if (!handler || !file || !texture) return;
    TextureBuilder builder(texture, mipLevel);
    handler->CreateImage(file, &builder);
}
