// Archive format checks over bytes: header, directory bounds, entry bounds and the lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "byte_order.h"
#include "orvCementLibraryFormat.h"
#include "orvCementLibraryHash.h"

namespace {

using zvtools::ArchiveFault;
using zvtools::ArchiveMember;
using zvtools::BuildArchive;

// Reads an archive image the way registration reads the file: header, directory header, table.
enum class Outcome { Ok, BadHeader, DirectoryOutside, EntryOutside };

// The table is filled only once the directory checks have passed, so it stays empty on BadHeader
// and DirectoryOutside.
struct Image {
    Outcome outcome = Outcome::Ok;
    std::vector<orvCementLibraryEntry> table;
};

// Each check guards the read that follows it, so their order matters: the header gives the
// directory offset, the offset leads to the count, and the count sizes the table.
Image Read(const std::string& file) {
    Image image;
    auto bytes = reinterpret_cast<const unsigned char*>(file.data());
    const uint32_t size = static_cast<uint32_t>(file.size());
    uint32_t directory = 0;
    // A file shorter than the header passes its real length, so the header check sees the shortage
    // and is not told of bytes that do not exist.
    unsigned int headerBytes = size < ORV_CEMENT_HEADER_SIZE ? size : ORV_CEMENT_HEADER_SIZE;
    if (!orvCementLibraryCheckHeader(bytes, headerBytes, &directory)) return image.outcome = Outcome::BadHeader, image;
    // Asking with a count of 0 tests the directory header alone, which must lie inside the file
    // before the count can be read from it.
    if (!orvCementLibraryDirectoryFits(directory, 0, size)) return image.outcome = Outcome::DirectoryOutside, image;
    uint32_t count = ReadBE32(bytes + directory);
    // The second call uses the real count and comes before the resize, so a huge count in a broken
    // file is refused and never allocated.
    if (!orvCementLibraryDirectoryFits(directory, count, size)) return image.outcome = Outcome::DirectoryOutside, image;
    image.table.resize(count);
    // The entries are copied as raw big-endian bytes and become usable only after the decode
    // below, which works in place.
    std::memcpy(image.table.data(), bytes + directory + ORV_CEMENT_DIRECTORY_HEADER_SIZE,
                orvCementLibraryTableBytes(count));
    if (!orvCementLibraryDecodeEntries(image.table.data(), count, size)) image.outcome = Outcome::EntryOutside;
    return image;
}

// Member i holds i + 1 bytes, so no member is empty and no two have the same length. All of them
// are filled with the same letter, so the length is what tells a wrong entry from the right one.
std::vector<ArchiveMember> Members(int n) {
    std::vector<ArchiveMember> members;
    for (int i = 0; i < n; ++i) members.push_back({"dir\\file" + std::to_string(i) + ".bin", std::string(i + 1, 'x')});
    return members;
}

TEST(CementFormat, EachBrokenVariantIsRefusedByItsCheck) {
    struct Case {
        ArchiveFault fault;
        Outcome outcome;
    } cases[] = {
        {ArchiveFault::None, Outcome::Ok},
        {ArchiveFault::BadSignature, Outcome::BadHeader},
        {ArchiveFault::BadFirstVersion, Outcome::BadHeader},
        {ArchiveFault::BadSecondVersion, Outcome::BadHeader},
        {ArchiveFault::Byte35Zero, Outcome::BadHeader},
        {ArchiveFault::TruncatedHeader, Outcome::BadHeader},
        {ArchiveFault::DirectoryPastEnd, Outcome::DirectoryOutside},
        {ArchiveFault::TablePastEnd, Outcome::DirectoryOutside},
        {ArchiveFault::CountOverflow, Outcome::DirectoryOutside},
        {ArchiveFault::EntryPastEnd, Outcome::EntryOutside},
        {ArchiveFault::EntryOverflow, Outcome::EntryOutside},
    };
    for (const Case& c : cases) {
        zvtools::ArchiveOptions options;
        options.fault = c.fault;
        // The writer must report success even when asked for a fault, because a failed build would
        // leave nothing for the reader to refuse.
        auto built = BuildArchive(Members(5), options);
        ASSERT_TRUE(built.ok) << zvtools::ArchiveFaultName(c.fault) << ": " << built.error;
        EXPECT_EQ(Read(built.bytes).outcome, c.outcome) << zvtools::ArchiveFaultName(c.fault);
    }
}

TEST(CementFormat, HeaderNeedsTheSignatureZeroAndAllFortyEightBytes) {
    auto built = BuildArchive(Members(1));
    ASSERT_TRUE(built.ok);
    auto header = reinterpret_cast<const unsigned char*>(built.bytes.data());
    uint32_t directory = 0;
    EXPECT_TRUE(orvCementLibraryCheckHeader(header, 48, &directory));
    // The directory offset is the last big-endian word of the header, bytes 44 to 47.
    EXPECT_EQ(directory, ReadBE32(header + 44));
    // The bytes are the same valid header as before, so the stated length alone causes the
    // refusal.
    EXPECT_FALSE(orvCementLibraryCheckHeader(header, 47, &directory));
    std::string longer = built.bytes;
    longer[22] = 'S';  // the signature runs on past its end
    EXPECT_FALSE(orvCementLibraryCheckHeader(reinterpret_cast<const unsigned char*>(longer.data()), 48, nullptr));
    std::string other = built.bytes;
    other[34] = 7;  // bytes 34 and 36-43 are not examined
    other[40] = 9;
    other[30] = 'q';
    EXPECT_TRUE(orvCementLibraryCheckHeader(reinterpret_cast<const unsigned char*>(other.data()), 48, nullptr));
}

TEST(CementFormat, DirectoryBoundsHoldAtTheEdgeAndWithoutOverflow) {
    // The directory header takes 16 bytes, so 48 + 16 ends exactly at 64 and starting one byte
    // later no longer fits.
    EXPECT_TRUE(orvCementLibraryDirectoryFits(48, 0, 64));
    EXPECT_FALSE(orvCementLibraryDirectoryFits(49, 0, 64));
    // Two entries of 12 bytes add 24: 48 + 16 + 24 = 88, which fits a file of 88 bytes and not one
    // of 87.
    EXPECT_TRUE(orvCementLibraryDirectoryFits(48, 2, 88));
    EXPECT_FALSE(orvCementLibraryDirectoryFits(48, 2, 87));
    // In 32 bits 0xFFFFFFF8 + 16 wraps to 8, which would look as if it lay well inside the file.
    EXPECT_FALSE(orvCementLibraryDirectoryFits(0xFFFFFFF8u, 0, 0xFFFFFFFFu));
    EXPECT_FALSE(orvCementLibraryDirectoryFits(48, 0x40000000u, 0xFFFFFFFFu));  // 12 x n wraps to 0
    // Here 12 x n wraps to 0xFFFFFFF4, and adding the 64 bytes before the table wraps again to 52.
    EXPECT_FALSE(orvCementLibraryDirectoryFits(48, 0xFFFFFFFFu, 0xFFFFFFFFu));
}

TEST(CementFormat, EntriesDecodeFromBigEndianAndMembersMustLieInside) {
    unsigned char bytes[24];
    WriteBE32(bytes + 0, 0x01020304);
    // Offset 100 plus size 28 ends at 128, so the first entry just fits a file of 128 bytes and
    // fails at 127.
    WriteBE32(bytes + 4, 100);
    WriteBE32(bytes + 8, 28);
    WriteBE32(bytes + 12, 0x80000000u);
    WriteBE32(bytes + 16, 0xFFFFFFF0u);
    WriteBE32(bytes + 20, 0x20u);  // wraps past 2^32 to 0x10
    orvCementLibraryEntry table[2];
    std::memcpy(table, bytes, sizeof(bytes));
    EXPECT_TRUE(orvCementLibraryDecodeEntries(table, 1, 128));
    EXPECT_EQ(table[0].hash, 0x01020304u);
    EXPECT_EQ(table[0].offset, 100u);
    EXPECT_EQ(table[0].size, 28u);
    // Decoding overwrites the table, so the raw bytes are restored before each further call.
    std::memcpy(table, bytes, sizeof(bytes));
    EXPECT_FALSE(orvCementLibraryDecodeEntries(table, 1, 127));
    std::memcpy(table, bytes, sizeof(bytes));
    EXPECT_FALSE(orvCementLibraryDecodeEntries(table, 2, 0xFFFFFFFFu));
}

TEST(CementFormat, LookupFindsEveryEntryAndReadsNothingOutside) {
    // Tables of every small size, exactly allocated so that a read outside is caught.
    for (uint32_t n = 0; n <= 9; ++n) {
        std::unique_ptr<orvCementLibraryEntry[]> table(new orvCementLibraryEntry[n ? n : 1]);
        // The hashes are 10, 20, 30 and so on, ascending, which leaves gaps to probe: 0 and 5 lie
        // below the first, 15 after it, and 0xFFFFFFFF above them all.
        for (uint32_t i = 0; i < n; ++i) table[i] = {10 + 10 * i, 0, 0};
        for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(orvCementLibraryFind(table.get(), n, 10 + 10 * i), int32_t(i));
        EXPECT_EQ(orvCementLibraryFind(table.get(), n, 0), -1);
        EXPECT_EQ(orvCementLibraryFind(table.get(), n, 5), -1);
        EXPECT_EQ(orvCementLibraryFind(table.get(), n, 15), -1);
        EXPECT_EQ(orvCementLibraryFind(table.get(), n, 0xFFFFFFFFu), -1);
    }
    EXPECT_EQ(orvCementLibraryFind(nullptr, 0, 1), -1);
}

TEST(CementFormat, LookupComparesHashesUnsigned) {
    // The table ascends only when hashes are read as unsigned. Read as signed, 0x80000000 would be
    // the smallest of the four and the order would be broken.
    orvCementLibraryEntry table[] = {{1, 0, 0}, {0x7FFFFFFFu, 0, 0}, {0x80000000u, 0, 0}, {0xFFFFFFFEu, 0, 0}};
    EXPECT_EQ(orvCementLibraryFind(table, 4, 0x80000000u), 2);
    EXPECT_EQ(orvCementLibraryFind(table, 4, 0xFFFFFFFEu), 3);
    EXPECT_EQ(orvCementLibraryFind(table, 4, 1), 0);
}

TEST(CementFormat, WrittenArchiveIsFoundByTheNamesItWasBuiltFrom) {
    auto members = Members(50);
    auto built = BuildArchive(members);
    ASSERT_TRUE(built.ok);
    Image image = Read(built.bytes);
    ASSERT_EQ(image.outcome, Outcome::Ok);
    for (const ArchiveMember& m : members) {
        // This works only if the writer hashes names with the same function as the lookup and
        // stores the entries in the order the lookup expects.
        int32_t i = orvCementLibraryFind(image.table.data(), uint32_t(image.table.size()), orvCementLibraryHash(m.name.c_str()));
        // A miss returns -1, so the test must stop here before the result is used as an index.
        ASSERT_GE(i, 0) << m.name;
        // Entry offsets count from the start of the file, not from the directory.
        EXPECT_EQ(built.bytes.substr(image.table[i].offset, image.table[i].size), m.data);
    }
}

}  // namespace
