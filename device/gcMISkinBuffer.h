// Skin buffers made from a matrix-indexed memory image: the descriptor table, the vertex data
// (influence records of the positions and of the normals, quantised positions, 8-bit normal
// indices into the built-in normal table, further arrays) and a finished display list, handed
// over by the prim-group loader. At every draw the positions and normals are blended through the
// palette into a block of the skinning ring (positions as floats, then normals as signed bytes
// with 6 fraction bits), and the list is replayed against the block; the other arrays are read in
// place.
//
// The image comes from a scene file: when its list is unlocked the buffer checks descriptors 1
// (positions, three components, stride 6) and 2 (the normals, if any), that every block lies in
// the vertex data, every influence record (count 1 to 3, palette indices below 64) and the list
// against the ring's and the arrays' sizes. A buffer that breaks a rule is refused, logged once,
// and never drawn. Draws check nothing.
#pragma once
#include <cstdint>

#include "gcPrimBuffer.h"
#include "mddiPrimBuffer.h"

class gcContext;
class gcExtHardwareSkinning;
class gcMISkinBuffer;
class mddiShader;

class gcMISkinBufferStream final : public mddiPrimBufferStream {
public:
    void Coord(float, float, float) override {}
    void Normal(float, float, float) override {}
    void Colour(mddiColour) override {}
    void UV(float, float, int) override {}
    void Specular(mddiColour) override {}
    void SkinIndices(unsigned int, unsigned int, unsigned int, unsigned int) override {}
    void SkinWeights(float, float, float) override {}
    void Vertex(const mddiVector*, mddiColour) override {}
    void Vertex(const mddiVector*, const mddiVector*) override {}
    void Vertex(const mddiVector*, const mddiVector2*) override {}
    void Vertex(const mddiVector*, mddiColour, const mddiVector2*) override {}
    void Vertex(const mddiVector*, const mddiVector*, const mddiVector2*) override {}
    void Next() override {}
    // Only version 0x30002.
    bool CheckMemImageVersion(int version) override;
    // The owner's vertex data (null before SetMemImageParam); its length is not reported (0).
    char* GetMemImagePtr() override;
    int GetMemImageLength() override { return 0; }
    // Allocates the owner's vertex data of `length` bytes and resolves every array descriptor
    // (not direct, not a built-in table) from its offset to an address in it. A length above
    // the buffer's limit or a failed allocation refuses the buffer.
    void SetMemImageParam(unsigned int length) override;

    gcMISkinBuffer* GetOwner() const { return m_Owner; }

private:
    friend class gcMISkinBuffer;
    gcMISkinBuffer* m_Owner = nullptr;
};

class gcMISkinBuffer final : public mddiPrimBuffer {
public:
    using Descriptor = gcPrimBuffer::Descriptor;
    static constexpr int POSITION_STRIDE = 6;  // three 16-bit values
    static constexpr int INFLUENCE_BYTES = 8;
    static constexpr uint32_t MAX_BYTES = gcPrimBuffer::MAX_BYTES;

    gcMISkinBuffer() = default;
    // Frees the vertex data, the descriptor table and the display list.
    ~gcMISkinBuffer() override;

    // Only images make this buffer.
    void Create(mddiPrimType, unsigned int, mddiHint, int, int) override {}
    // size / 12 descriptors from `descriptors` (big-endian; built-in tables for 0xFF), the skin
    // roles read from descriptors 1 and 2, and those two rewritten to describe the ring (positions
    // as floats, stride 12; normals as signed bytes with 6 fraction bits, stride 3). Fewer than
    // two descriptors refuse the buffer.
    void Create(int size, char* descriptors) override;
    // A new display list of `bytes` bytes (32-byte aligned) for LockIndexBuffer.
    void SetIndexBufferSize(int bytes) override;
    // The one stream, pointed at this buffer.
    mddiPrimBufferStream* Lock() override;
    void Unlock(mddiPrimBufferStream*) override {}
    // The list, for the image's list to be copied into; null when none was sized.
    unsigned short* LockIndexBuffer() override;
    // Flushes the list and checks the image; an image without a list is refused.
    void UnlockIndexBuffer(int count) override;
    void SetIndices(const unsigned short*, int) override {}

    // Blends the positions and normals into a ring block and replays the list against it
    // (DrawSkin's part); the shader just before the list.
    void Display(gcContext* context, mddiShader* shader, const mddiMatrix* palette, gcExtHardwareSkinning* skinning);

    bool IsRefused() const { return m_Refused; }
    bool IsChecked() const { return m_Checked; }
    int GetDescriptorCount() const { return m_DescriptorCount; }
    const Descriptor* GetDescriptor(int i) const {
        return i >= 0 && i < m_DescriptorCount ? &m_Descriptors[i] : nullptr;
    }
    uint16_t GetQuantisation() const { return m_Quantisation; }
    int GetPositionStride() const { return m_PositionStride; }
    int GetVertexCount() const { return m_VertexCount; }
    int GetNormalCount() const { return m_NormalCount; }
    // Ring bytes a draw fills: 12 a position, 3 a normal.
    int RingBytes() const { return m_VertexCount * 12 + m_NormalCount * 3; }
    const uint8_t* GetVertexData() const { return m_VertexData; }
    const uint8_t* GetDisplayList() const { return m_DisplayList; }
    uint32_t GetDisplayListSize() const { return m_DisplayListSize; }
    static gcMISkinBufferStream* GetStream();

private:
    friend class gcMISkinBufferStream;
    void Refuse(const char* why);
    void AttachImage(unsigned int length);
    // The rules a draw relies on; the reason of the first one broken, or null.
    const char* Check() const;
    void TransformPositions(const mddiMatrix* palette) const;
    void TransformNormals(const mddiMatrix* palette) const;

    Descriptor* m_Descriptors = nullptr;
    uint8_t* m_DisplayList = nullptr;
    uint8_t* m_VertexData = nullptr;
    uint32_t m_DisplayListSize = 0;
    uint16_t m_Quantisation = 0;
    uint8_t m_DescriptorCount = 0;
    uint8_t m_PositionStride = 0;
    uint16_t m_VertexCount = 0;
    uint16_t m_NormalCount = 0;
    // The vertex data's length, how the image quantises its positions, and the check's result.
    uint32_t m_VertexDataSize = 0;
    uint8_t m_PositionType = 0;
    uint8_t m_PositionFrac = 0;
    bool m_Checked = false;
    bool m_Refused = false;
};
