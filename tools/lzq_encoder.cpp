// Greedy lzq packing with hash chains over the block.
#include "lzq_encoder.h"

#include <algorithm>
#include <cstring>

namespace zvtools {

namespace {

// Packs bytes into blocks of literal and match tokens. LzqPackStream cuts the input and hands the
// pieces to LzqPackBlock, which looks up earlier positions by a hash of four bytes and writes
// through the two token functions. The hash tables live for one block, so blocks do not depend on
// each other.
constexpr size_t kBlock = 4096;
constexpr size_t kMinMatch = 4;
constexpr size_t kMaxOffset = 4095;
constexpr int kHashBits = 12;
constexpr int kChainDepth = 32;

// The bytes of a length above 15: zero bytes worth 255 each, then the last byte (1..255).
void PutLongLength(std::string* out, size_t length) {
    size_t rest = length - 15;
    // Stopping at 255 rather than 0 keeps the last byte nonzero, which marks the end: length 270
    // gives 255 alone, length 300 gives 0 then 30.
    while (rest > 255) {
        out->push_back('\0');
        rest -= 255;
    }
    out->push_back(static_cast<char>(rest));
}

uint32_t Hash4(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

void LzqPutLiterals(std::string* out, const void* data, size_t size) {
    if (size == 0) return;
    if (size <= 15) {
        out->push_back(static_cast<char>(size));
    } else {
        out->push_back('\0');
        PutLongLength(out, size);
    }
    out->append(static_cast<const char*>(data), size);
}

void LzqPutMatch(std::string* out, size_t offset, size_t length) {
    const unsigned int nibble = length <= 15 ? static_cast<unsigned int>(length) : 0u;
    // Offset 100 (0x64) with length 6 gives 0x46 then 6; with length 20 it gives 0x40, 5, 6. The
    // long length sits between the two halves of the offset.
    out->push_back(static_cast<char>(((offset & 15) << 4) | nibble));
    if (length > 15) PutLongLength(out, length);
    out->push_back(static_cast<char>(offset >> 4));
}

std::string LzqPackBlock(const void* data, size_t size, LzqMode mode) {
    const auto* p = static_cast<const unsigned char*>(data);
    size = std::min(size, kBlock);
    std::string out;
    if (mode == LzqMode::LiteralsOnly) {
        LzqPutLiterals(&out, p, size);
        return out;
    }
    std::vector<int> head(size_t{1} << kHashBits, -1);
    std::vector<int> previous(size, -1);
    auto insert = [&](size_t i) {
        if (i + kMinMatch > size) return;
        uint32_t h = Hash4(p + i);
        previous[i] = head[h];
        head[h] = static_cast<int>(i);
    };
    size_t literalStart = 0;
    size_t i = 0;
    while (i + kMinMatch <= size) {
        size_t bestLength = 0, bestOffset = 0;
        int candidate = head[Hash4(p + i)];
        // Chains run from the newest position to older ones, so offsets grow along them and the
        // first one too large ends the search.
        for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth, candidate = previous[candidate]) {
            const size_t offset = i - static_cast<size_t>(candidate);
            if (offset > kMaxOffset) break;
            // A low nibble of 0 would make the token read as a literal run.
            if ((offset & 15) == 0) continue;
            // The match may run past i into the bytes it produces: eight equal bytes become one
            // literal and a match of offset 1, length 7.
            size_t length = 0;
            while (i + length < size && p[candidate + length] == p[i + length]) ++length;
            if (length > bestLength) {
                bestLength = length;
                bestOffset = offset;
            }
        }
        if (bestLength < kMinMatch) {
            insert(i);
            ++i;
            continue;
        }
        LzqPutLiterals(&out, p + literalStart, i - literalStart);
        LzqPutMatch(&out, bestOffset, bestLength);
        // Positions inside the match are indexed too, so later matches can start there.
        for (size_t k = 0; k < bestLength; ++k) insert(i + k);
        i += bestLength;
        literalStart = i;
    }
    LzqPutLiterals(&out, p + literalStart, size - literalStart);
    return out;
}

std::vector<LzqBlock> LzqPackStream(const std::string& bytes, LzqMode mode) {
    std::vector<LzqBlock> blocks;
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const size_t n = std::min(kBlock, bytes.size() - at);
        blocks.push_back({LzqPackBlock(bytes.data() + at, n, mode), static_cast<uint32_t>(n)});
    }
    return blocks;
}

}  // namespace zvtools
