// Archive writer and the zvarchive tool: generated archives read back field by field.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "byte_order.h"
#include "dvd_control.h"
#include "orvCementLibraryHash.h"
#include "support/temp_folder.h"

namespace {

using zvtools::ArchiveFault;
using zvtools::ArchiveMember;
using zvtools::ArchiveOptions;
using zvtools::BuildArchive;

// Upper case is folded by adding 32, so "A" is 65 + 32 = 97, and "ab" is 97 x 31 + 98 = 3105.
static_assert(orvCementLibraryHash("A") == 97);
static_assert(orvCementLibraryHash("ab") == 3105);

// What a careful reader makes of an archive file.
enum class Verdict { Ok, ShortHeader, BadSignature, BadVersion, Byte35Zero, DirectoryOutside, EntryOutside };

// One 12-byte record of the directory's table, in the order stored: three big-endian words, the
// offset counted from the start of the file.
struct Entry {
    uint32_t hash, offset, size;
};

// The fields hold what was read before the verdict fell, so directory, count and entries are
// complete only when it is Ok.
struct Parsed {
    Verdict verdict = Verdict::Ok;
    uint32_t directory = 0;
    uint32_t count = 0;
    std::vector<Entry> entries;
};

// The checks go from the header to the directory to the entries, and the first that fails gives
// the verdict. A fault further on therefore shows only when everything before it is intact.
Parsed Parse(const std::string& file) {
    Parsed p;
    auto bytes = reinterpret_cast<const unsigned char*>(file.data());
    const uint64_t size = file.size();
    // The comma sets the verdict and then returns p, here and in the checks below.
    if (size < 48) return p.verdict = Verdict::ShortHeader, p;
    // The signature has 22 letters, so comparing 23 bytes takes in its terminator and refuses a
    // longer text that merely starts the same way.
    if (std::strncmp(file.data(), "ORVCORE CEMENT LIBRARY", 23) != 0) return p.verdict = Verdict::BadSignature, p;
    if (bytes[32] != 1 || bytes[33] != 2) return p.verdict = Verdict::BadVersion, p;
    if (bytes[35] == 0) return p.verdict = Verdict::Byte35Zero, p;
    p.directory = ReadBE32(bytes + 44);
    // Sums are made in 64 bits because the fields can hold any value: a directory at 0xFFFFFFF8
    // plus 16 would wrap to 8 in 32 bits and seem to lie inside the file.
    if (uint64_t{p.directory} + 16 > size) return p.verdict = Verdict::DirectoryOutside, p;
    p.count = ReadBE32(bytes + p.directory);
    if (uint64_t{p.directory} + 16 + uint64_t{p.count} * 12 > size) return p.verdict = Verdict::DirectoryOutside, p;
    for (uint32_t i = 0; i < p.count; ++i) {
        const unsigned char* e = bytes + p.directory + 16 + 12 * i;
        Entry entry{ReadBE32(e), ReadBE32(e + 4), ReadBE32(e + 8)};
        // An entry may end exactly at the end of the file, so an empty member placed there is
        // accepted.
        if (uint64_t{entry.offset} + entry.size > size) return p.verdict = Verdict::EntryOutside, p;
        p.entries.push_back(entry);
    }
    return p;
}

// Needs an entry that Parse accepted, since substr throws when the offset lies past the end of the
// file.
std::string Member(const std::string& file, const Entry& e) { return file.substr(e.offset, e.size); }

// Names enough to fill the hash range, so that unsigned order matters; sizes vary from 0 up.
std::vector<ArchiveMember> SampleMembers() {
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 40; ++i) {
        ArchiveMember m;
        m.name = "world\\forest\\piece_" + std::to_string(i * 7919) + (i % 3 ? ".m3d" : ".TXT");
        // Sizes run from 0 to 39 x 13 = 507, so the first member is empty and most sizes are not
        // multiples of 32, which makes the aligned layout pad.
        m.data.assign(static_cast<size_t>(i * 13), static_cast<char>('a' + i % 26));
        if (!m.data.empty()) m.data[0] = static_cast<char>(i);
        members.push_back(m);
    }
    return members;
}

TEST(ArchiveHash, FoldsCaseAndHashesTheSeparator) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"fe\\x.bin", "FE\\X.BIN", true},
        {"x.bin", "x\\bin", false},
        {"x.bin", "x/bin", false},
        {"a", "A", true},
        {"az", "b;", true},  // a true collision: 97 x 31 + 122 == 98 x 31 + (59 + 32)
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvCementLibraryHash(c.a) == orvCementLibraryHash(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(orvCementLibraryHash(""), 0u);
    EXPECT_EQ(orvCementLibraryHash("0"), 48u + 32u) << "digits move up by 32 too";
    EXPECT_EQ(orvCementLibraryHash("\\"), 92u + 32u);
    EXPECT_EQ(orvCementLibraryHash("\xff"), 31u) << "high bytes are signed: -1 + 32";
    EXPECT_EQ(orvCementLibraryHash("\x80"), static_cast<uint32_t>(-96)) << "-128 + 32";
    EXPECT_EQ(orvCementLibraryHash("ab\0cd", 5), ((97u * 31 + 98) * 31 + 32) * 31 * 31 + 99 * 31 + 100)
        << "the counted form hashes every byte given";
    uint32_t h = 0;
    // Works the hash out again by its rule: values below 97 move up by 32 and the rest stay, so
    // 'W' (87) becomes 'w' (119), and a backslash (92) becomes 124. The signed cast keeps the
    // result the same where char is unsigned.
    for (char c : std::string("World\\Forest\\Scene.M3D")) {
        int v = static_cast<signed char>(c);
        h = h * 31 + static_cast<uint32_t>(v < 97 ? v + 32 : v);
    }
    EXPECT_EQ(orvCementLibraryHash("World\\Forest\\Scene.M3D"), h) << "wraps at 32 bits";
}

TEST(ArchiveWriter, LayoutReadsBack) {
    for (bool unaligned : {false, true}) {
        std::vector<ArchiveMember> members = SampleMembers();
        ArchiveOptions options;
        options.unaligned = unaligned;
        zvtools::ArchiveResult r = BuildArchive(members, options);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string& file = r.bytes;
        Parsed p = Parse(file);
        // Asserted rather than expected, because the checks below index the file and the entries
        // on the strength of it.
        ASSERT_EQ(p.verdict, Verdict::Ok);
        EXPECT_EQ(std::memcmp(file.data(), "ORVCORE CEMENT LIBRARY\0\0\0\0\0\0\0\0\0\0", 32), 0);
        EXPECT_EQ(file[34], 0);
        for (int i = 36; i < 44; ++i) EXPECT_EQ(file[i], 0);
        EXPECT_EQ(p.directory, 48u);
        ASSERT_EQ(p.count, members.size());
        for (int i = 4; i < 16; ++i) EXPECT_EQ(file[48 + i], 0);

        bool highHash = false;
        // The first free byte after the header, the directory record and the table: 48 + 16 + 12 x
        // 40 = 544 for the sample. It then moves to the end of each member in turn, so offsets
        // must ascend along with the hashes.
        uint64_t end = 48 + 16 + 12 * p.count;
        for (uint32_t i = 0; i < p.count; ++i) {
            const Entry& e = p.entries[i];
            if (i > 0) {
                EXPECT_LT(p.entries[i - 1].hash, e.hash) << "ascending, unsigned";
            }
            // A hash with its top bit set would sort first if compared as signed, so the order
            // check above proves unsigned order only if the sample has one.
            highHash |= e.hash >= 0x80000000u;
            if (unaligned) {
                EXPECT_EQ(e.offset % 2, 1u) << i;
            } else {
                EXPECT_EQ(e.offset % 32, 0u) << i;
            }
            EXPECT_GE(e.offset, end) << "members do not overlap the directory or each other";
            end = uint64_t{e.offset} + e.size;
            const ArchiveMember* m = nullptr;
            // The archive stores no names, so the member is found by hashing the sample's names.
            // Strictly ascending hashes mean that no two entries can match the same one.
            for (const ArchiveMember& c : members)
                if (orvCementLibraryHash(c.name.c_str()) == e.hash) m = &c;
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(Member(file, e), m->data) << m->name;
        }
        EXPECT_TRUE(highHash) << "the sample should exercise unsigned order";
        EXPECT_EQ(end, file.size()) << "the file ends with the last member";
    }
}

TEST(ArchiveWriter, EmptyArchiveHasOnlyHeaderAndDirectory) {
    zvtools::ArchiveResult r = BuildArchive({});
    ASSERT_TRUE(r.ok);
    // The 48-byte header and the 16-byte directory record, with no table after them.
    EXPECT_EQ(r.bytes.size(), 64u);
    Parsed p = Parse(r.bytes);
    EXPECT_EQ(p.verdict, Verdict::Ok);
    EXPECT_EQ(p.count, 0u);
}

TEST(ArchiveWriter, CollisionsAreReportedAndNothingIsBuilt) {
    std::vector<ArchiveMember> members = {{"fe\\x.bin", "1"}, {"az", "2"}, {"FE\\X.BIN", "3"}, {"b;", "4"},
                                          {"other", "5"}};
    zvtools::ArchiveResult r = BuildArchive(members);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
    // Two pairs collide, one by case alone and one by arithmetic, while "other" collides with
    // nothing.
    ASSERT_EQ(r.collisions.size(), 2u);
    for (const zvtools::ArchiveCollision& c : r.collisions) {
        EXPECT_EQ(orvCementLibraryHash(c.first.c_str()), c.hash);
        EXPECT_EQ(orvCementLibraryHash(c.second.c_str()), c.hash);
        EXPECT_NE(c.first, c.second);
    }
    EXPECT_FALSE(BuildArchive({{"", "x"}}).ok) << "an empty name";
}

TEST(ArchiveWriter, FaultsBreakExactlyOneCheck) {
    struct Case {
        ArchiveFault fault;
        const char* name;
        Verdict verdict;
    } cases[] = {
        {ArchiveFault::None, "none", Verdict::Ok},
        {ArchiveFault::BadSignature, "bad-signature", Verdict::BadSignature},
        {ArchiveFault::BadFirstVersion, "bad-first-version", Verdict::BadVersion},
        {ArchiveFault::BadSecondVersion, "bad-second-version", Verdict::BadVersion},
        {ArchiveFault::Byte35Zero, "byte35-zero", Verdict::Byte35Zero},
        {ArchiveFault::TruncatedHeader, "truncated-header", Verdict::ShortHeader},
        {ArchiveFault::DirectoryPastEnd, "directory-past-end", Verdict::DirectoryOutside},
        {ArchiveFault::TablePastEnd, "table-past-end", Verdict::DirectoryOutside},
        {ArchiveFault::CountOverflow, "count-overflow", Verdict::DirectoryOutside},
        {ArchiveFault::EntryPastEnd, "entry-past-end", Verdict::EntryOutside},
        {ArchiveFault::EntryOverflow, "entry-overflow", Verdict::EntryOutside},
    };
    const std::vector<ArchiveMember> members = {{"a.bin", std::string(100, 'a')}, {"b\\c.bin", "bc"}};
    // The sound archive gives the size that the faulty ones must keep, so that a fault changes
    // field values and not the layout. Only the truncated header is shorter.
    std::string good = BuildArchive(members).bytes;
    for (const Case& c : cases) {
        ArchiveFault parsed;
        ASSERT_TRUE(zvtools::ParseArchiveFault(c.name, &parsed)) << c.name;
        EXPECT_EQ(parsed, c.fault);
        EXPECT_STREQ(zvtools::ArchiveFaultName(c.fault), c.name);
        ArchiveOptions options;
        options.fault = c.fault;
        zvtools::ArchiveResult r = BuildArchive(members, options);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(Parse(r.bytes).verdict, c.verdict) << c.name;
        if (c.fault != ArchiveFault::TruncatedHeader) {
            EXPECT_EQ(r.bytes.size(), good.size()) << c.name;
        }
    }
    ArchiveFault unused;
    EXPECT_FALSE(zvtools::ParseArchiveFault("bogus", &unused));

    // The overflowing variants defeat 32-bit checks: the wrapped sums land inside the file.
    auto wrapped = [](ArchiveFault fault) {
        // A single member puts its entry right after the directory record, at 48 + 16 = 64: the
        // hash at 64, the offset at 68 and the size at 72. The reads below rely on these places.
        ArchiveOptions options;
        options.fault = fault;
        return BuildArchive({{"a.bin", std::string(100, 'a')}}, options).bytes;
    };
    std::string count = wrapped(ArchiveFault::CountOverflow);
    auto b = reinterpret_cast<const unsigned char*>(count.data());
    // Repeats the table check in 32 bits, where it must pass. A count of 357913942, for instance,
    // times 12 is 4294967304, which wraps to 8 and gives a table end of 72.
    EXPECT_LE(static_cast<uint32_t>(ReadBE32(b + 44) + 16 + 12 * ReadBE32(b + 48)), count.size());
    std::string entry = wrapped(ArchiveFault::EntryOverflow);
    b = reinterpret_cast<const unsigned char*>(entry.data());
    // The same for an entry: offset plus size wraps to a place inside the file, though Parse
    // refused it above with a 64-bit sum.
    EXPECT_LE(static_cast<uint32_t>(ReadBE32(b + 68) + ReadBE32(b + 72)), entry.size());
    std::string past = wrapped(ArchiveFault::EntryPastEnd);
    b = reinterpret_cast<const unsigned char*>(past.data());
    EXPECT_EQ(uint64_t{ReadBE32(b + 68)} + ReadBE32(b + 72), past.size() + 1) << "one byte too far";
    std::string table = wrapped(ArchiveFault::TablePastEnd);
    b = reinterpret_cast<const unsigned char*>(table.data());
    EXPECT_GT(64 + 12 * uint64_t{ReadBE32(b + 48)}, table.size());
    // With one entry fewer the table would fit, so a reader that forgets the last entry or the
    // 16-byte record would miss this fault.
    EXPECT_LE(64 + 12 * uint64_t{ReadBE32(b + 48) - 1}, table.size()) << "by less than one entry";

    ArchiveOptions options;
    options.fault = ArchiveFault::EntryPastEnd;
    EXPECT_FALSE(BuildArchive({}, options).ok) << "an entry fault needs an entry";
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, which the tool test uses to show that
    // no archive was written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ArchiveWriter, FolderMembersAreRelativePathsWithBackslashes) {
    TempFolder folder;
    folder.Write("fe/scripts/fe_main.txt", "main");
    folder.Write("fe/Logo.PNG", std::string(70, 'p'));
    folder.Write("top.bin", "");
    folder.MakeFolder("empty/folder");
    std::vector<ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(zvtools::CollectFolder(folder.path(), &members, &error)) << error;
    // The empty folder adds no member, but the empty file does. Members come in byte order of
    // their names, so "Logo" stands before "scripts" because 'L' (76) is below 's' (115).
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "fe\\Logo.PNG");
    EXPECT_EQ(members[1].name, "fe\\scripts\\fe_main.txt");
    EXPECT_EQ(members[1].data, "main");
    EXPECT_EQ(members[2].name, "top.bin");
    EXPECT_FALSE(zvtools::CollectFolder(folder.Path("nothing"), &members, &error));
}

int RunTool(const std::string& command) {
    int status = std::system((command + " 2>" + "/dev/null").c_str());
    // A tool that was killed by a signal gives -1, which no exit code can equal, so a crash is not
    // taken for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ArchiveTool, BuildsFromAFolderAndRefusesCollisions) {
    TempFolder work;
    work.Write("in/FE/X.bin", "xx");
    work.Write("in/music/theme.ozd", std::string(33, 't'));
    const std::string tool = ZVARCHIVE_PATH;
    const std::string out = work.Path("out.ocf");
    ASSERT_EQ(RunTool(tool + " " + work.Path("in") + " " + out), 0);
    std::string file = ReadFile(out);
    Parsed p = Parse(file);
    ASSERT_EQ(p.verdict, Verdict::Ok);
    ASSERT_EQ(p.count, 2u);
    for (const Entry& e : p.entries) {
        EXPECT_EQ(e.offset % 32, 0u);
        // The file was packed as FE\X.bin and is looked up in lower case, which works because the
        // hash folds case.
        if (e.hash == orvCementLibraryHash("fe\\x.bin")) {
            EXPECT_EQ(Member(file, e), "xx");
        }
        if (e.hash == orvCementLibraryHash("MUSIC\\THEME.OZD")) {
            EXPECT_EQ(e.size, 33u);
        }
    }

    // An archive with a fault that was asked for counts as a success, so the tool returns 0 and
    // the fault shows only in the reader's verdict.
    ASSERT_EQ(RunTool(tool + " --unaligned --fault byte35-zero " + work.Path("in") + " " + out), 0);
    p = Parse(ReadFile(out));
    EXPECT_EQ(p.verdict, Verdict::Byte35Zero);

    work.Write("in/fe/x.BIN", "yy");  // the same member name but for case
    std::string collided = work.Path("collided.ocf");
    // Run through a pipe, with the error output joined to the standard output, because RunTool
    // throws the message away. Both file names exist side by side only on a file system that tells
    // case apart.
    FILE* pipe = popen((tool + " " + work.Path("in") + " " + collided + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[512] = {};
    // One byte of the zeroed buffer is left unread, so text stays terminated for the failure
    // messages.
    size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    int status = pclose(pipe);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(std::string(text, n).find("hash collision"), std::string::npos) << text;
    EXPECT_NE(std::string(text, n).find("FE\\X.bin"), std::string::npos) << text;
    EXPECT_TRUE(ReadFile(collided).empty()) << "no archive is written";

    // The archive is renamed over its target: a target that is not a regular file is refused and
    // stays what it was.
    std::filesystem::remove(work.Path("in/fe/x.BIN"));
    // The same folder packs again once the colliding file is gone, so the refusals below come from
    // the target and not from the input.
    ASSERT_EQ(RunTool(tool + " " + work.Path("in") + " " + out), 0);
    const std::string fifo = work.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = work.MakeFolder("folder");
    for (const std::string& target : {fifo, folder}) {
        // Exit code 1 is a refused target, apart from the 2 that bad arguments give below.
        EXPECT_EQ(RunTool(tool + " " + work.Path("in") + " " + target), 1) << target;
        EXPECT_FALSE(std::filesystem::is_regular_file(target)) << target;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    EXPECT_EQ(RunTool(tool + " " + work.Path("in")), 2) << "usage";
    EXPECT_EQ(RunTool(tool + " --fault bogus a b"), 2);
}

// Reads any byte range as the disc drive does: whole 32-byte units into an aligned buffer.
std::string ReadThroughDisc(HostDvdFileInfo& f, uint32_t offset, uint32_t size) {
    // For 100 bytes at offset 49, the lead-in is 17 and the length (100 + 17 + 31) / 32 x 32 =
    // 128, read from offset 32. The wanted bytes then start 17 into the buffer.
    uint32_t leadIn = offset % 32;
    uint32_t length = (size + leadIn + 31) / 32 * 32;
    std::vector<unsigned char> bounce(length + 32);
    // Steps forward to the next multiple of 32: an address that leaves 5 moves by 27, and one that
    // leaves 0 stays. That is at most 31 bytes, which the 32 spare ones cover.
    unsigned char* aligned = bounce.data() + (32 - reinterpret_cast<uintptr_t>(bounce.data()) % 32) % 32;
    if (!hostDvdReadAsyncPrio(&f, aligned, length, offset - leadIn, 2)) return "refused";
    int32_t state;
    // Polls until the read is no longer busy, since the buffer must not be used or freed while it
    // is being filled.
    while ((state = hostDvdGetCommandBlockStatus(&f.block)) == HOST_DVD_STATE_BUSY) {
    }
    if (state != HOST_DVD_STATE_END) return "failed";
    return std::string(reinterpret_cast<char*>(aligned) + leadIn, size);
}

TEST(ArchiveOnDisc, MembersReadBackThroughTheHostDisc) {
    TempFolder disc;
    std::vector<ArchiveMember> members = SampleMembers();
    std::string error;
    ArchiveOptions unaligned;
    unaligned.unaligned = true;
    ASSERT_TRUE(zvtools::WriteArchive(disc.Path("packed.ocf"), members, unaligned, &error)) << error;
    ASSERT_TRUE(zvtools::WriteArchive(disc.Path("Aligned.OCF"), members, {}, &error)) << error;
    hostDvdControlReset();
    hostDvdControlSetRoot(disc.path().c_str());
    hostDvdControlSetPollsPerRead(2);
    // The names differ in case from the files written above, so opening must ignore case. The
    // packed archive has odd member offsets, so its members are read with a lead-in.
    for (const char* name : {"/aligned.ocf", "/PACKED.ocf"}) {
        HostDvdFileInfo f{};
        ASSERT_TRUE(hostDvdOpen(name, &f)) << name;
        std::string header = ReadThroughDisc(f, 0, 48);
        // A refused or failed read comes back as a short word, so checking the length catches it
        // before the header's fields are read.
        ASSERT_EQ(header.size(), 48u);
        EXPECT_STREQ(header.c_str(), "ORVCORE CEMENT LIBRARY");
        uint32_t directory = ReadBE32(header.data() + 44);
        std::string record = ReadThroughDisc(f, directory, 16);
        uint32_t count = ReadBE32(record.data());
        ASSERT_EQ(count, members.size());
        // The table follows the 16-byte record, so for the 40 members it is 480 bytes from
        // directory + 16.
        std::string table = ReadThroughDisc(f, directory + 16, 12 * count);
        ASSERT_EQ(table.size(), 12u * count);
        for (uint32_t i = 0; i < count; ++i) {
            const char* e = table.data() + 12 * i;
            std::string data = ReadThroughDisc(f, ReadBE32(e + 4), ReadBE32(e + 8));
            // Stays false when no sample name has the entry's hash, so an unknown entry fails just
            // as wrong contents do.
            bool matched = false;
            for (const ArchiveMember& m : members)
                if (orvCementLibraryHash(m.name.c_str()) == ReadBE32(e)) matched = data == m.data;
            EXPECT_TRUE(matched) << name << " entry " << i;
        }
        EXPECT_TRUE(hostDvdClose(&f));
    }
    hostDvdControlReset();
}

}  // namespace
