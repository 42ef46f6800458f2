#include "tImageFactory.h"

#include <initializer_list>
#include <new>

#include "tFile.h"
#include "tImage.h"
#include "tImageHandlers.h"

namespace {

template <class Handler>
tImageHandler* NewHandler() {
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
