// The scene-file handler: walks a file's top-level chunks and hands each one to the first of its
// chunk handlers that accepts the chunk's id. Chunks that no handler takes are skipped.
#pragma once
#include "tFileHandler.h"

class tM3DFileHandler : public tFileHandler {
public:
    static constexpr int EXTENSION_SIZE = 8;

    // Room for `capacity` chunk handlers; the one extension is ".m3d".
    explicit tM3DFileHandler(int capacity);

    // A name that ends in ".m3d", or is "m3d", in any case.
    bool CheckExtension(const char* name) override;
    // Walks the root's sub-chunks; the chunk handlers' own results are not passed on. LOAD_ERROR
    // when the chunk reader found the file malformed or cut short (what was read before the fault
    // stays in the store), else LOAD_OK.
    tLoadStatus Load(tFile* file, tEntityStore* store) override;

    // Takes a reference. Refused (false) with an error in the debug log beyond the capacity; a
    // refused handler that nobody else holds is destroyed.
    bool AddHandler(tChunkHandler* handler) { return handlers.Add(handler, "tM3DFileHandler"); }
    void RemoveAllHandlers() { handlers.RemoveAll(); }
    // The first handler that accepts the id, or null.
    tChunkHandler* GetHandler(unsigned int id);
    // The scene-file handler whose Load is walking a file on this thread (the innermost one), or
    // null: chunk handlers that hand sub-chunks on to the other chunk handlers find them here.
    static tM3DFileHandler* GetLoading();

    int GetHandlerCount() const { return handlers.GetCount(); }
    int GetHandlerCapacity() const { return handlers.GetCapacity(); }
    tChunkHandler* GetHandlerAt(int index) const { return handlers.Get(index); }

private:
    tHandlerArray<tChunkHandler> handlers;
    int extensionCount = 1;
    char extensions[1][EXTENSION_SIZE] = {".m3d"};
};
