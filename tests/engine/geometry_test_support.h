// What the geometry tests read back: the vertices the processor was sent (the host graphics
// processor's call log from a mark on, as 32-bit words per primitive), the vertices inside a
// console primitive buffer, and the words a vertex of a given format must arrive as.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_order.h"
#include "engine/scene_test_support.h"
#include "gcPrimBuffer.h"
#include "gcPrimStream.h"
#include "geometry_scenes.h"
#include "gx_control.h"
#include "tChunkFile.h"
#include "tFile.h"

namespace geometry_test {

// One primitive the processor began: its opcode, its vertex count and every value written for
// it (floats by their bit pattern, colours as sent).
struct Primitive {
    uint32_t opcode = 0;
    uint32_t count = 0;
    std::vector<uint32_t> words;
};

inline std::vector<Primitive> SentPrimitives(int first) {
    std::vector<Primitive> sent;
    for (int i = first; i < hostGxControlCallCount(); ++i) {
        const HostGxCall call = hostGxControlCall(i);
        if (call.op == HOST_GX_OP_BEGIN) sent.push_back({call.arg[0].u, call.arg[2].u, {}});
        else if ((call.op == HOST_GX_OP_WRITE_F32 || call.op == HOST_GX_OP_WRITE_U32) && !sent.empty())
            sent.back().words.push_back(call.arg[0].u);
    }
    return sent;
}

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The words of one vertex in the order the immediate stream and the buffers send attributes:
// position, normal, binormal, tangent, colour (red, green, blue, alpha), texture sets.
struct VertexValues {
    zvtools::Vec3 position{}, normal{}, binormal{}, tangent{};
    uint32_t colour = 0;  // 0xAARRGGBB
    std::vector<zvtools::Vec2> uvs;
};
inline void AppendWords(std::vector<uint32_t>& to, const VertexValues& v, unsigned int format) {
    for (float f : v.position) to.push_back(Bits(f));
    if (format & MDDI_VERTEX_NORMAL)
        for (float f : v.normal) to.push_back(Bits(f));
    if (format & MDDI_VERTEX_BINORMAL)
        for (float f : v.binormal) to.push_back(Bits(f));
    if (format & MDDI_VERTEX_TANGENT)
        for (float f : v.tangent) to.push_back(Bits(f));
    if (format & MDDI_VERTEX_COLOUR) to.push_back(gcPrimStream::Hardware(v.colour));
    for (unsigned int s = 0; s < (format & MDDI_VERTEX_UV_COUNT_MASK) && s < 4; ++s) {
        to.push_back(Bits(v.uvs[s][0]));
        to.push_back(Bits(v.uvs[s][1]));
    }
}

// The vertex words of an unindexed console buffer: its list after the 4-byte header, read
// big-endian, `vertices` x `words` of them.
inline std::vector<uint32_t> BufferWords(const gcPrimBuffer* buffer, int vertices, int words) {
    std::vector<uint32_t> out;
    const uint8_t* list = buffer ? buffer->GetDisplayList() : nullptr;
    if (!list) return out;
    for (int i = 0; i < vertices * words; ++i) out.push_back(ReadBE32(list + 4 + 4 * i));
    return out;
}

// The position of vertex v of an unindexed console buffer with `words` words a vertex.
inline zvtools::Vec3 BufferPosition(const gcPrimBuffer* buffer, int v, int words) {
    const uint8_t* p = buffer->GetDisplayList() + 4 + 4 * words * v;
    return {ReadBEFloat(p), ReadBEFloat(p + 4), ReadBEFloat(p + 8)};
}

// A file over the bytes of one scene of the chunks, its first chunk begun; the chunk reader and
// the file live as long as the object.
class FirstChunk {
public:
    explicit FirstChunk(const zvtools::SceneChunk& chunk, zvtools::ByteOrder order = zvtools::ByteOrder::Big) {
        zvtools::SceneChunk root;
        root.Add(chunk);
        const std::string bytes = zvtools::WriteScene(root, {.order = order});
        auto* copy = new unsigned char[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->AddRef();
        chunks = new tChunkFile(file);
        if (chunks->ChunksRemaining()) chunks->BeginChunk();
    }
    ~FirstChunk() {
        chunks->EndChunk();
        delete chunks;
        file->Release();
    }
    FirstChunk(const FirstChunk&) = delete;
    FirstChunk& operator=(const FirstChunk&) = delete;
    tChunkFile* operator->() const { return chunks; }
    tChunkFile* get() const { return chunks; }

private:
    tFile* file;
    tChunkFile* chunks;
};

}  // namespace geometry_test
