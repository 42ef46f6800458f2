// Cement archive writer: layout, broken variants, folder collection.
#include "archive_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "byte_order.h"
#include "orvCementLibraryHash.h"

namespace zvtools {

namespace {

// Turns a list of named members into one archive in memory and puts it on disk. BuildArchive
// hashes the names, sorts by hash, gives each member an offset, writes header, directory and data,
// and last lets ApplyFault damage the finished bytes if a fault was chosen. WriteArchive chains
// that to WriteWholeFile, so a failed build touches no file. CollectFolder prepares a member list
// from a folder, and one name table serves both directions of the fault name lookup.
struct Placed {
    uint32_t hash;
    const ArchiveMember* member;
    uint32_t offset;
};

struct FaultName {
    ArchiveFault fault;
    const char* name;
};

// A fault without a row here cannot be chosen by name, and ArchiveFaultName would call it "none".
constexpr FaultName kFaultNames[] = {
    {ArchiveFault::None, "none"},
    {ArchiveFault::BadSignature, "bad-signature"},
    {ArchiveFault::BadFirstVersion, "bad-first-version"},
    {ArchiveFault::BadSecondVersion, "bad-second-version"},
    {ArchiveFault::Byte35Zero, "byte35-zero"},
    {ArchiveFault::TruncatedHeader, "truncated-header"},
    {ArchiveFault::DirectoryPastEnd, "directory-past-end"},
    {ArchiveFault::TablePastEnd, "table-past-end"},
    {ArchiveFault::CountOverflow, "count-overflow"},
    {ArchiveFault::EntryPastEnd, "entry-past-end"},
    {ArchiveFault::EntryOverflow, "entry-overflow"},
};

// Points into the string's own buffer without a bounds check, so the result holds only until bytes
// is resized.
unsigned char* At(std::string& bytes, uint32_t offset) {
    return reinterpret_cast<unsigned char*>(bytes.data()) + offset;
}

// Breaks a well-formed archive in the chosen way. The directory starts right after the header.
void ApplyFault(std::string& bytes, ArchiveFault fault, uint32_t count) {
    // Taken before any change, so the cases below work from the size of the well-formed archive.
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The first entry lies at 48 + 16 = 64, which is also the size of an archive without members.
    const uint32_t entries = kArchiveHeaderSize + kArchiveDirectoryHeaderSize;
    switch (fault) {
        case ArchiveFault::None:
            break;
        case ArchiveFault::BadSignature:
            // Offset 21 is the Y that ends the 22-letter signature.
            bytes[21] = 'X';
            break;
        case ArchiveFault::BadFirstVersion:
            bytes[32] = 2;
            break;
        case ArchiveFault::BadSecondVersion:
            bytes[33] = 3;
            break;
        case ArchiveFault::Byte35Zero:
            bytes[35] = 0;
            break;
        case ArchiveFault::TruncatedHeader:
            bytes.resize(kArchiveHeaderSize - 1);
            break;
        case ArchiveFault::DirectoryPastEnd:
            WriteBE32(At(bytes, kArchiveDirectoryOffsetField), size);
            break;
        case ArchiveFault::TablePastEnd:
            // In a 100-byte archive 36 bytes follow the directory header, room for 3 entries, so
            // the count becomes 4.
            WriteBE32(At(bytes, kArchiveHeaderSize), (size - entries) / kArchiveEntrySize + 1);
            break;
        case ArchiveFault::CountOverflow:
            WriteBE32(At(bytes, kArchiveHeaderSize), 0x40000000u);
            break;
        case ArchiveFault::EntryPastEnd: {
            // Needs count of at least 1, since count - 1 would wrap at zero; BuildArchive turns
            // away an empty archive for this fault.
            unsigned char* last = At(bytes, entries + (count - 1) * kArchiveEntrySize);
            // With a file of 100 bytes and a member at 96 the size becomes 5, so the entry ends at
            // 101.
            WriteBE32(last + 8, size - ReadBE32(last + 4) + 1);
            break;
        }
        case ArchiveFault::EntryOverflow: {
            unsigned char* first = At(bytes, entries);
            // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which is below even the smallest archive's 64
            // bytes.
            WriteBE32(first + 4, 0xFFFFFFF0u);
            WriteBE32(first + 8, 0x20u);
            break;
        }
    }
}

}  // namespace

// Each failure returns early with ok still false and error set; bytes is filled only after every
// check has passed.
ArchiveResult BuildArchive(const std::vector<ArchiveMember>& members, const ArchiveOptions& options) {
    ArchiveResult result;
    std::vector<Placed> placed;
    placed.reserve(members.size());
    for (const ArchiveMember& m : members) {
        if (m.name.empty()) {
            result.error = "a member has an empty name";
            return result;
        }
        // The offset stays 0 until the order is known, and the pointer spares a copy of the data.
        placed.push_back({orvCementLibraryHash(m.name.data(), m.name.size()), &m, 0});
    }
    // Entries must be in hash order. The name breaks ties, so collisions are reported the same way
    // whatever order the members came in.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.member->name < b.member->name;
    });
    // After the sort equal hashes are neighbours, so one pass finds them. Three names a, b, c with
    // one hash give the pairs a-b and b-c.
    for (size_t i = 1; i < placed.size(); ++i)
        if (placed[i].hash == placed[i - 1].hash)
            result.collisions.push_back({placed[i].hash, placed[i - 1].member->name, placed[i].member->name});
    if (!result.collisions.empty()) {
        result.error = "member names hash alike";
        return result;
    }
    // These two faults rewrite an existing directory entry.
    bool needsMember = options.fault == ArchiveFault::EntryPastEnd || options.fault == ArchiveFault::EntryOverflow;
    if (needsMember && placed.empty()) {
        result.error = "this fault needs at least one member";
        return result;
    }

    // Header, then the directory, then the members in hash order.
    uint64_t position = uint64_t{kArchiveHeaderSize} + kArchiveDirectoryHeaderSize +
                        uint64_t{kArchiveEntrySize} * placed.size();
    // The position is 64 bits wide, so it can pass 4 GiB and be noticed instead of wrapping.
    for (Placed& p : placed) {
        if (options.unaligned) {
            // Two members put the end of the table at 64 + 24 = 88, so the first starts at 89.
            if (position % 2 == 0) ++position;
        } else {
            // Rounds up to a multiple of 32: with one member the table ends at 76 and the data
            // starts at 96.
            position = (position + kArchiveMemberAlignment - 1) / kArchiveMemberAlignment * kArchiveMemberAlignment;
        }
        // Leaving here keeps position above the limit, so the check after the loop reports it.
        if (position > 0xFFFFFFFFull) break;
        p.offset = static_cast<uint32_t>(position);
        position += p.member->data.size();
    }
    // The loop tests only where members start; this also catches a last member that ends too far
    // out.
    if (position > 0xFFFFFFFFull) {
        result.error = "the archive would be larger than 4 GiB";
        return result;
    }

    std::string& bytes = result.bytes;
    // The zero fill supplies the gaps between members and the header and directory bytes that are
    // not written below.
    bytes.assign(position, '\0');
    // The array's closing zero is copied too, onto a byte that is already zero.
    std::copy(std::begin(kArchiveSignature), std::end(kArchiveSignature), bytes.begin());
    bytes[32] = 1;
    bytes[33] = 2;
    bytes[35] = 1;
    WriteBE32(At(bytes, kArchiveDirectoryOffsetField), kArchiveHeaderSize);
    WriteBE32(At(bytes, kArchiveHeaderSize), static_cast<uint32_t>(placed.size()));
    uint32_t entry = kArchiveHeaderSize + kArchiveDirectoryHeaderSize;
    // Same order as the offsets were given in, so the table is sorted by hash and the data follows
    // it in step.
    for (const Placed& p : placed) {
        WriteBE32(At(bytes, entry), p.hash);
        WriteBE32(At(bytes, entry + 4), p.offset);
        WriteBE32(At(bytes, entry + 8), static_cast<uint32_t>(p.member->data.size()));
        std::copy(p.member->data.begin(), p.member->data.end(), bytes.begin() + p.offset);
        entry += kArchiveEntrySize;
    }
    // Must come last, because the faults overwrite finished fields. A deliberately broken archive
    // still counts as ok.
    ApplyFault(bytes, options.fault, static_cast<uint32_t>(placed.size()));
    result.ok = true;
    return result;
}

// Appends to members, and only once everything has been read: on failure the caller's list is as
// it was.
bool CollectFolder(const std::string& folder, std::vector<ArchiveMember>* members, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = folder + " is not a folder";
        return false;
    }
    std::vector<ArchiveMember> found;
    fs::recursive_directory_iterator it(folder, ec), end;
    // A failed step reports through ec and ends the loop; the check after it tells that from a
    // normal end.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // For the folder disc, the file disc/scripts/a.zhs becomes scripts\a.zhs.
        std::string name = it->path().lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        ArchiveMember m;
        m.name = std::move(name);
        FILE* f = std::fopen(it->path().c_str(), "rb");
        if (!f) {
            *error = "cannot read " + it->path().string();
            return false;
        }
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) m.data.append(buffer, n);
        // fread returns 0 both at the end and on an error, so the stream must be asked before it
        // is closed.
        bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            *error = "cannot read " + it->path().string();
            return false;
        }
        found.push_back(std::move(m));
    }
    if (ec) {
        *error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory iteration has no set order; sorting makes the list repeatable. Members already in
    // the caller's list are not re-sorted.
    std::sort(found.begin(), found.end(),
              [](const ArchiveMember& a, const ArchiveMember& b) { return a.name < b.name; });
    members->insert(members->end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    // The file is written beside the target and renamed over it, which would replace a device,
    // a folder or a link by a plain file: only a regular file or a new name is written.
    std::error_code ec;
    // symlink_status looks at a link itself, not at what it points to. A name that does not exist
    // yet passes the test below.
    const std::filesystem::file_status target = std::filesystem::symlink_status(path, ec);
    if (path.empty() || (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target))) {
        *error = "cannot write " + path + ": not a regular file";
        return false;
    }
    // A name of this process's own, so that two builds writing the same file do not meet.
    std::string temporary = path + "." + std::to_string(getpid()) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + temporary;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A full disk may show only when buffered bytes are flushed or closed. The call stands before
    // "&& ok" so that it runs even after an earlier failure.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // An existing target is replaced only here, by a complete file; until then its old content
    // stays.
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
}

bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members,
                  const ArchiveOptions& options, std::string* error) {
    ArchiveResult result = BuildArchive(members, options);
    if (!result.ok) {
        *error = result.error;
        // Empty unless names collided, so other errors stay one line long.
        for (const ArchiveCollision& c : result.collisions) {
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08x", c.hash);
            *error += "\nhash collision " + std::string(hash) + ": " + c.first + " and " + c.second;
        }
        return false;
    }
    return WriteWholeFile(path, result.bytes, error);
}

const char* ArchiveFaultName(ArchiveFault fault) {
    for (const FaultName& f : kFaultNames)
        if (f.fault == fault) return f.name;
    return "none";
}

// An unknown name returns false and leaves fault unchanged; the match is exact, case included.
bool ParseArchiveFault(const char* name, ArchiveFault* fault) {
    for (const FaultName& f : kFaultNames) {
        if (std::string(name) == f.name) {
            *fault = f.fault;
            return true;
        }
    }
    return false;
}

}  // namespace zvtools
