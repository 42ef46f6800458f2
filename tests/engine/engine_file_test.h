// Shared fixture of the engine-file and chunk-reader tests: the core file system over a scripted
// "DVD:", engine files over bytes in memory or streamed from that drive, and packed streams whose
// blocks are placed across the 256 KB read buffers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_test_support.h"
#include "lzq.h"
#include "lzq_encoder.h"
#include "scene_writer.h"
#include "tFile.h"

class EngineFileTest : public FileSystemTest {
protected:
    enum Kind { Memory, Streamed };

    void SetUp() override {
        FileSystemTest::SetUp();
        TestAllocator::Registered(tFileVXT::FILE_ALLOCATOR);
        dvd = Dvd();
        ASSERT_NE(dvd, nullptr);
    }
    void TearDown() override {
        for (tFile* f : made) f->Release();
        made.clear();
        FileSystemTest::TearDown();
        EXPECT_EQ(TestAllocator::Registered(tFileVXT::FILE_ALLOCATOR).Live(), 0);
    }

    // A file of these bytes (released at the end of the test); a streamed one is a synchronous
    // tFileVXT of a file put on the drive.
    tFile* Make(Kind kind, const std::string& bytes, const char* name = "scene.m3d") {
        tFile* f;
        if (kind == Memory) {
            auto* copy = new unsigned char[bytes.size() + 1];
            std::memcpy(copy, bytes.data(), bytes.size());
            f = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        } else {
            dvd->AddFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
            f = m3d::openFile(name, true);
        }
        f->AddRef();
        made.push_back(f);
        return f;
    }

    static std::string Pattern(size_t size) {
        std::string s(size, '\0');
        for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(ScriptedDrive::PatternByte(static_cast<unsigned int>(i)));
        return s;
    }

    // Bytes that do not pack: every block of them packs to 4,096 literals.
    static std::string Noise(size_t size, uint32_t seed) {
        std::string s(size, '\0');
        for (char& c : s) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 23);
        }
        return s;
    }

    // A packed stream of `blocks` blocks whose header at 262,144 + `cut` - 8 (cut 1 to 7) is cut
    // by the first read buffer's end, or (cut 0) whose packed bytes run across that end. The
    // first block is tuned to pack to the size that puts block 64 there; the others are literals.
    // `plain` receives the unpacked stream.
    static std::string PackedAcrossTheBuffers(unsigned int cut, zvtools::ByteOrder order, int blocks, std::string* plain) {
        const unsigned int firstPacked = cut ? 262144 - 8 + cut - 259702 : 1000;
        std::vector<zvtools::LzqBlock> packed;
        const std::string noise = Noise(4096, 7);
        for (unsigned int r = 0; r <= 4096; ++r) {
            std::string first = noise.substr(0, r) + std::string(4096 - r, '\0');
            std::string block = zvtools::LzqPackBlock(first.data(), first.size());
            if (block.size() < firstPacked) continue;
            if (block.size() > firstPacked) break;
            packed.push_back({block, 4096});
            *plain = first;
            break;
        }
        EXPECT_EQ(packed.size(), 1u) << "no first block packs to " << firstPacked;
        for (int i = 1; i < blocks; ++i) {
            std::string bytes = Noise(4096, 100 + i);
            packed.push_back({zvtools::LzqPackBlock(bytes.data(), bytes.size(), zvtools::LzqMode::LiteralsOnly), 4096});
            *plain += bytes;
        }
        std::string file = zvtools::WriteCompressedWrapper(packed, static_cast<uint32_t>(plain->size()), order);
        // Where block 64 landed.
        size_t at = 8;
        for (int i = 0; i < 64; ++i) at += 8 + packed[static_cast<size_t>(i)].packed.size();
        if (cut) EXPECT_EQ(at, 262144u - 8 + cut);
        else EXPECT_TRUE(at + 8 < 262144 && at + 8 + packed[64].packed.size() > 262144);
        return file;
    }

    ScriptedDrive* dvd = nullptr;
    std::vector<tFile*> made;
};
