// The chunk reader: one generated scene walks to the same tree from either byte order, plain or
// compressed, in memory or streamed; the walking conventions; and every kind of broken file ends
// its walk with the error flag and one warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_file_test.h"
#include "scene_tables.h"
#include "scene_walk.h"
#include "scene_writer.h"
#include "tChunkFile.h"
#include "tEntity.h"

namespace {

using zvtools::ByteOrder;
using zvtools::LengthFault;
using zvtools::LengthField;
using zvtools::SceneChunk;
using zvtools::SceneWriteOptions;

// A chunk id no table knows, with fields of every width, for the byte-order checks.
const std::vector<zvtools::SceneChunkSpec>& Tables() {
    static const std::vector<zvtools::SceneChunkSpec> tables = [] {
        auto t = zvtools::SceneChunkTables();
        using K = zvtools::SceneFieldKind;
        t.push_back({0x7A000001, "widths",
                     {{K::U8, "u8"}, {K::U16, "u16"}, {K::U32, "u32"}, {K::U64, "u64"}, {K::String, "text"}, {K::F32, "f"}},
                     {}});
        return t;
    }();
    return tables;
}

int Warnings() {
    int n = 0;
    for (size_t at = g_debugText.find("tChunkFile:"); at != std::string::npos; at = g_debugText.find("tChunkFile:", at + 1))
        ++n;
    return n;
}

class ChunkFileTest : public EngineFileTest {
protected:
    // Walks the bytes as a file of the kind and returns the tree as text.
    std::string Walk(Kind kind, const std::string& bytes, bool* error) {
        return DescribeWalk(WalkScene(Make(kind, bytes), Tables(), error));
    }
};

TEST_F(ChunkFileTest, OneSceneWalksAlikeFromEveryForm) {
    struct Scene {
        const char* what;
        SceneChunk root;
    };
    const Scene scenes[] = {
        {"sample", zvtools::SampleScene(4)},
        // Large enough for chunks and blocks across the 256 KB read buffers.
        {"bulk", zvtools::BulkScene(2, 700000)},
    };
    for (const Scene& s : scenes) {
        const std::string expected = DescribeWalk(ExpectedWalk(s.root, Tables()));
        const std::string big = zvtools::WriteScene(s.root);
        const std::string little = zvtools::WriteScene(s.root, {.order = ByteOrder::Little});
        EXPECT_EQ(static_cast<unsigned char>(big[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(little[0]), 0x4D);
        const std::string forms[] = {
            big,
            little,
            zvtools::PackScene(big, ByteOrder::Big),
            zvtools::PackScene(little, ByteOrder::Little),
            zvtools::PackScene(little, ByteOrder::Big),  // a stream of the other order inside
            zvtools::PackScene(big, ByteOrder::Big, zvtools::LzqMode::LiteralsOnly),
        };
        for (Kind kind : {Memory, Streamed}) {
            for (size_t i = 0; i < std::size(forms); ++i) {
                SCOPED_TRACE(testing::Message() << s.what << " form " << i << " streamed " << kind);
                bool error = true;
                EXPECT_EQ(Walk(kind, forms[i], &error), expected);
                EXPECT_FALSE(error);
            }
        }
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(ChunkFileTest, WalkingConventions) {
    for (Kind kind : {Memory, Streamed}) {
        SCOPED_TRACE(kind);
        // Chunk length equal to the data length: no sub-chunks, even with the position inside
        // the data; a reader that reads one field still lands on the next header.
        SceneChunk root;
        root.Child(0x7A000005).U32(1).U32(2).U32(3);
        root.Child(0x7A000006).String("").U32(9);
        SceneChunk& parent = root.Child(0x7A000007);
        parent.U32(5).U32(6);
        parent.Child(0x7A000008).U32(7);
        tChunkFile chunks(Make(kind, zvtools::WriteScene(root)));
        EXPECT_EQ(chunks.GetCurrentID(), tChunkFile::ROOT_ID);
        EXPECT_EQ(chunks.GetDepth(), 1);
        ASSERT_TRUE(chunks.ChunksRemaining());
        EXPECT_EQ(chunks.BeginChunk(), 0x7A000005u);
        EXPECT_EQ(chunks.GetCurrentDataLength(), 24u);
        EXPECT_EQ(chunks.GetCurrentChunkLength(), 24u);
        EXPECT_EQ(chunks.GetFile()->GetDWord(), 1u);
        EXPECT_FALSE(chunks.ChunksRemaining());
        chunks.EndChunk();
        ASSERT_TRUE(chunks.ChunksRemaining());
        EXPECT_EQ(chunks.BeginChunk(), 0x7A000006u);
        char text[tChunkFile::STRING_BUFFER_SIZE] = "stale";
        EXPECT_STREQ(chunks.GetString(text), "");
        EXPECT_EQ(tEntity::MakeUID(text), 0u);  // the empty name is no name
        chunks.EndChunk();
        EXPECT_EQ(chunks.BeginChunk(), 0x7A000007u);
        // Its own data is skipped on the way to its sub-chunk.
        ASSERT_TRUE(chunks.ChunksRemaining());
        EXPECT_EQ(chunks.BeginChunk(), 0x7A000008u);
        EXPECT_EQ(chunks.GetDepth(), 3);
        EXPECT_EQ(chunks.GetFile()->GetDWord(), 7u);
        chunks.EndChunk();
        EXPECT_FALSE(chunks.ChunksRemaining());
        chunks.EndChunk();
        EXPECT_FALSE(chunks.ChunksRemaining());
        EXPECT_FALSE(chunks.HasError());
        EXPECT_EQ(chunks.BeginInset(), chunks.GetFile());

        // An empty root gives an empty walk.
        tChunkFile empty(Make(kind, zvtools::WriteScene(SceneChunk())));
        EXPECT_FALSE(empty.ChunksRemaining());
        EXPECT_FALSE(empty.HasError());

        // Strings of 255 bytes, the longest, fill the buffer with their terminator.
        SceneChunk named;
        named.Child(0x7A000006).String(std::string(255, 'n'));
        tChunkFile longest(Make(kind, zvtools::WriteScene(named)));
        longest.BeginChunk();
        EXPECT_EQ(std::string(longest.GetString(text)), std::string(255, 'n'));
        longest.EndChunk();
        EXPECT_FALSE(longest.HasError());
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(ChunkFileTest, DepthIsLimitedTo32LevelsWithTheRoot) {
    for (int levels : {32, 33}) {
        SCOPED_TRACE(levels);
        g_debugText.clear();
        SceneChunk root;
        root.Child(0x7A000009);  // the chunk that goes deeper
        bool error = false;
        // The root, the nesting levels, and the chunk itself.
        Walk(Memory, zvtools::WriteScene(root, {.extraNesting = levels - 2}), &error);
        EXPECT_EQ(error, levels > 32);
        EXPECT_EQ(Warnings(), levels > 32 ? 1 : 0);
    }
}

TEST_F(ChunkFileTest, BrokenFilesEndTheWalkWithOneWarning) {
    const SceneChunk scene = zvtools::SampleScene(6);
    const std::string big = zvtools::WriteScene(scene);
    auto fault = [&](int chunk, LengthField field, int64_t delta, bool zero = false) {
        return zvtools::WriteScene(scene, SceneWriteOptions{.lengths = {LengthFault{chunk, field, delta, zero}}});
    };
    // The chunk numbers count in pre-order: 1 is the camera, 3 the new light, 6 its last sub-chunk.
    SceneChunk deep;
    deep.Child(0x7A000009);
    std::string farOffset;
    zvtools::LzqPutLiterals(&farOffset, big.data(), 10);
    zvtools::LzqPutMatch(&farOffset, 11, 4);
    auto packedWith = [&](int index, const std::string& packed, uint32_t unpacked) {
        auto blocks = zvtools::LzqPackStream(big);
        blocks[static_cast<size_t>(index)] = {packed, unpacked};
        return zvtools::WriteCompressedWrapper(blocks, static_cast<uint32_t>(big.size()), ByteOrder::Big);
    };
    const size_t lastBlock = (big.size() - 1) / 4096;
    struct Case {
        const char* what;
        std::string bytes;
        const char* rule;
    };
    const Case cases[] = {
        {"chunk length below data length", fault(1, LengthField::Chunk, -1), "data length above chunk length"},
        {"data length below 12", fault(1, LengthField::Data, -static_cast<int64_t>(scene.children[0].DataLength()) + 11),
         "data length below 12"},
        {"zero lengths", fault(1, LengthField::Data, 0, true), "data length below 12"},
        {"a child longer than its parent", fault(6, LengthField::Chunk, 1), "past its parent"},
        {"a root longer than the file", fault(0, LengthField::Chunk, 4), "past the end of the file"},
        {"33 levels", zvtools::WriteScene(deep, {.extraNesting = 31}), "deeper than 32"},
        {"a file that ends inside a chunk", zvtools::WriteScene(scene, {.truncateAt = big.size() - 30}), "past the end"},
        {"a file that ends inside the root header", big.substr(0, 9), "header"},
        {"fields read past the chunk's end",
         zvtools::WriteScene(scene, {.lengths = {{1, LengthField::Data, -20}, {1, LengthField::Chunk, -20}}}),
         "past the end of the chunk"},
        {"an lzq offset past the bytes produced", packedWith(0, farOffset, 4096), "fails"},
        {"an overlong literal run", packedWith(static_cast<int>(lastBlock), std::string(1, '\x0F') + std::string(15, 'x'), 10),
         "fails"},
        {"a bad block size", packedWith(0, zvtools::LzqPackStream(big)[0].packed, 0), "fails"},
    };
    for (Kind kind : {Memory, Streamed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "streamed " << kind << ": " << c.what);
            g_debugText.clear();
            bool error = false;
            Walk(kind, c.bytes, &error);
            EXPECT_TRUE(error);
            EXPECT_EQ(Warnings(), 1) << g_debugText;
            EXPECT_NE(g_debugText.find(c.rule), std::string::npos) << g_debugText;
            EXPECT_NE(g_debugText.find("at offset"), std::string::npos);
        }
    }
}

TEST_F(ChunkFileTest, AFailedReadStopsTheWalk) {
    const std::string bytes = zvtools::WriteScene(zvtools::BulkScene(3, 600000));
    dvd->Script(ScriptedDrive::OpRead, {{1}, {3, orvFileError_Hardware}});
    bool error = false;
    const std::string walked = Walk(Streamed, bytes, &error);
    EXPECT_TRUE(error);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_LT(walked.size(), DescribeWalk(ExpectedWalk(zvtools::BulkScene(3, 600000), Tables())).size());
}

}  // namespace
