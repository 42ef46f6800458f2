// Matrix-indexed skin buffers: the image's descriptors and skin roles, its checks, and the
// position and normal blends into the ring.
#include "gcMISkinBuffer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "gcContext.h"
#include "gcExtHardwareSkinning.h"
#include "gcSkinTransform.h"
#include "gcVertexTables.h"
#include "gx.h"
#include "math/orvMath.h"
#include "os.h"
#include "tDebug.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

namespace {

// One stream serves all buffers of this kind: Lock points it at a buffer, and the stream's calls
// then act on whichever buffer was locked last. Loading one image must therefore finish with the
// stream before another buffer is locked.
gcMISkinBufferStream s_Stream;

constexpr int kPaletteSize = gcExtHardwareSkinning::PALETTE_SIZE;

// The paired-single load type of an image's component type: unsigned 8-bit 4, signed 8-bit 6,
// unsigned 16-bit 5, signed 16-bit 7, float 0.
uint8_t LoadType(uint8_t componentType) {
    switch (componentType) {
        case HOST_GX_U8:
            return 4;
        case HOST_GX_S8:
            return 6;
        case HOST_GX_U16:
            return 5;
        case HOST_GX_S16:
            return 7;
        default:
            return 0;
    }
}

// Bytes of one stored position component.
uint32_t PositionComponentBytes(uint8_t componentType) {
    switch (componentType) {
        case HOST_GX_U8:
        case HOST_GX_S8:
            return 1;
        case HOST_GX_U16:
        case HOST_GX_S16:
            return 2;
        default:
            return 4;
    }
}

// One influence record: count, three palette indices, the first two weights (value / 65536).
struct Influence {
    unsigned int count;
    // Points into the record itself, so an Influence is usable only while the vertex data it was
    // read from stays allocated.
    const uint8_t* index;
    float w1, w2;
};
inline Influence ReadInfluence(const uint8_t* r) {
    // Weights are big-endian 16-bit fractions: the bytes 80 00 give 32768 / 65536 = 0.5, and the
    // largest, FF FF, stays just below 1.
    return Influence{r[0], r + 1, static_cast<float>(ReadBE16(r + 4)) * (1.0f / 65536.0f),
                     static_cast<float>(ReadBE16(r + 6)) * (1.0f / 65536.0f)};
}

// The blend of one point or direction: the third influence first, then the second, then the first.
template <void (*Add)(float, const float*, const mddiMatrix&, float*)>
inline void Blend(const Influence& f, const float v[3], const mddiMatrix* palette, float out[3]) {
    // The third weight is not stored but is what the other two leave: 0.5 and 0.25 give 0.25. The
    // calls accumulate into `out`, so the caller must hand it in zeroed. A count of 1 still uses
    // its stored weight rather than 1.
    if (f.count == 3) Add(1.0f - f.w1 - f.w2, v, palette[f.index[2]], out);
    if (f.count >= 2) Add(f.w2, v, palette[f.index[1]], out);
    Add(f.w1, v, palette[f.index[0]], out);
}

}  // namespace

// ---- The stream ----------------------------------------------------------------------------------

gcMISkinBufferStream* gcMISkinBuffer::GetStream() {
    return &s_Stream;
}

bool gcMISkinBufferStream::CheckMemImageVersion(int version) {
    return version == gcPrimBuffer::MEM_IMAGE_VERSION;
}
char* gcMISkinBufferStream::GetMemImagePtr() {
    return m_Owner ? reinterpret_cast<char*>(m_Owner->m_VertexData) : nullptr;
}
void gcMISkinBufferStream::SetMemImageParam(unsigned int length) {
    if (m_Owner) m_Owner->AttachImage(length);
}

// ---- The buffer ----------------------------------------------------------------------------------

gcMISkinBuffer::~gcMISkinBuffer() {
    // The shared stream must not keep a pointer to a freed buffer. The test matters because
    // another buffer may have been locked since, and its ownership has to stay.
    if (s_Stream.m_Owner == this) s_Stream.m_Owner = nullptr;
    delete[] m_VertexData;
    delete[] m_Descriptors;
    freealigned(m_DisplayList);
}

void gcMISkinBuffer::Refuse(const char* why) {
    // Cleared before the early return, so a refused buffer can never count as checked. m_Refused
    // is not reset anywhere in the class, which makes a refusal final and logs only its first
    // reason.
    m_Checked = false;
    if (m_Refused) return;
    m_Refused = true;
    tDebug::Log(tDebug::DEBUG_ERROR) << "gcMISkinBuffer: " << why << "; the buffer is not drawn" << LOG_END;
}

void gcMISkinBuffer::Create(int size, char* descriptors) {
    m_Checked = false;
    // Whole descriptors only: at 12 bytes each, a size of 30 gives 2 and drops the last 6 bytes.
    // The upper limit of 255 below keeps the count within the 8-bit m_DescriptorCount.
    const int count = size / gcPrimBuffer::DESCRIPTOR_BYTES;
    if (m_Descriptors || m_Refused) return;  // made once
    if (!descriptors || count < 2 || count > 0xFF) {
        Refuse("its memory image has no descriptor table with the skin's positions");
        return;
    }
    m_Descriptors = new Descriptor[static_cast<size_t>(count)];
    if (!m_Descriptors) {
        Refuse("its descriptor table could not be allocated");
        return;
    }
    m_DescriptorCount = static_cast<uint8_t>(count);
    const auto* p = reinterpret_cast<const uint8_t*>(descriptors);
    // Entry 0 is read as well, but Check and Display both start at entry 1.
    for (int i = 0; i < count; ++i) gcPrimBuffer::ReadDescriptor(p + i * gcPrimBuffer::DESCRIPTOR_BYTES, m_Descriptors[i]);
    // Descriptor 1: the positions, quantised as its component type and fraction bits say; its
    // reserved bytes hold the vertex count. Descriptor 2, when it is the normal: its reserved
    // bytes hold the normal count.
    Descriptor& position = m_Descriptors[1];
    // The image's own position format has to be saved here, because the same descriptor is
    // overwritten further down with the format of the blended output. After that only these
    // members tell how the stored positions are read.
    m_PositionType = position.componentType;
    m_PositionFrac = position.frac;
    // Fraction bits in the high byte, load type in the low one: signed 16-bit with 8 fraction bits
    // gives 0x0807.
    m_Quantisation = static_cast<uint16_t>(position.frac << 8 | LoadType(position.componentType));
    m_PositionStride = position.stride;
    // The count sits in the last two bytes of the 12-byte entry, big-endian: 01 2C is 300
    // vertices. It is taken from the raw table `p`.
    m_VertexCount = ReadBE16(p + gcPrimBuffer::DESCRIPTOR_BYTES + 10);
    m_NormalCount = 0;
    if (count > 2 && m_Descriptors[2].attribute == HOST_GX_VA_NRM)
        m_NormalCount = ReadBE16(p + 2 * gcPrimBuffer::DESCRIPTOR_BYTES + 10);
    // The two now describe the ring.
    position.componentType = HOST_GX_F32;
    position.frac = 0;
    position.stride = 12;
    if (count > 2 && m_Descriptors[2].attribute == HOST_GX_VA_NRM) {
        Descriptor& normal = m_Descriptors[2];
        normal.componentType = HOST_GX_S8;
        normal.frac = 6;
        normal.stride = 3;
    }
}

void gcMISkinBuffer::AttachImage(unsigned int length) {
    // The descriptor table must already exist, since its array offsets are resolved against the
    // new vertex data. Create therefore comes before SetMemImageParam, or the call does nothing.
    if (m_Refused || !m_Descriptors) return;
    m_Checked = false;
    const char* why = gcPrimBuffer::AttachVertexData(length, m_VertexData, m_VertexDataSize, m_Descriptors,
                                                     m_DescriptorCount);
    if (why) {
        Refuse(why);
        return;
    }
    if (m_VertexData) hostOsFlushDataCache(m_VertexData, m_VertexDataSize);
}

void gcMISkinBuffer::SetIndexBufferSize(int bytes) {
    // The old list goes before the new size is looked at, so a size of 0 or less leaves the buffer
    // with no list, and UnlockIndexBuffer then refuses it.
    freealigned(m_DisplayList);
    m_DisplayList = nullptr;
    m_DisplayListSize = 0;
    m_Checked = false;
    if (bytes <= 0 || m_Refused) return;
    bool tooLarge = false;
    m_DisplayList = gcPrimBuffer::NewList(bytes, &tooLarge);
    if (!m_DisplayList) {
        Refuse(tooLarge ? "its display list is larger than a buffer takes" : "its display list could not be allocated");
        return;
    }
    m_DisplayListSize = static_cast<uint32_t>(bytes);
    hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
}

mddiPrimBufferStream* gcMISkinBuffer::Lock() {
    s_Stream.m_Owner = this;
    return &s_Stream;
}

unsigned short* gcMISkinBuffer::LockIndexBuffer() {
    m_Checked = false;  // whatever is written now is checked at UnlockIndexBuffer
    return reinterpret_cast<unsigned short*>(m_DisplayList);
}

void gcMISkinBuffer::UnlockIndexBuffer(int) {
    if (m_Refused) return;
    if (!m_DisplayList) {
        Refuse("its memory image has no display list");
        return;
    }
    // The graphics processor reads the list from main memory, not through the processor's cache,
    // so the bytes just copied in must be written back before a draw can replay them.
    hostOsFlushDataCache(m_DisplayList, m_DisplayListSize);
    // The check covers the vertex data and the list together, so the vertex data must be filled in
    // before the list is unlocked. This is the only place where m_Checked becomes true.
    if (const char* why = Check()) {
        Refuse(why);
        return;
    }
    m_Checked = true;
}

const char* gcMISkinBuffer::Check() const {
    if (!m_Descriptors) return "it has no descriptor table";
    const Descriptor& position = m_Descriptors[1];
    // Tests the saved stride, because position.stride has already been rewritten to 12 by Create.
    if (position.attribute != HOST_GX_VA_POS || position.count != HOST_GX_POS_XYZ || m_PositionStride != POSITION_STRIDE)
        return "its descriptor 1 is not three positions a 6-byte entry";
    const bool normals = m_DescriptorCount > 2 && m_Descriptors[2].attribute == HOST_GX_VA_NRM;
    if (normals && m_Descriptors[2].count != HOST_GX_NRM_XYZ) return "its descriptor 2 is not one normal a vertex";
    // The blocks: position influences, normal influences, positions, normal indices.
    const uint64_t vertices = m_VertexCount, normalCount = m_NormalCount;
    // Worked in 64 bits so the sums cannot wrap. With 100 vertices and 80 normals the positions
    // start at 180 * 8 = 1440, the normal indices at 1440 + 600 = 2040, and the blocks end at
    // 2120.
    const uint64_t positions = (vertices + normalCount) * INFLUENCE_BYTES;
    const uint64_t normalIndices = positions + vertices * POSITION_STRIDE;
    uint64_t end = normalIndices + normalCount;
    if (vertices > 0) {
        // Float components take 12 bytes from entries only 6 apart, so the last vertex reads past
        // its own entry. With 100 float vertices and no normals the blocks end at 800 + 600 =
        // 1400, but the last read ends at 800 + 594 + 12 = 1406, and that is the length demanded.
        const uint64_t lastRead = positions + (vertices - 1) * POSITION_STRIDE + 3 * PositionComponentBytes(m_PositionType);
        if (lastRead > end) end = lastRead;
    }
    // Must come before the loop below, which reads the influence records out of this memory.
    if (end > m_VertexDataSize) return "its vertex data is shorter than its influences, positions and normals";
    for (uint64_t i = 0; i < vertices + normalCount; ++i) {
        const Influence f = ReadInfluence(m_VertexData + i * INFLUENCE_BYTES);
        if (f.count < 1 || f.count > 3) return "an influence record has a count other than 1 to 3";
        // Only the indices that the count puts to use are tested, as Blend never looks at the
        // others.
        for (unsigned int j = 0; j < f.count; ++j)
            if (f.index[j] >= kPaletteSize) return "an influence record names a palette matrix past 64";
    }
    // The list, against the ring block (positions, then normals) and the arrays read in place.
    gcPrimBuffer::Layout layout;
    for (int i = 1; i < m_DescriptorCount; ++i) {
        // A copy, so the address put in below for the check does not touch the descriptor that
        // Display uses.
        Descriptor d = m_Descriptors[i];
        uint64_t available = gcPrimBuffer::ImageArrayBytes(d, m_VertexDataSize);
        // These two arrays are measured by what a draw writes into the ring, not by the image: 100
        // vertices give 1200 bytes and 80 normals 240. Display picks the ring block by attribute,
        // not by descriptor number, which is why a further indexed position or normal is turned
        // away.
        if (i == 1 || (i == 2 && normals)) {
            d.address = m_VertexData ? m_VertexData : gcNormalPorcupine.data();  // the ring's block, not this memory
            available = i == 1 ? vertices * 12 : normalCount * 3;
        } else if ((d.attribute == HOST_GX_VA_NRM || d.attribute == HOST_GX_VA_POS) && d.type != HOST_GX_DIRECT &&
                   d.type != HOST_GX_NONE) {
            // Drawn from the ring's block, whose size its own array does not give.
            return "a position or normal descriptor other than descriptors 1 and 2 would read the ring";
        }
        if (!gcPrimBuffer::AddToLayout(d, available, layout)) return "a descriptor names what cannot be drawn";
    }
    if (!gcPrimBuffer::CheckList(layout, m_DisplayList, m_DisplayListSize))
        return "its display list does not fit its vertex description and arrays";
    return nullptr;
}

// ---- Drawing -------------------------------------------------------------------------------------

namespace {

// A stored position component of the image's own type, dequantised by `scale`.
template <uint8_t type>
inline float Component(const uint8_t* stored, int i, float scale) {
    if constexpr (type == HOST_GX_U8) return static_cast<float>(stored[i]) * scale;
    if constexpr (type == HOST_GX_S8) return static_cast<float>(static_cast<int8_t>(stored[i])) * scale;
    if constexpr (type == HOST_GX_U16) return static_cast<float>(ReadBE16(stored + 2 * i)) * scale;
    // The sign is applied after the byte swap: FF 00 reads as 0xFF00, which is -256, and with 8
    // fraction bits (scale 1/256) becomes -1.0.
    if constexpr (type == HOST_GX_S16) return static_cast<float>(static_cast<int16_t>(ReadBE16(stored + 2 * i))) * scale;
    // Floats are taken as stored; `scale` plays no part.
    return ReadBEFloat(stored + 4 * i);
}

// Every position blended and written as three floats; the stored positions are 6 bytes apart.
template <uint8_t type>
void BlendPositions(const uint8_t* influence, const uint8_t* stored, int count, float scale, const mddiMatrix* palette) {
    gcSkinWriter out;
    for (int v = 0; v < count; ++v, influence += gcMISkinBuffer::INFLUENCE_BYTES, stored += gcMISkinBuffer::POSITION_STRIDE) {
        const float p[3] = {Component<type>(stored, 0, scale), Component<type>(stored, 1, scale),
                            Component<type>(stored, 2, scale)};
        // Starts from zero for each vertex because Blend adds to it.
        float blended[3] = {0.0f, 0.0f, 0.0f};
        Blend<gcSkinAddPoint>(ReadInfluence(influence), p, palette, blended);
        out.Floats3(blended);
    }
}

}  // namespace

void gcMISkinBuffer::TransformPositions(const mddiMatrix* palette) const {
    const uint8_t* influence = m_VertexData;
    const uint8_t* stored = m_VertexData + (m_VertexCount + m_NormalCount) * INFLUENCE_BYTES;
    // The image's own quantisation: its component type with its fraction bits (floats as they are).
    const float scale = std::ldexp(1.0f, -static_cast<int>(m_PositionFrac & 63u));
    // The type is chosen once here rather than per component, so the vertex loop of each
    // instantiation contains only its own conversion.
    switch (m_PositionType) {
        case HOST_GX_U8:
            return BlendPositions<HOST_GX_U8>(influence, stored, m_VertexCount, scale, palette);
        case HOST_GX_S8:
            return BlendPositions<HOST_GX_S8>(influence, stored, m_VertexCount, scale, palette);
        case HOST_GX_U16:
            return BlendPositions<HOST_GX_U16>(influence, stored, m_VertexCount, scale, palette);
        case HOST_GX_S16:
            return BlendPositions<HOST_GX_S16>(influence, stored, m_VertexCount, scale, palette);
        default:
            return BlendPositions<HOST_GX_F32>(influence, stored, m_VertexCount, scale, palette);
    }
}

void gcMISkinBuffer::TransformNormals(const mddiMatrix* palette) const {
    // The normals' influence records follow directly on those of the positions.
    const uint8_t* influence = m_VertexData + m_VertexCount * INFLUENCE_BYTES;
    // One index byte per normal, placed after the stored positions; Check has made sure that the
    // block lies inside the vertex data.
    const uint8_t* index = m_VertexData + (m_VertexCount + m_NormalCount) * INFLUENCE_BYTES +
                           static_cast<size_t>(m_VertexCount) * m_PositionStride;
    // The built-in normals as native floats, read once.
    static const std::array<std::array<float, 3>, gcNormalPorcupineCount> normals = [] {
        // Filled on the first call and kept for later ones; the table holds big-endian floats, 12
        // bytes a normal.
        std::array<std::array<float, 3>, gcNormalPorcupineCount> t{};
        for (int i = 0; i < gcNormalPorcupineCount; ++i)
            for (int c = 0; c < 3; ++c) t[static_cast<size_t>(i)][static_cast<size_t>(c)] = ReadBEFloat(gcNormalPorcupine.data() + 12 * i + 4 * c);
        return t;
    }();
    // Three bytes a normal.
    gcSkinWriter out;
    // Normals have their own count and their own influence records, so normal v need not belong to
    // vertex v.
    for (int v = 0; v < m_NormalCount; ++v, influence += INFLUENCE_BYTES) {
        const float* n = normals[index[v]].data();
        float blended[3] = {0.0f, 0.0f, 0.0f};
        Blend<gcSkinAddDirection>(ReadInfluence(influence), n, palette, blended);
        out.Bytes3(gcSkinNormalByte(blended[0]), gcSkinNormalByte(blended[1]), gcSkinNormalByte(blended[2]));
    }
}

void gcMISkinBuffer::Display(gcContext* context, mddiShader* shader, const mddiMatrix* palette,
                             gcExtHardwareSkinning* skinning) {
    // m_Checked is what lets the transforms below read records and palette entries untested;
    // whatever replaces the table, the vertex data or the list clears it until the next successful
    // UnlockIndexBuffer.
    if (!m_Checked || m_Refused || !context || !palette || !skinning) return;
    void* reserved = nullptr;
    // The block is sized in bytes, hence the count of 0: 100 positions and 80 normals need 1200 +
    // 240 = 1440 bytes, which is 90 ring entries.
    const uint16_t token = skinning->StartSkinBuffer(reserved, 0, RingBytes());
    auto* block = static_cast<uint8_t*>(reserved);
    if (!block) return;
    // The same 16 bits go in both halves, for example 0x08070807. This only records the register
    // value; TransformPositions works from the saved type and fraction bits.
    gcExtHardwareSkinning::mQuantisation[4] = uint32_t{m_Quantisation} << 16 | m_Quantisation;
    // Positions first, then normals: the array base set for the normals below counts on the
    // positions filling the first 12 bytes per vertex of the block.
    TransformPositions(palette);
    if (m_NormalCount > 0) TransformNormals(palette);
    // The write-gather pipe must be back on the FIFO before the graphics calls below, or their
    // commands would be written into the ring.
    skinning->EndSkinBuffer();
    // Drops the attributes left enabled by an earlier draw; one left over would make the list's
    // vertices be read with the wrong layout.
    hostGxClearVtxDesc();
    for (int i = 1; i < m_DescriptorCount; ++i) {
        const Descriptor& d = m_Descriptors[i];
        // For descriptors 1 and 2 this is the ring's format, put there by Create, and not the one
        // stored in the image.
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, d.attribute, d.count, d.componentType, d.frac);
        hostGxSetVtxDesc(d.attribute, d.type);
        // Direct data lies in the list itself, so there is no array to point at.
        if (d.type == HOST_GX_DIRECT) continue;
        if (d.attribute == HOST_GX_VA_POS) {
            // The block differs from draw to draw, so this base has to be set each time and cannot
            // be kept in the descriptor.
            hostGxSetArray(d.attribute, block, 12);
        } else if (d.attribute == HOST_GX_VA_NRM) {
            // Normals start where the positions end: 1200 bytes into the block for 100 vertices.
            hostGxSetArray(d.attribute, block + static_cast<size_t>(m_VertexCount) * 12, 3);
        } else {
            hostGxSetArray(d.attribute, d.address, d.stride);
        }
    }
    context->ApplyShader(shader);
    hostGxCallDisplayList(m_DisplayList, m_DisplayListSize);
    // Sent after the list, so the graphics processor reaches the token only once it has got past
    // the list's commands; SyncCallback then counts the ring as free up to the token's position.
    hostGxSetDrawSync(token);
}
