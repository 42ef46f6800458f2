// Engine files: typed reads in the file's byte order, reads and seeks past the end, names, the
// text helpers, compressed streams in memory and streamed, and the streamed file's buffers, reads,
// seeks, failures and pacing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "engine_file_test.h"
#include "m3dTempAlloc.h"
#include "m3dUnicode.h"
#include "scene_tables.h"
#include "scene_writer.h"
#include "tFile.h"
#include "tPlatform.h"

namespace {

using zvtools::ByteOrder;

// The byte at offset i is i + 1, so a value read back shows which offsets it came from: 0x0203 can
// only be offsets 1 and 2. The explicit length fixes the string at 16 bytes.
const std::string kCounting = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16);

// The single reads take 1 + 2 + 4 + 8 = 15 bytes, so all but the first start at an odd offset. The
// array reads then cover the second copy of the counting bytes, and the two extra bytes at the end
// are left for the BYTE read.
TEST_F(EngineFileTest, ElementsReadInTheFilesByteOrderWhateverTheHost) {
    for (Kind kind : {Memory, Streamed}) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(testing::Message() << "streamed " << kind << " little-endian " << swap);
            tFile* f = Make(kind, kCounting + kCounting + "\x0F\x10", swap ? "le.bin" : "be.bin");
            f->SetByteSwap(swap);
            EXPECT_EQ(f->GetByte(), 0x01);
            EXPECT_EQ(f->GetWord(), swap ? 0x0302 : 0x0203);
            EXPECT_EQ(f->GetDWord(), swap ? 0x07060504u : 0x04050607u);
            EXPECT_EQ(f->GetQWord(), swap ? 0x0F0E0D0C0B0A0908ull : 0x08090A0B0C0D0E0Full);
            EXPECT_EQ(f->GetPosition(), 15);
            // Skips the last byte of the first copy. The arrays then start at offset 16, where the
            // second copy begins, so their expected values can be taken from kCounting at offsets
            // 0, 4 and 8.
            f->Advance(1);
            uint16_t words[2];
            uint32_t dwords[1];
            uint64_t qwords[1];
            unsigned char bytes[4];
            EXPECT_EQ(f->GetData(words, 2, tFile::WORD), 2u);
            EXPECT_EQ(f->GetData(dwords, 1, tFile::DWORD), 1u);
            EXPECT_EQ(f->GetData(qwords, 1, tFile::QWORD), 1u);
            EXPECT_EQ(f->GetData(bytes, 2, tFile::BYTE), 2u);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(kCounting.data());
            EXPECT_EQ(words[0], swap ? ReadLE16(p) : ReadBE16(p));
            EXPECT_EQ(words[1], swap ? ReadLE16(p + 2) : ReadBE16(p + 2));
            EXPECT_EQ(dwords[0], swap ? ReadLE32(p + 4) : ReadBE32(p + 4));
            EXPECT_EQ(qwords[0], swap ? ReadLE64(p + 8) : ReadBE64(p + 8));
            EXPECT_EQ(bytes[0], 0x0F);  // bytes are never swapped
            EXPECT_EQ(bytes[1], 0x10);
            EXPECT_TRUE(f->EndOfFile());
            EXPECT_FALSE(f->HasError());
        }
    }
}

// Long arrays at odd offsets, and for the streamed file across the end of its first buffer, where
// one element is split between the two buffers.
TEST_F(EngineFileTest, ArraysOfElementsComeInHostOrder) {
    // The later start needs 4001 bytes of the first buffer and 10,013 after it, since the three
    // arrays take 1001 * (2 + 4 + 8) = 14,014 bytes. The 20,000 extra bytes leave room for that.
    const std::string bytes = Pattern(tFileVXT::READ_SIZE + 20000);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (Kind kind : {Memory, Streamed}) {
        for (bool swap : {false, true}) {
            // From READ_SIZE - 4001 the words take 2002 bytes, which leaves 1999 before the
            // buffer's end. That is 499 whole dwords and 3 bytes, so dword 499 has three bytes in
            // the first buffer and one in the second.
            for (unsigned int start : {3u, tFileVXT::READ_SIZE - 4001u}) {
                SCOPED_TRACE(testing::Message() << kind << " " << swap << " " << start);
                tFile* f = Make(kind, bytes, "arrays.bin");
                f->SetByteSwap(swap);
                f->Advance(start);
                std::vector<uint16_t> words(1001);
                std::vector<uint32_t> dwords(1001);
                std::vector<uint64_t> qwords(1001);
                ASSERT_EQ(f->GetData(words.data(), 1001, tFile::WORD), 1001u);
                ASSERT_EQ(f->GetData(dwords.data(), 1001, tFile::DWORD), 1001u);
                ASSERT_EQ(f->GetData(qwords.data(), 1001, tFile::QWORD), 1001u);
                // One pointer walks through all three loops without being reset, because the
                // arrays were read back to back. The loops must keep the order of the reads above.
                const unsigned char* at = p + start;
                for (size_t i = 0; i < 1001; ++i, at += 2) ASSERT_EQ(words[i], swap ? ReadLE16(at) : ReadBE16(at)) << i;
                for (size_t i = 0; i < 1001; ++i, at += 4) ASSERT_EQ(dwords[i], swap ? ReadLE32(at) : ReadBE32(at)) << i;
                for (size_t i = 0; i < 1001; ++i, at += 8) ASSERT_EQ(qwords[i], swap ? ReadLE64(at) : ReadBE64(at)) << i;
                EXPECT_FALSE(f->HasError());
            }
        }
    }
}

TEST_F(EngineFileTest, ReadsAndSeeksOutsideTheFileGiveZerosAndSetTheErrorFlag) {
    for (Kind kind : {Memory, Streamed}) {
        SCOPED_TRACE(kind);
        tFile* f = Make(kind, kCounting.substr(0, 7), "seven.bin");
        EXPECT_EQ(f->GetSize(), 7);
        // The array starts out nonzero so that the zeros checked below must have been written by
        // GetData.
        uint32_t words[3] = {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
        // Seven bytes hold one dword and 3 bytes over. The partial element is not counted, and it
        // reads as 0 just like the one wholly outside the file.
        EXPECT_EQ(f->GetData(words, 3, tFile::DWORD), 1u);  // whole elements only
        EXPECT_EQ(words[0], 0x01020304u);
        EXPECT_EQ(words[1], 0u);
        EXPECT_EQ(words[2], 0u);
        EXPECT_TRUE(f->HasError());
        EXPECT_EQ(f->GetDWord(), 0u);

        // Each seek case gets a new file, since an error flag left by an earlier case would hide
        // whether this seek set it.
        tFile* g = Make(kind, kCounting.substr(0, 7), "seven.bin");
        g->SetPosition(7);  // the end itself is inside
        EXPECT_FALSE(g->HasError());
        g->SetPosition(8);
        EXPECT_TRUE(g->HasError());
        EXPECT_EQ(g->GetByte(), 0);

        tFile* h = Make(kind, kCounting.substr(0, 7), "seven.bin");
        h->Advance(5);
        EXPECT_FALSE(h->HasError());
        // 5 + 3 is 8, one past the size of 7. A relative move is held to the same limit as
        // SetPosition, and afterwards the file also reports its end.
        h->Advance(3);
        EXPECT_TRUE(h->HasError());
        EXPECT_TRUE(h->EndOfFile());

        tFile* n = Make(kind, kCounting.substr(0, 7), "seven.bin");
        n->SetPosition(-1);
        EXPECT_TRUE(n->HasError());
    }
}

TEST(EngineFileNames, NameExtensionAndTemporaryCopy) {
    struct Case {
        const char* name;
        const char* file;
        const char* extension;
    };
    const Case cases[] = {
        {"DVD:world\\forest/piece.m3d", "piece.m3d", ".m3d"},
        {"art\\logo.tga", "logo.tga", ".tga"},
        {"noext", "noext", ""},
        {"dir.d\\file", "file", ".d\\file"},  // the last dot of the whole name
        {"", "", ""},
    };
    int allocations = 0;
    // A lambda that captures nothing converts to a plain function pointer, so the allocator cannot
    // capture `allocations`. It reaches the count through this static pointer, which needs no
    // capture.
    static int* counter;
    counter = &allocations;
    m3d::SetTempAlloc(
        [](unsigned long size) -> void* {
            ++*counter;
            return m3d::MallocUsingNew(size);
        },
        nullptr);
    for (const Case& c : cases) {
        // The file has no data at all; only its name matters here. The constructor already
        // allocates once for the default name, and SetFilename allocates again.
        tFileMem f(nullptr, 0, false);
        f.SetFilename(c.name);
        EXPECT_STREQ(f.GetFullName(), c.name);
        EXPECT_STREQ(f.GetFilename(), c.file);
        EXPECT_STREQ(f.GetExtension(), c.extension);
    }
    // The hook goes before `named` is built, so that file's allocation is not counted, and before
    // `allocations`, which the hook writes to, goes out of scope.
    m3d::SetTempAlloc(nullptr, nullptr);
    EXPECT_EQ(allocations, 10);  // "temp.m3d" and the name, each file
    // A file that was never given a name answers with the default one, extension included.
    tFileMem named(nullptr, 0, false);
    EXPECT_STREQ(named.GetFilename(), "temp.m3d");
    EXPECT_STREQ(named.GetExtension(), ".m3d");
}

// The limit counts units including the terminating 0, while the result leaves the terminator out.
// With a limit of 4, "abcdef" gives three letters and a 0 and returns 3.
TEST(EngineUnicode, BytesBecomeUnitsUpToTheLimit) {
    unsigned short out[16];
    // Filling with 0xFFFF shows where writing stops: out[4] must still hold it after a call
    // limited to 4 units.
    for (unsigned short& u : out) u = 0xFFFF;
    EXPECT_EQ(m3d::AsciiToUnicode("abcdef", out, 4), 3);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[2], 'c');
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0xFFFF);
    EXPECT_EQ(m3d::UnicodeStrLen(out), 3);
    // Bytes above 0x7F are widened without their sign: 0xE9 becomes 0x00E9 and not 0xFFE9, unlike
    // in the name hashes.
    EXPECT_EQ(m3d::AsciiToUnicode("\xE9t\xE9", out, 0), 3);  // no limit
    EXPECT_EQ(out[0], 0x00E9);
    EXPECT_EQ(out[3], 0);
    // A limit of 1 leaves room for the terminator alone, so the result is an empty string and not
    // an untouched buffer.
    EXPECT_EQ(m3d::AsciiToUnicode("abc", out, 1), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(m3d::UnicodeStrLen(out), 0);
}

// ---- Compressed streams ----

// Reads the wrapper's header as the chunk reader does and switches unpacking on.
void StartUnpacking(tFile* f, ByteOrder order) {
    // The byte order has to be set before the first read, because the size in the header is stored
    // in the file's own order. The first dword is read only to step over it; the second is the
    // unpacked size. Unpacking goes on last, with the file standing at byte 8, so the header
    // itself is read as plain bytes.
    f->SetByteSwap(order == ByteOrder::Little);
    f->GetDWord();
    const uint32_t total = f->GetDWord();
    f->SetUncompressedSize(static_cast<int>(total));
    f->SetCompressed(true);
}

// Reads `total` bytes (or up to the end) in pieces.
std::string ReadAll(tFile* f, unsigned int piece, size_t total) {
    // The result may be shorter than `total`: a caller can ask for more than the file holds and
    // judge by the length. A total of 0 returns at once without reading.
    std::string out;
    std::vector<char> buffer(piece);
    while (out.size() < total && !f->EndOfFile()) {
        // The last piece is cut to what is still wanted, so a file with more data is never read
        // past `total`.
        const unsigned int want = static_cast<unsigned int>(std::min<size_t>(piece, total - out.size()));
        const unsigned int n = f->GetData(buffer.data(), want, tFile::BYTE);
        out.append(buffer.data(), n);
        // A short read ends the loop even if the file does not report its end, so a failing file
        // cannot keep it running.
        if (n < want) break;
    }
    return out;
}

TEST_F(EngineFileTest, CompressedStreamsUnpackToTheirBytes) {
    const std::string plain = zvtools::WriteScene(zvtools::BulkScene(9, 50000));
    for (Kind kind : {Memory, Streamed}) {
        for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
            SCOPED_TRACE(testing::Message() << kind << " " << (order == ByteOrder::Little));
            tFile* f = Make(kind, zvtools::PackScene(plain, order), order == ByteOrder::Little ? "le.m3d" : "be.m3d");
            StartUnpacking(f, order);
            EXPECT_EQ(f->GetSize(), static_cast<int>(plain.size()));
            // Switching unpacking on restarts the position of a memory file at 0, while a streamed
            // one keeps the 8 header bytes it has already passed. Code that compares positions
            // across the switch has to allow for both.
            EXPECT_EQ(f->GetPosition(), kind == Memory ? 0 : 8);  // a streamed file counts on
            // Pieces of 1000 bytes do not divide a block of 4,096, so reads stop inside blocks and
            // the next one has to go on from there.
            EXPECT_EQ(ReadAll(f, 1000, plain.size()), plain);
            EXPECT_TRUE(f->EndOfFile());
            EXPECT_FALSE(f->HasError());
        }
    }
}

TEST_F(EngineFileTest, CompressedBlocksAcrossTheReadBuffersUnpack) {
    for (unsigned int cut : {0u, 1u, 4u, 7u}) {
        for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " little " << (order == ByteOrder::Little));
            std::string plain;
            const std::string file = PackedAcrossTheBuffers(cut, order, 140, &plain);
            // More than two buffers' worth guarantees that the packed data crosses at least two
            // buffer ends, so a buffer is refilled while unpacking is under way.
            ASSERT_GT(file.size(), 2u * tFileVXT::READ_SIZE);
            tFile* f = Make(Streamed, file, "across.m3d");
            StartUnpacking(f, order);
            // 777 is odd, so the pieces line up neither with the blocks nor with the buffers.
            EXPECT_EQ(ReadAll(f, 777, plain.size()), plain);
            EXPECT_FALSE(f->HasError());
        }
    }
}

// Blocks that lie about their sizes or contents, for both kinds of file.
TEST_F(EngineFileTest, BrokenCompressedStreamsStopWithTheErrorFlag) {
    // The noise makes 12,388 bytes: three full blocks of 4,096 and a last one of 100. The cases
    // below rely on that split, as with block 3, whose claimed size of 101 is one more than
    // remains.
    const std::string bytes = Noise(3 * 4096 + 100, 3);
    const auto good = zvtools::LzqPackStream(bytes);
    const uint32_t total = static_cast<uint32_t>(bytes.size());
    struct Case {
        const char* what;
        std::vector<zvtools::LzqBlock> blocks;
        uint32_t total;
    };
    // Works on a copy of the good blocks, so each case has exactly one damaged block and the
    // others stay as packed.
    auto with = [&](int index, auto change) {
        auto blocks = good;
        change(blocks[static_cast<size_t>(index)]);
        return blocks;
    };
    // 4000 literals and a match of 200 come to 4200 bytes, 104 more than the block may produce.
    // The match begins inside the block and only its end is too far.
    std::string overlong;
    zvtools::LzqPutLiterals(&overlong, bytes.data(), 4000);
    zvtools::LzqPutMatch(&overlong, 1, 200);  // past the block's 4,096 bytes
    // 10 + 4086 is exactly 4096, so the lengths are right and the offset of 11 is the only thing
    // wrong with this block.
    std::string farOffset;
    zvtools::LzqPutLiterals(&farOffset, bytes.data(), 10);
    zvtools::LzqPutMatch(&farOffset, 11, 4086);  // one byte further back than produced
    const Case cases[] = {
        {"unpacked size 0", with(1, [](auto& b) { b.unpackedSize = 0; }), total},
        {"unpacked size above 4096", with(1, [](auto& b) { b.unpackedSize = 4097; }), total},
        {"unpacked size above what remains", with(3, [](auto& b) { b.unpackedSize = 101; }), total},
        {"packed size above the most a block takes",
         with(0, [](auto& b) { b.packed.resize(LZQ_MAX_PACKED_SIZE + 1, '\0'); }), total},
        {"an overlong match", with(2, [&](auto& b) { b.packed = overlong; }), total},
        {"an offset past the bytes produced", with(2, [&](auto& b) { b.packed = farOffset; }), total},
        {"packed bytes cut off", with(3, [](auto& b) { b.packed.resize(b.packed.size() / 2); }), total},
        {"a total the blocks do not reach", good, total + 50},
        {"a total no input could hold", good, 0x7FFFFFFFu},
    };
    for (Kind kind : {Memory, Streamed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind << ": " << c.what);
            std::string file = zvtools::WriteCompressedWrapper(c.blocks, c.total, ByteOrder::Big);
            tFile* f = Make(kind, file, "broken.m3d");
            StartUnpacking(f, ByteOrder::Big);
            // Asks for 50 bytes more than were packed. Without them the case with the raised total
            // would stop after the last good block and never run into the missing data.
            const std::string got = ReadAll(f, 4096, bytes.size() + 50);
            EXPECT_TRUE(f->HasError());
            // Even when all four good blocks come through, 12,388 bytes stay below the 12,438
            // asked for.
            EXPECT_LT(got.size(), bytes.size() + 50);
            // What came before the broken block is what was packed.
            EXPECT_EQ(got.substr(0, std::min<size_t>(got.size(), 4096)), bytes.substr(0, std::min<size_t>(got.size(), 4096)));
        }
    }
}

// ---- The streamed file ----

std::vector<unsigned long>* g_tempSizes;

// Fixture that records two things: the size of every temporary allocation, and through the
// scripted drive each transfer. The tests use them to tell when buffers are made and which parts
// of the file are read.
class StreamedFileTest : public EngineFileTest {
protected:
    void SetUp() override {
        EngineFileTest::SetUp();
        // One transfer per read, so that the log shows the file's reads.
        dvd->SetReadWriteGranularity(1u << 20);
        // The pointer is set before the hook is installed, since the hook writes through it from
        // its first call. It goes through a global because a lambda passed as a plain function
        // cannot capture the fixture.
        g_tempSizes = &tempSizes;
        m3d::SetTempAlloc(
            [](unsigned long size) {
                g_tempSizes->push_back(size);
                return m3d::MallocUsingNew(size);
            },
            nullptr);
    }
    void TearDown() override {
        EngineFileTest::TearDown();
        // The hook is taken out here because `tempSizes`, which it writes to, is destroyed with
        // the fixture right after.
        m3d::SetTempAlloc(nullptr, nullptr);
    }
    // Returns a copy of the read transfers so far, in log order. A result kept by a test does not
    // grow with later reads, so it has to be called again to see them.
    std::vector<ScriptedDrive::Transfer> Reads() const {
        std::vector<ScriptedDrive::Transfer> reads;
        for (const auto& t : dvd->transfers)
            if (t.kind == 'R') reads.push_back(t);
        return reads;
    }
    std::vector<unsigned long> tempSizes;
};

TEST_F(StreamedFileTest, FilesUpTo256KbUseOneBufferAndLargerOnesTwo) {
    struct Case {
        unsigned int size;
        std::vector<unsigned long> buffers;
        std::vector<unsigned int> reads;
    };
    // The second buffer is only as large as what remains after the first, up to 262,144: for
    // 262,145 bytes it holds 1. At 600,000 both are full size and the third read, of 75,712 bytes,
    // reuses one of them. An empty file still gets a buffer, but no read is made.
    const Case cases[] = {
        {262144, {262144 + 128}, {262144}},
        {262145, {262144 + 128, 1 + 128}, {262144, 1}},
        {600000, {262144 + 128, 262144 + 128}, {262144, 262144, 600000 - 524288}},
        {0, {128}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Both logs start empty for each case, so the first entry in tempSizes is this file's
        // name.
        tempSizes.clear();
        dvd->transfers.clear();
        dvd->AddPatternFile("pattern.bin", c.size);
        tFile* f = m3d::openFile("pattern.bin", true);
        f->AddRef();
        EXPECT_EQ(tempSizes.size(), 1u);  // the name only, until first use
        // Asking for the size is the first use here: it is what makes the file allocate its
        // buffers, so it must come before the check of their sizes.
        EXPECT_EQ(f->GetSize(), static_cast<int>(c.size));
        EXPECT_EQ(std::vector<unsigned long>(tempSizes.begin() + 1, tempSizes.end()), c.buffers);
        std::string all = ReadAll(f, 5000, c.size);
        EXPECT_EQ(all, Pattern(c.size));
        std::vector<unsigned int> sizes;
        for (const auto& t : Reads()) sizes.push_back(t.bytes);
        EXPECT_EQ(sizes, c.reads);
        EXPECT_FALSE(f->HasError());
        f->Release();
    }
}

TEST_F(StreamedFileTest, ReadsOf256KbOneAheadAndContiguousAcrossBuffers) {
    const unsigned int size = 4 * tFileVXT::READ_SIZE + 100;
    dvd->AddPatternFile("big.bin", size);
    tFile* file = m3d::openFile("big.bin", true);
    file->AddRef();
    const std::string expected = Pattern(size);
    std::string got;
    std::vector<char> piece(1000);
    // `reached` is the number of buffers the bytes so far come from. After 262,144 bytes it is
    // 262,143 / 262,144 + 1 = 1, so a buffer read exactly to its end does not yet count the next;
    // after 263,000 it is 2, and two or three reads are allowed.
    while (got.size() < size) {
        const unsigned int n = file->GetData(piece.data(), 1000, tFile::BYTE);
        got.append(piece.data(), n);
        // The buffers read from have arrived, and at most the next one besides.
        const size_t reached = (got.size() - 1) / tFileVXT::READ_SIZE + 1;
        EXPECT_GE(Reads().size(), reached) << got.size();
        EXPECT_LE(Reads().size(), reached + 1) << got.size();
        // The size is 1,048,676, so the last piece holds 676 bytes and ends the loop.
        if (n < 1000) break;
    }
    EXPECT_EQ(got, expected);
    const auto reads = Reads();
    ASSERT_EQ(reads.size(), 5u);
    // Each read starts where the one before ended, with no gap or overlap, and the last asks only
    // for the 100 bytes left.
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(reads[i].position, i * tFileVXT::READ_SIZE);
        EXPECT_EQ(reads[i].bytes, i < 4 ? tFileVXT::READ_SIZE : 100u);
    }
    file->Release();
}

TEST_F(StreamedFileTest, SeeksMoveInsideTheBuffersAndOtherwiseReadFromThe2048ByteBoundary) {
    const unsigned int size = 3 * tFileVXT::READ_SIZE;
    dvd->AddPatternFile("big.bin", size);
    tFile* f = m3d::openFile("big.bin", true);
    f->AddRef();
    f->SetPosition(0);  // at hand before the first read: the disc is not touched
    EXPECT_EQ(dvd->calls[ScriptedDrive::OpOpen], 0);
    EXPECT_TRUE(Reads().empty());

    struct Step {
        int position;
        bool newRead;
        unsigned int readFrom;
    };
    // A new read starts at the position rounded down to 2048: 600,000 / 2048 is 292 and a rest,
    // and 292 * 2048 is 598,016. 4096 + 262,143 is the last byte of the buffer read from 4096, so
    // it needs no read. 4000 lies just before that buffer and does, although it is only 96 bytes
    // away.
    const Step steps[] = {
        {5000, true, 4096},     {5001, false, 0},   {4096 + 262143, false, 0}, {4000, true, 2048},
        {600000, true, 598016}, {598016, false, 0}, {786431, false, 0},         {1000, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        // Taken anew for each step, so that reads logged by earlier steps are not counted against
        // this seek.
        const size_t before = Reads().size();
        f->SetPosition(s.position);
        EXPECT_EQ(f->GetPosition(), s.position);
        const auto reads = Reads();
        if (s.newRead) {
            // The read from the boundary, and perhaps the next one already.
            bool found = false;
            for (size_t i = before; i < reads.size(); ++i) found = found || reads[i].position == s.readFrom;
            EXPECT_TRUE(found);
        } else {
            EXPECT_EQ(reads.size(), before);
        }
        if (s.position < static_cast<int>(size)) {
            // Reading a byte shows that the data is the right one, and not just that the position
            // was stored.
            EXPECT_EQ(f->GetByte(), ScriptedDrive::PatternByte(s.position));
        }
    }
    EXPECT_FALSE(f->HasError());
    f->Release();
}

TEST_F(StreamedFileTest, AFailedReadEndsTheFile) {
    // The number is the index of the read that fails: 0 fails the first read, 1 lets the first
    // succeed and fails the second.
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        dvd->AddPatternFile("big.bin", 600000);
        if (failing == 0) dvd->Script(ScriptedDrive::OpRead, {{3, orvFileError_Hardware}});
        else dvd->Script(ScriptedDrive::OpRead, {{1}, {3, orvFileError_Corrupt}});
        tFile* f = m3d::openFile("big.bin", true);
        f->AddRef();
        // Filled with 'x', so that the zero expected at piece[n] must have been written by the
        // read.
        std::vector<char> piece(300000, 'x');
        // 300,000 bytes reach into the second buffer. When the second read fails, the 262,144
        // bytes of the first are still delivered and counted; only the other 37,856 are lost.
        const unsigned int n = f->GetData(piece.data(), 300000, tFile::BYTE);
        EXPECT_EQ(n, failing ? 262144u : 0u);
        EXPECT_EQ(piece[n], 0);  // the rest reads as zeros
        EXPECT_TRUE(f->HasError());
        EXPECT_TRUE(f->EndOfFile());
        EXPECT_EQ(f->GetData(piece.data(), 1, tFile::BYTE), 0u);
        // HasError only says that something failed; the drive's own code is kept separately and is
        // reached through the streamed class.
        EXPECT_EQ(static_cast<tFileVXT*>(f)->GetLastError(), failing ? orvFileError_Corrupt : orvFileError_Hardware);
        f->Release();
    }
}

TEST_F(StreamedFileTest, ReleasedWhileAReadIsInFlightItWaitsForTheRead) {
    dvd->AddPatternFile("big.bin", 600000);
    dvd->latency = 3;
    tFile* f = m3d::openFile("big.bin", true);
    f->AddRef();
    EXPECT_EQ(f->GetByte(), ScriptedDrive::PatternByte(0));  // the second read is now queued
    f->Release();
    // Nothing is left to land in the freed buffers.
    for (int i = 0; i < 10; ++i) orvFileService();
    // Two buffers are all that can be filled or on their way at this point, so the third part of
    // the file must not have been asked for after the release.
    EXPECT_LE(Reads().size(), 2u);
}

// ---- Asynchronous reading on a task ----

class ReadingTask : public tTask {
public:
    // The file is opened and referenced by whoever creates the task, before Run starts. That
    // reference is given back at the end of Run, so `file` must not be used once `done` is set.
    ReadingTask(const char* name, bool synchronous, unsigned int piece) : piece(piece) {
        file = m3d::openFile(name, synchronous);
        file->AddRef();
    }
    void Run() override {
        std::vector<char> buffer(piece);
        while (!file->EndOfFile()) {
            const unsigned int n = file->GetData(buffer.data(), piece, tFile::BYTE);
            got.append(buffer.data(), n);
            if (n < piece) break;
        }
        file->Release();
        // Set last, after the file is released: the loop in the test stops on it and then reads
        // `got`, which must be complete by then.
        done = true;
    }
    tFile* file;
    unsigned int piece;
    std::string got;
    bool done = false;
};

// Counts the calls the file system makes while it spins, which is how the test tells a blocking
// wait from one that idles.
struct SpinCounter final : IOrvFileSpinCallback {
    void OnFileSystemSpin(void*) override { ++spins; }
    int spins = 0;
};

TEST_F(StreamedFileTest, AnAsynchronousFileIdlesAboutEvery4KbAndWaitsOnlyThroughTheLoadThread) {
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    const unsigned int size = 65536;
    dvd->AddPatternFile("data.bin", size);
    SpinCounter spin;
    orvFileSetSpinCallback(&spin);
    struct Case {
        bool synchronous;
        int latency;
    };
    int turns[3] = {};
    // The first case gives the turns needed without any disc delay, and the second is measured
    // against it, so their order matters.
    const Case cases[] = {{false, 0}, {false, 4}, {true, 4}};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "synchronous " << c.synchronous << " latency " << c.latency);
        dvd->latency = c.latency;
        spin.spins = 0;
        auto* task = new ReadingTask("data.bin", c.synchronous, 256);
        // The test's own reference keeps the task alive after it has finished, so that `done` and
        // `got` can still be read.
        task->AddRef();
        platform->AddTask(task);
        // One turn services the disc once and then lets the tasks run once. The limit of 10,000
        // turns a read that never finishes into a failed check instead of a hang.
        while (!task->done && turns[i] < 10000) {
            orvFileService();
            platform->CycleTasks();
            ++turns[i];
        }
        EXPECT_EQ(task->got, Pattern(size));
        // Only the synchronous file spins the file system itself.
        EXPECT_EQ(spin.spins > 0, c.synchronous);
        platform->CycleTasks();  // the task's thread is joined
        task->Release();
    }
    // Read in 256-byte pieces, 64 KB idle once per 4,096 bytes and a little more; the last turn
    // sees the task end.
    EXPECT_GE(turns[0] - 1, static_cast<int>(size / 4096) - 2);
    EXPECT_LE(turns[0] - 1, static_cast<int>(size / 4096));
    // A disc that takes 4 polls a request adds 4 turns to each of the two waits (open, read): the
    // waits go through the load thread's idle, while the main thread services the disc.
    EXPECT_EQ(turns[1], turns[0] + 2 * 4);
    // With the same delay of 4 polls as the second case, the whole file is read within a single
    // CycleTasks, so the other tasks get no turn in between.
    EXPECT_EQ(turns[2], 1);  // a synchronous file never lends the mutex
    // `spin` is a local object, so the file system must let go of it before the test returns.
    orvFileSetSpinCallback(nullptr);
}

}  // namespace
