// Writes cement archives: a 48-byte header, a directory of (name hash, offset, size) entries
// sorted by hash, and the members' bytes. Used by the zvarchive tool, which builds the sample
// disc's archives, and by tests, which build their archives at test time (well formed, or broken
// in one chosen way).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvtools {

// Header layout.
inline constexpr char kArchiveSignature[] = "ORVCORE CEMENT LIBRARY";
inline constexpr uint32_t kArchiveHeaderSize = 48;
inline constexpr uint32_t kArchiveDirectoryOffsetField = 44;
inline constexpr uint32_t kArchiveDirectoryHeaderSize = 16;
inline constexpr uint32_t kArchiveEntrySize = 12;
inline constexpr uint32_t kArchiveMemberAlignment = 32;

struct ArchiveMember {
    std::string name;  // as opened on the drive: relative path, backslash separated
    std::string data;
};

// Ways to break an archive, each for one check of the reader.
enum class ArchiveFault {
    None,
    BadSignature,      // one letter of the signature changed
    BadFirstVersion,   // byte 32 is 2 instead of 1
    BadSecondVersion,  // byte 33 is 3 instead of 2
    Byte35Zero,        // byte 35 is 0
    TruncatedHeader,   // the file ends after 47 bytes
    DirectoryPastEnd,  // the directory offset is the file size
    TablePastEnd,      // the entry count is one more than the bytes after the directory hold
    CountOverflow,     // the entry count is 0x40000000, whose 12 x n wraps to 0 in 32 bits
    EntryPastEnd,      // the last entry ends one byte past the end of the file
    EntryOverflow,     // the first entry's offset + size wraps past 2^32 to a point inside the file
};

struct ArchiveOptions {
    // Members start at odd offsets (packed, a filler byte where needed) instead of on 32 bytes.
    bool unaligned = false;
    ArchiveFault fault = ArchiveFault::None;
};

struct ArchiveCollision {
    uint32_t hash;
    std::string first, second;
};

struct ArchiveResult {
    bool ok = false;
    std::string bytes;  // the archive file
    std::vector<ArchiveCollision> collisions;
    std::string error;
};

// Builds an archive of the members. Fails when two names hash alike (every such pair is listed in
// collisions), a name is empty, the archive would not fit 32-bit offsets, or the fault needs a
// member and there is none.
ArchiveResult BuildArchive(const std::vector<ArchiveMember>& members, const ArchiveOptions& options = {});

// Reads every regular file under a folder as a member named by its path relative to the folder,
// with backslashes; members come in name order.
bool CollectFolder(const std::string& folder, std::vector<ArchiveMember>* members, std::string* error);

// Writes bytes to a file through a temporary file, so that the file is whole or absent. Refuses a
// target that exists and is not a regular file (a device, a folder, a link).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);

// Builds an archive and writes it; on failure error holds why (collisions included).
bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members,
                  const ArchiveOptions& options, std::string* error);

// Fault names as the tool takes them ("none", "bad-signature", ...).
const char* ArchiveFaultName(ArchiveFault fault);
bool ParseArchiveFault(const char* name, ArchiveFault* fault);

}  // namespace zvtools
