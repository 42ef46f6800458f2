// lzq blocks: the decoder on hand-made tokens, bounded against every way a block can lie, and
// the project's encoder, whose blocks keep to the grammar and unpack to what was packed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lzq.h"
#include "lzq_encoder.h"
#include "scene_tables.h"
#include "scene_writer.h"

namespace {

using zvtools::LzqMode;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Unpacks into a buffer with guard bytes behind it; the guard must stay untouched.
bool Unpack(const std::string& packed, unsigned int size, std::string* out) {
    std::vector<unsigned char> dst(size + 64, 0xEE);
    const bool ok = lzq_decompress(reinterpret_cast<const unsigned char*>(packed.data()),
                                   static_cast<unsigned int>(packed.size()), dst.data(), size);
    for (unsigned int i = size; i < dst.size(); ++i)
        if (dst[i] != 0xEE) ADD_FAILURE() << "wrote past the output at " << i;
    out->assign(reinterpret_cast<const char*>(dst.data()), size);
    return ok;
}

TEST(Lzq, WorkedExamplesDecode) {
    std::string out;
    // Three literals, then a match of 6 at offset 3 that repeats them.
    ASSERT_TRUE(Unpack(Bytes({0x03, 'a', 'b', 'c', 0x36, 0x00}), 9, &out));
    EXPECT_EQ(out, "abcabcabc");

    // A long literal run with one zero byte and then 1: 15 + 255 + 1 = 271 bytes.
    std::string literals(271, '\0');
    for (size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<char>(i * 13 + 1);
    ASSERT_TRUE(Unpack(Bytes({0x00, 0x00, 0x01}) + literals, 271, &out));
    EXPECT_EQ(out, literals);

    // A long match (nibble 0, length 15 + 5 = 20) at offset 1 + 16 x 0: one byte repeated; the
    // length bytes come before the offset byte.
    ASSERT_TRUE(Unpack(Bytes({0x01, 'z', 0x10, 0x05, 0x00}), 21, &out));
    EXPECT_EQ(out, std::string(21, 'z'));

    // An offset with both parts: 5 + 16 x 1 = 21 back.
    std::string text = "0123456789abcdefghijk";
    ASSERT_TRUE(Unpack(Bytes({0x0F}) + text.substr(0, 15) + Bytes({0x06}) + text.substr(15) + Bytes({0x54, 0x01}), 25, &out));
    EXPECT_EQ(out, text + "0123");

    // Nothing to unpack reads nothing; bytes after the last token are left alone.
    EXPECT_TRUE(lzq_decompress(nullptr, 0, nullptr, 0));
    ASSERT_TRUE(Unpack(Bytes({0x02, 'o', 'k', 0x77, 0x77}), 2, &out));
    EXPECT_EQ(out, "ok");
}

TEST(Lzq, BrokenBlocksFailWithoutReadingOrWritingOutside) {
    struct Case {
        const char* what;
        std::string packed;
        unsigned int size;
    };
    const std::string abc = Bytes({0x03, 'a', 'b', 'c'});
    const Case cases[] = {
        {"empty source", "", 1},
        {"literal run longer than the source", Bytes({0x05, 'a', 'b'}), 5},
        {"literal run past the output", Bytes({0x05, 'a', 'b', 'c', 'd', 'e'}), 4},
        {"long run past the output", Bytes({0x00, 0x01}) + std::string(16, 'x'), 15},
        {"long run length cut off", Bytes({0x00, 0x00, 0x00}), 600},
        {"long run of many zero bytes past the output", Bytes({0x00}) + std::string(40, '\0') + Bytes({0x01}), 4096},
        {"match past the output", abc + Bytes({0x36, 0x00}), 8},
        {"match offset past the bytes produced", abc + Bytes({0x46, 0x00}), 9},
        {"match offset far past the bytes produced", abc + Bytes({0xF4, 0xFF}), 7},
        {"match as the first token", Bytes({0x14, 0x00}), 4},
        {"match without its offset byte", abc + Bytes({0x34}), 7},
        {"long match length cut off", abc + Bytes({0x30, 0x00}), 400},
        {"long match past the output", abc + Bytes({0x30, 0x02, 0x00}), 19},
        {"output ends before the source is used up", abc, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_FALSE(Unpack(c.packed, c.size, &out));
    }
}

// The tokens of a block, checked against the grammar the encoder promises.
void CheckGrammar(const std::string& packed, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    size_t at = 0, produced = 0;
    auto length = [&](size_t* n) {
        *n = 15;
        while (p[at] == 0) {
            *n += 255;
            ++at;
        }
        *n += p[at++];
    };
    while (produced < size) {
        ASSERT_LT(at, packed.size());
        const unsigned int t = p[at++];
        size_t n = t & 15;
        if (t < 16) {
            if (t == 0) length(&n);
            at += n;
        } else {
            if (n == 0) length(&n);
            const size_t offset = (t >> 4) + 16u * p[at++];
            EXPECT_GE(n, 4u);
            EXPECT_LE(offset, produced);
            EXPECT_LE(offset, 4095u);
        }
        produced += n;
    }
    EXPECT_EQ(produced, size);
    EXPECT_EQ(at, packed.size());
}

TEST(LzqEncoder, BlocksKeepTheGrammarAndUnpackToTheirBytes) {
    std::string random(4096, '\0');
    uint32_t x = 12345;
    for (char& c : random) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    std::string strided;  // repeats 16 bytes apart, which no offset can reach directly
    for (int i = 0; i < 4096; ++i) strided.push_back(static_cast<char>(i % 16 == 0 ? i / 16 : i % 16));
    const std::string scene = zvtools::WriteScene(zvtools::BulkScene(3, 20000)).substr(0, 4096);
    const std::string inputs[] = {random, std::string(4096, '\0'), strided, scene, "abcabcabcabc", "x", ""};
    for (LzqMode mode : {LzqMode::Greedy, LzqMode::LiteralsOnly}) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(input.size());
            const std::string packed = zvtools::LzqPackBlock(input.data(), input.size(), mode);
            EXPECT_LE(packed.size(), LZQ_MAX_PACKED_SIZE);
            CheckGrammar(packed, input.size());
            std::string out;
            EXPECT_TRUE(Unpack(packed, static_cast<unsigned int>(input.size()), &out));
            EXPECT_EQ(out, input);
        }
    }
    // A full block of literals takes the most room: 18 bytes of token and length.
    EXPECT_EQ(zvtools::LzqPackBlock(random.data(), random.size(), LzqMode::LiteralsOnly).size(), 4096u + 18u);
    EXPECT_LT(zvtools::LzqPackBlock(scene.data(), scene.size()).size(), scene.size() * 3 / 4);
}

TEST(LzqEncoder, StreamsAreCutInto4096ByteBlocks) {
    const std::string scene = zvtools::WriteScene(zvtools::BulkScene(5, 30000));
    const auto blocks = zvtools::LzqPackStream(scene);
    ASSERT_EQ(blocks.size(), (scene.size() + 4095) / 4096);
    std::string joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i + 1 < blocks.size()) {
            EXPECT_EQ(blocks[i].unpackedSize, 4096u);
        }
        std::string out;
        ASSERT_TRUE(Unpack(blocks[i].packed, blocks[i].unpackedSize, &out));
        joined += out;
    }
    EXPECT_EQ(joined, scene);
}

}  // namespace
