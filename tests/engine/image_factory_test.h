// The image factory tests' fixture: the core file system over a scripted disc and the engine's
// render context on the console device (image handlers read the display's size when they are
// made, so the context comes first), with loose files loaded into the section "images".
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_file_test.h"
#include "image_writer.h"
#include "m3dDefaultLoaders.h"
#include "tContext.h"
#include "tImage.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"

namespace image_test {

class ImageFactoryTest : public EngineFileTest {
protected:
    void SetUp() override {
        EngineFileTest::SetUp();
        // Handlers read the display's size when they are made: the render context comes first.
        platform = tPlatform::Create();
        ASSERT_NE(platform, nullptr);
        if (!platform->GetContext()) {
            tContextInitData init;
            ASSERT_NE(platform->CreateContext(&init), nullptr);
            m3d::InstallDefaultLoaders();
        }
        context = platform->GetContext();
        inventory = context->GetInventory();
    }
    void TearDown() override {
        inventory->RemoveSectionElements("images");
        EngineFileTest::TearDown();
    }

    // The object of that class and name in the section "images".
    template <class T = tImage>
    T* Found(const char* name) {
        tSafeEntityCaster<T> filter;
        return static_cast<T*>(
            inventory->SearchSection(inventory->AddSection("images"), filter, tEntity::MakeUID(name)));
    }
    // Loads the file through the render context's load manager into the section "images".
    tLoadStatus LoadIntoSection(tFile* file) {
        inventory->AddSection("images");
        inventory->PushSection("images");
        const tLoadStatus status = context->GetLoadManager()->Load(file);
        inventory->PopSection();
        return status;
    }
    // A new file of the bytes with that name, which the load manager's release destroys.
    static tFile* Named(const std::string& bytes, const char* name) {
        auto* copy = new unsigned char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->SetFilename(name);
        return file;
    }
    static std::string SmallPng() {
        zvtools::PngSpec s;
        s.width = 3, s.height = 2;
        s.pixels = zvtools::PatternPixels(3, 2, 9, true);
        return zvtools::WritePng(s);
    }
    // A palettised 8-bit BMP of 4 x 2.
    static std::string PalettedBmp() {
        zvtools::BmpSpec s;
        s.width = 4, s.height = 2, s.bitsPerPixel = 8, s.paletteEntries = 256;
        s.palette = zvtools::PatternPixels(256, 1, 3, true);
        s.indices = zvtools::PatternIndices(4, 2, 256, 3);
        return zvtools::WriteBmp(s);
    }

    tPlatform* platform = nullptr;
    tContext* context = nullptr;
    tInventory* inventory = nullptr;
};

}  // namespace image_test
