// The scene-file loader of image chunks (0x3510): a name, six words of which the bits per pixel
// and the has-alpha flag are used, the format of the embedded data, then sub-chunks holding the
// image: 0x3511 an embedded image file, 0x3512 the name of an image file. Sprite and font loaders
// embed one to read their image sub-chunk.
#pragma once
#include "tFileHandler.h"

class tImage;
class tImageFactory;

class tImageLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x3510;
    static constexpr unsigned int IMAGE_DATA = 0x3511;
    static constexpr unsigned int IMAGE_FILE = 0x3512;

    // Owns a factory whose image depth starts at 32.
    tImageLoader();
    ~tImageLoader() override;

    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // Reads the current image chunk. Its bits per pixel become the factory's image depth, so
    // files of depth 8 or less stay palettised only when it is 8 or less. The image of the last
    // image sub-chunk is the result (null when it gave none, or when there was none), named
    // after the chunk. The depth argument has no effect.
    tImage* LoadImage(tChunkFile* file, int depth);

    // Null only when memory ran out.
    tImageFactory* GetFactory() const { return factory; }

private:
    tImageFactory* factory;
    int depth = 32;
};
