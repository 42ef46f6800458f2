// The cement archive file format, read as bytes: the 48-byte header, the 16-byte directory
// header and the 12-byte entries (name hash, member offset, member size), all words big-endian.
// Every check that keeps a bad archive from being registered lives here, so that registration
// and the tools judge a file alike.
#pragma once
#include <cstdint>

constexpr unsigned int ORV_CEMENT_HEADER_SIZE = 48;
constexpr unsigned int ORV_CEMENT_DIRECTORY_OFFSET_FIELD = 44;
constexpr unsigned int ORV_CEMENT_DIRECTORY_HEADER_SIZE = 16;
constexpr unsigned int ORV_CEMENT_ENTRY_SIZE = 12;

// One directory entry in host order. The entry table is read into an array of these and decoded
// in place, so the structure is exactly the size of an entry in the file.
struct orvCementLibraryEntry {
    uint32_t hash;
    uint32_t offset;  // of the member's first byte, from the start of the archive file
    uint32_t size;
};
static_assert(sizeof(orvCementLibraryEntry) == ORV_CEMENT_ENTRY_SIZE);

// The header is valid when at least 48 bytes were read, the text at 0 is the signature with its
// terminating zero, byte 32 is 1, byte 33 is 2 and byte 35 is not 0. *directoryOffset receives
// the word at 44.
bool orvCementLibraryCheckHeader(const unsigned char* header, unsigned int bytesRead, uint32_t* directoryOffset);

// The directory header fits: it starts within the file and its entry table ends within it
// (directoryOffset + 16 + 12 x count <= fileSize, computed without overflow).
bool orvCementLibraryDirectoryFits(uint32_t directoryOffset, uint32_t count, uint32_t fileSize);

// Bytes of an entry table of count entries (12 x count); the caller has checked that the
// directory fits, so the product fits 32 bits.
inline uint32_t orvCementLibraryTableBytes(uint32_t count) { return count * ORV_CEMENT_ENTRY_SIZE; }

// Decodes count entries read from the file into host order, in place, checking that every
// member lies within the file (offset + size <= fileSize, without overflow). False on the first
// member that does not; the table is then partly decoded and must not be used.
bool orvCementLibraryDecodeEntries(orvCementLibraryEntry* table, uint32_t count, uint32_t fileSize);

// Binary search for a hash in a table sorted by hash (unsigned); the index found, or -1. Reads
// only entries 0 to count - 1; an unsorted table can miss a member but never reads outside.
int32_t orvCementLibraryFind(const orvCementLibraryEntry* table, uint32_t count, uint32_t hash);
