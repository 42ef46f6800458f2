// A greedy lzq encoder for the project's compressed scene files. It writes only what the decoder's
// grammar allows: literal runs, and matches of at least 4 bytes whose offset (1 to 4,095) is not a
// multiple of 16, since a token cannot carry a low offset nibble of 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvtools {

enum class LzqMode {
    Greedy,        // the longest match among recent candidates at each position
    LiteralsOnly,  // one literal run per block
};

// Packs one block of at most 4,096 bytes on its own (no match reaches outside it).
std::string LzqPackBlock(const void* data, size_t size, LzqMode mode = LzqMode::Greedy);

struct LzqBlock {
    std::string packed;
    uint32_t unpackedSize = 0;
};

// Cuts the bytes into blocks of 4,096 (the last one shorter) and packs each.
std::vector<LzqBlock> LzqPackStream(const std::string& bytes, LzqMode mode = LzqMode::Greedy);

// Token writers, for tests that build blocks by hand (also invalid ones).
void LzqPutLiterals(std::string* out, const void* data, size_t size);
// offset 1..4,095 (low nibble not 0), length 4 or more.
void LzqPutMatch(std::string* out, size_t offset, size_t length);

}  // namespace zvtools
