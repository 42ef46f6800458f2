// Scene-file chunks, their lengths, faults and the compressed wrapper.
#include "scene_writer.h"

#include <algorithm>
#include <bit>

#include "byte_order.h"

namespace zvtools {

namespace {

// Has to agree with what Writer::Field puts out for each kind, because the lengths in the headers
// are summed from it. The string "abc" takes 4 bytes with its length byte.
size_t FieldBytes(const SceneValue& v) {
    switch (v.kind) {
        case SceneFieldKind::U8: return 1;
        case SceneFieldKind::U16: return 2;
        case SceneFieldKind::U32:
        case SceneFieldKind::F32: return 4;
        case SceneFieldKind::U64: return 8;
        case SceneFieldKind::String: return 1 + v.text.size();
        case SceneFieldKind::Bytes: return v.text.size();
    }
    return 0;
}

// Writes one tree in pre-order and numbers the chunks as it goes, so each file needs a new Writer.
// It keeps a reference to the options, which must outlive it.
class Writer {
public:
    Writer(const SceneWriteOptions& options) : options_(options) {}

    // `bytes` must be 1, 2, 4 or 8; the default case fills all eight bytes of the buffer.
    void Put(uint64_t v, int bytes) {
        unsigned char b[8];
        switch (bytes) {
            case 1: b[0] = static_cast<unsigned char>(v); break;
            case 2: Little() ? WriteLE16(b, static_cast<uint16_t>(v)) : WriteBE16(b, static_cast<uint16_t>(v)); break;
            case 4: Little() ? WriteLE32(b, static_cast<uint32_t>(v)) : WriteBE32(b, static_cast<uint32_t>(v)); break;
            default: Little() ? WriteLE64(b, v) : WriteBE64(b, v); break;
        }
        out_.append(reinterpret_cast<const char*>(b), static_cast<size_t>(bytes));
    }

    void Field(const SceneValue& v) {
        switch (v.kind) {
            case SceneFieldKind::U8: Put(v.bits, 1); break;
            case SceneFieldKind::U16: Put(v.bits, 2); break;
            case SceneFieldKind::U32:
            case SceneFieldKind::F32: Put(v.bits, 4); break;
            case SceneFieldKind::U64: Put(v.bits, 8); break;
            case SceneFieldKind::String:
                // Relies on the cap of 255 in SceneChunk::String, as only the low byte of the size
                // is written.
                Put(v.text.size(), 1);
                out_ += v.text;
                break;
            case SceneFieldKind::Bytes: out_ += v.text; break;
        }
    }

    // The first fault that matches the current chunk and field wins, and `zero` goes before
    // `delta`. A true length of 20 with a delta of -4 is stated as 16, while the bytes that follow
    // stay the same.
    uint32_t Stated(uint64_t length, LengthField field) const {
        for (const LengthFault& f : options_.lengths)
            if (f.chunk == index_ && f.field == field)
                return f.zero ? 0u : static_cast<uint32_t>(static_cast<int64_t>(length) + f.delta);
        return static_cast<uint32_t>(length);
    }

    void Chunk(const SceneChunk& c) {
        Put(c.id, 4);
        Put(Stated(c.DataLength(), LengthField::Data), 4);
        Put(Stated(c.ChunkLength(), LengthField::Chunk), 4);
        // Comes after both lengths, which look up faults by this chunk's own number, and before
        // the children, so the first child of the root is 1 and that child's own first child is 2.
        ++index_;
        for (const SceneValue& v : c.fields) Field(v);
        for (const SceneChunk& child : c.children) Chunk(child);
    }

    std::string& Bytes() { return out_; }

private:
    bool Little() const { return options_.order == ByteOrder::Little; }
    const SceneWriteOptions& options_;
    std::string out_;
    int index_ = 0;
};

SceneValue Value(SceneFieldKind kind, uint64_t bits) {
    SceneValue v;
    v.kind = kind;
    v.bits = bits;
    return v;
}

}  // namespace

SceneChunk& SceneChunk::U8(uint8_t v) {
    fields.push_back(Value(SceneFieldKind::U8, v));
    return *this;
}
SceneChunk& SceneChunk::U16(uint16_t v) {
    fields.push_back(Value(SceneFieldKind::U16, v));
    return *this;
}
SceneChunk& SceneChunk::U32(uint32_t v) {
    fields.push_back(Value(SceneFieldKind::U32, v));
    return *this;
}
SceneChunk& SceneChunk::U64(uint64_t v) {
    fields.push_back(Value(SceneFieldKind::U64, v));
    return *this;
}
SceneChunk& SceneChunk::F32(float v) {
    // Keeps the exact bit pattern, 0x3F800000 for 1.0. Comparing chunks therefore compares bits:
    // 0.0 and -0.0 differ, and equal NaN patterns match.
    fields.push_back(Value(SceneFieldKind::F32, std::bit_cast<uint32_t>(v)));
    return *this;
}
SceneChunk& SceneChunk::String(const std::string& text) {
    SceneValue v = Value(SceneFieldKind::String, 0);
    v.text = text.substr(0, 255);
    fields.push_back(std::move(v));
    return *this;
}
// No length is written with the bytes, so a reader has to get their size from elsewhere, such as
// the chunk's data length.
SceneChunk& SceneChunk::Bytes(const std::string& bytes) {
    SceneValue v = Value(SceneFieldKind::Bytes, 0);
    v.text = bytes;
    fields.push_back(std::move(v));
    return *this;
}
SceneChunk& SceneChunk::Add(SceneChunk child) {
    children.push_back(std::move(child));
    return *this;
}
// Returns the new sub-chunk, whereas Add returns the parent. The reference holds only until
// another child is added to this same chunk.
SceneChunk& SceneChunk::Child(uint32_t chunkId) {
    children.emplace_back(chunkId);
    return children.back();
}

uint64_t SceneChunk::DataLength() const {
    uint64_t n = kSceneHeaderSize;
    for (const SceneValue& v : fields) n += FieldBytes(v);
    return n;
}

// Walks the whole subtree on each call, and Writer::Chunk calls it at every level, so deep trees
// cost more to write.
uint64_t SceneChunk::ChunkLength() const {
    uint64_t n = DataLength();
    for (const SceneChunk& c : children) n += c.ChunkLength();
    return n;
}

std::string WriteScene(const SceneChunk& root, const SceneWriteOptions& options) {
    Writer writer(options);
    if (options.extraNesting > 0) {
        // Works on a copy, since the caller's tree is const. The root keeps its id and fields, and
        // only its children move down.
        SceneChunk nested = root;
        SceneChunk inner(kSceneNestingId);
        inner.children = std::move(nested.children);
        // Starts at 1 because `inner` is already the first level; an extraNesting of 3 wraps it
        // twice more. The added chunks count in the numbering of faults, so the root's first child
        // is then chunk 4.
        for (int level = 1; level < options.extraNesting; ++level) {
            SceneChunk outer(kSceneNestingId);
            outer.children.push_back(std::move(inner));
            inner = std::move(outer);
        }
        nested.children.clear();
        nested.children.push_back(std::move(inner));
        writer.Chunk(nested);
    } else {
        writer.Chunk(root);
    }
    std::string& bytes = writer.Bytes();
    // Cuts after the headers are written, so they still state the full lengths. The test keeps
    // resize from padding a shorter file with zeros.
    if (options.truncateAt < bytes.size()) bytes.resize(options.truncateAt);
    // `bytes` is a reference, so without the move the whole file would be copied.
    return std::move(bytes);
}

// An empty list gives just the 8 bytes of magic and total. Block sizes are taken from the packed
// data, but unpacked sizes are written as the blocks state them.
std::string WriteCompressedWrapper(const std::vector<LzqBlock>& blocks, uint32_t total, ByteOrder order) {
    std::string out;
    auto put = [&](uint32_t v) {
        unsigned char b[4];
        order == ByteOrder::Little ? WriteLE32(b, v) : WriteBE32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    };
    put(kSceneCompressedMagic);
    put(total);
    for (const LzqBlock& block : blocks) {
        put(static_cast<uint32_t>(block.packed.size()));
        put(block.unpackedSize);
        out += block.packed;
    }
    return out;
}

// `order` affects only the wrapper's own words; the bytes of the scene are packed as they are.
std::string PackScene(const std::string& scene, ByteOrder order, LzqMode mode) {
    return WriteCompressedWrapper(LzqPackStream(scene, mode), static_cast<uint32_t>(scene.size()), order);
}

}  // namespace zvtools
