// Writes scene files: a tree of chunks, each a 12-byte header (id, data length, chunk length)
// followed by its own fields and then its sub-chunks, all in one byte order; optionally packed
// into the compressed wrapper (magic, total size, then lzq blocks of 4,096 bytes, each with its
// packed and unpacked size). Lengths are computed from the tree; fault options break a file in
// one chosen way for the reader's tests. Used by tests, benchmarks, fuzz seeds and the zvscene
// tool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lzq_encoder.h"

namespace zvtools {

inline constexpr uint32_t kSceneRootId = 0xFF44334D;
inline constexpr uint32_t kSceneCompressedMagic = 0x5A44334D;
inline constexpr uint32_t kSceneHeaderSize = 12;
// The chunk id of the levels added by SceneWriteOptions::extraNesting (no loader takes it).
inline constexpr uint32_t kSceneNestingId = 0x7FFF0000;

enum class ByteOrder { Big, Little };

enum class SceneFieldKind { U8, U16, U32, U64, F32, String, Bytes };

// One field as written: integers and a float's bit pattern in `bits`, a string's text (written
// after its u8 length) or raw bytes in `text`.
struct SceneValue {
    SceneFieldKind kind = SceneFieldKind::U32;
    uint64_t bits = 0;
    std::string text;
    bool operator==(const SceneValue&) const = default;
};

struct SceneChunk {
    uint32_t id = kSceneRootId;
    std::vector<SceneValue> fields;
    std::vector<SceneChunk> children;

    SceneChunk() = default;
    explicit SceneChunk(uint32_t chunkId) : id(chunkId) {}

    SceneChunk& U8(uint8_t v);
    SceneChunk& U16(uint16_t v);
    SceneChunk& U32(uint32_t v);
    SceneChunk& U64(uint64_t v);
    SceneChunk& F32(float v);
    // At most 255 bytes are kept (the length is one byte).
    SceneChunk& String(const std::string& text);
    SceneChunk& Bytes(const std::string& bytes);
    SceneChunk& Add(SceneChunk child);
    // Appends a new sub-chunk and returns it.
    SceneChunk& Child(uint32_t chunkId);

    // Header and own fields; the whole chunk with its sub-chunks.
    uint64_t DataLength() const;
    uint64_t ChunkLength() const;
    bool operator==(const SceneChunk&) const = default;
};

enum class LengthField { Data, Chunk };

// Changes one header's stated length: the chunk is counted in pre-order (the root is 0).
struct LengthFault {
    int chunk = 0;
    LengthField field = LengthField::Data;
    int64_t delta = 0;  // added to the true length: negative makes it short
    bool zero = false;  // states 0 instead
};

struct SceneWriteOptions {
    ByteOrder order = ByteOrder::Big;
    std::vector<LengthFault> lengths = {};
    size_t truncateAt = SIZE_MAX;  // the file ends after this many bytes
    int extraNesting = 0;          // the root's sub-chunks sit this many kSceneNestingId levels deeper
};

std::string WriteScene(const SceneChunk& root, const SceneWriteOptions& options = {});

// The compressed wrapper around already packed blocks (which a test may have made invalid); the
// total is written as given.
std::string WriteCompressedWrapper(const std::vector<LzqBlock>& blocks, uint32_t total, ByteOrder order);
// An uncompressed scene file packed into the wrapper.
std::string PackScene(const std::string& scene, ByteOrder order, LzqMode mode = LzqMode::Greedy);

}  // namespace zvtools
