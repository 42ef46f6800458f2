// The default loaders: every file handler and scene-file chunk loader of the engine, in the one
// order in which InstallDefaultLoaders registers them. A file goes to the first file handler that
// accepts its name and a chunk to the first chunk loader that accepts its id, so the order decides
// which handler gets a file or a chunk.
//
// The table is fixed: its rows name each loader with its chunk id (or its file extension). A row's
// maker builds the loader; rows whose loader is not built yet have none and are passed over. The
// engine's own loaders have their maker in the table; loaders of the layers above the engine (the
// animation, scene-graph and particle loaders, the sequencer file handler) hand theirs in with
// SetDefaultLoaderMaker before InstallDefaultLoaders runs. A maker gives its loader ready to
// register: the frame-controller loader's maker gives it with the scene graph's transform handler
// already added.
#pragma once

class tFileHandler;
class tChunkHandler;
class tLoadManager;

namespace m3d {

typedef tFileHandler* (*FileHandlerMaker)();
typedef tChunkHandler* (*ChunkLoaderMaker)();

struct DefaultLoader {
    const char* name;       // the loader's class
    const char* extension;  // a file handler's extension; null for a chunk loader
    unsigned int chunkID;   // a chunk loader's id; 0 for a file handler
    FileHandlerMaker makeFileHandler;
    ChunkLoaderMaker makeChunkLoader;
};

// Rows of the table: the scene-file handler; the TGA, PNG, IPU, BMP and TrueType file handlers;
// the 48 chunk loaders; the sequencer file handler.
constexpr int DEFAULT_LOADER_ROWS = 55;
constexpr int DEFAULT_CHUNK_LOADERS = 48;
constexpr int DEFAULT_FILE_HANDLERS = 7;
// The scene-file handler's room for chunk loaders.
constexpr int SCENE_FILE_HANDLER_SLOTS = 64;

// The row, or null outside the table.
const DefaultLoader* GetDefaultLoader(int row);
// The row of the loader of that class, or -1.
int FindDefaultLoader(const char* name);

// Hands in the maker of a row; null makes the row pending again. False, with an error in the
// debug log, for a name the table does not hold or a row of the other kind.
bool SetDefaultLoaderMaker(const char* name, FileHandlerMaker maker);
bool SetDefaultLoaderMaker(const char* name, ChunkLoaderMaker maker);

// Registers the loaders of every row that has a maker with the render context's load manager, in
// table order: the scene-file handler (with room for 64 chunk loaders) and the other file handlers
// to the load manager, the chunk loaders to the scene-file handler.
void InstallDefaultLoaders();
// The same into a given load manager.
void InstallDefaultLoaders(tLoadManager* loadManager);

}  // namespace m3d
