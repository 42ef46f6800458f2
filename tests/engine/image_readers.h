// One of each image reader, found by format value; shared by the image tests and fuzz_images.
#pragma once
#include "tImageHandlers.h"

namespace image_test {

struct Readers {
    // The reader of the format value, or null.
    tImageHandler* For(int format) {
        for (tImageHandler* h : all)
            if (h->CheckFormat(tImageHandler::Format(format))) return h;
        return nullptr;
    }

    tPNGHandler png;
    tTargaHandler tga;
    tBMPHandler bmp;
    tIPUHandler ipu;
    tDXTNHandler dds;
    tRawImageHandler raw;
    tImageHandler* all[6] = {&png, &tga, &bmp, &ipu, &dds, &raw};
};

}  // namespace image_test
