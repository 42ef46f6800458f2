/*
 * Walks the top-level chunks of a scene file and gives each to the first chunk handler that
 * accepts its id; a chunk that no handler accepts is passed over.
 */
#include "tM3DFileHandler.h"

#include <strings.h>

#include <cstring>

#include "tChunkFile.h"

namespace {
thread_local tM3DFileHandler* t_Walking = nullptr;
}  // namespace

tM3DFileHandler* tM3DFileHandler::GetLoading() { return t_Walking; }

tM3DFileHandler::tM3DFileHandler(int capacity) : handlers(capacity) {}

bool tM3DFileHandler::CheckExtension(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    for (int i = 0; i < extensionCount; ++i) {
        const char* extension = extensions[i];
        const size_t n = std::strlen(extension);
        // The length test keeps the unsigned subtraction from wrapping. For "level.M3D" and ".m3d"
        // the comparison starts at 9 - 4 = 5 and ignores case.
        if (length >= n && strcasecmp(name + length - n, extension) == 0) return true;
        // The extension alone, without its dot.
        if (strcasecmp(name, extension + 1) == 0) return true;
    }
    return false;
}

tLoadStatus tM3DFileHandler::Load(tFile* file, tEntityStore* store) {
    if (!file) return LOAD_ERROR;
    tChunkFile chunkFile(file);
    // Remembered so that a load started from within a chunk handler on this thread gives the outer
    // walk its handler back.
    tM3DFileHandler* const outer = t_Walking;
    t_Walking = this;
    while (chunkFile.ChunksRemaining()) {
        const unsigned int id = chunkFile.BeginChunk();
        // A chunk whose header broke the rules holds nothing to hand on.
        if (!chunkFile.HasError()) {
            for (int i = 0; i < handlers.GetCount(); ++i) {
                tChunkHandler* handler = handlers.Get(i);
                if (!handler) break;
                if (handler->CheckChunkID(id)) {
                    handler->Load(&chunkFile, store);
                    break;
                }
            }
        }
        // Also closes chunks that were refused or not handled, which lets the loop move on.
        chunkFile.EndChunk();
    }
    t_Walking = outer;
    return chunkFile.HasError() ? LOAD_ERROR : LOAD_OK;
}

tChunkHandler* tM3DFileHandler::GetHandler(unsigned int id) {
    for (int i = 0; i < handlers.GetCount(); ++i) {
        tChunkHandler* handler = handlers.Get(i);
        if (handler && handler->CheckChunkID(id)) return handler;
    }
    return nullptr;
}
