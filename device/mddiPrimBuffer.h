// Retained vertex buffers of the device interface and the writer of their vertices.
#pragma once
#include <bit>
#include <cstring>

#include "mddiObject.h"

// The attributes a run of values fills (mddiPrimBufferStream::Attributes).
enum mddiStreamAttribute {
    MDDI_STREAM_POSITION,
    MDDI_STREAM_NORMAL,
    MDDI_STREAM_BINORMAL,
    MDDI_STREAM_TANGENT,
    MDDI_STREAM_COLOUR,
    MDDI_STREAM_UV,
};

// Writes the vertices of a locked primitive buffer. The component calls write one attribute of
// the current vertex and need Next to advance; the Vertex forms write a whole vertex and advance.
class mddiPrimBufferStream {
public:
    virtual void Coord(float x, float y, float z) = 0;                              // 0
    virtual void Normal(float x, float y, float z) = 0;                             // 1
    virtual void Binormal(float x, float y, float z) { (void)x, (void)y, (void)z; } // 2
    virtual void Tangent(float x, float y, float z) { (void)x, (void)y, (void)z; }  // 3
    virtual void Colour(mddiColour colour) = 0;                                     // 4
    virtual void UV(float u, float v, int set) = 0;                                 // 5
    virtual void Specular(mddiColour colour) = 0;                                   // 6
    virtual void SkinIndices(unsigned int a, unsigned int b, unsigned int c, unsigned int d) = 0;  // 7
    virtual void SkinWeights(float a, float b, float c) = 0;                        // 8
    virtual void Vertex(const mddiVector* position, mddiColour colour) = 0;  // 9
    virtual void Vertex(const mddiVector* position, const mddiVector* normal) = 0;  // 10
    virtual void Vertex(const mddiVector* position, const mddiVector2* uv) = 0;  // 11
    virtual void Vertex(const mddiVector* position, mddiColour colour, const mddiVector2* uv) = 0;  // 12
    virtual void Vertex(const mddiVector* position, const mddiVector* normal, const mddiVector2* uv) = 0;  // 13
    virtual void Next() = 0;                                                        // 14
    virtual bool CheckMemImageVersion(int version) = 0;                             // 15
    virtual char* GetMemImagePtr() = 0;                                             // 16
    virtual int GetMemImageLength() = 0;                                            // 17
    virtual void SetMemImageParam(unsigned int param) { (void)param; }              // 18

    // One attribute of `count` vertices from the current vertex on, then on past them: the same
    // as the attribute's component call followed by Next for each vertex (Coord advances by
    // itself). `values` holds three floats a vector, two a texture pair (of set `set`) or one
    // 0xAARRGGBB word a colour, 32-bit values in host order or, with bigEndian, big-endian (as
    // console files hold them); it need not be aligned. Writers with a faster way than one call a
    // value override it.
    virtual void Attributes(mddiStreamAttribute which, const void* values, int count, int set = 0,
                            bool bigEndian = false) {
        const auto* bytes = static_cast<const unsigned char*>(values);
        const int words = which == MDDI_STREAM_COLOUR ? 1 : which == MDDI_STREAM_UV ? 2 : 3;
        const bool swap = bigEndian && std::endian::native == std::endian::little;
        for (int i = 0; i < count; ++i, bytes += 4 * words) {
            uint32_t w[3] = {};
            std::memcpy(w, bytes, 4u * static_cast<unsigned>(words));
            if (swap)
                for (uint32_t& x : w) x = __builtin_bswap32(x);
            float f[3];
            std::memcpy(f, w, sizeof f);
            switch (which) {
                case MDDI_STREAM_POSITION: Coord(f[0], f[1], f[2]); continue;
                case MDDI_STREAM_NORMAL: Normal(f[0], f[1], f[2]); break;
                case MDDI_STREAM_BINORMAL: Binormal(f[0], f[1], f[2]); break;
                case MDDI_STREAM_TANGENT: Tangent(f[0], f[1], f[2]); break;
                case MDDI_STREAM_COLOUR: {
                    Colour(mddiColour(w[0]));
                    break;
                }
                case MDDI_STREAM_UV: UV(f[0], f[1], set); break;
            }
            Next();
        }
    }

    // Where a run of one attribute goes as the console keeps it, for a loader to copy a file's
    // big-endian values straight in (as GetMemImagePtr serves memory images): the memory of up to
    // `count` whole values of `which` (set `set`) from the current vertex on, contiguous 32-bit
    // big-endian words; *room says how many fit (fewer past the vertex count), and the writer moves
    // on past them. Null, with *room 0 and nothing moved, where the writer keeps no such run (then
    // Attributes serves).
    virtual void* AttributeMemory(mddiStreamAttribute which, int count, int set, int* room) {
        (void)which, (void)count, (void)set;
        *room = 0;
        return nullptr;
    }

protected:
    ~mddiPrimBufferStream() = default;
};

class mddiPrimBuffer : public mddiObject {
public:
    // Slot 4: room for vertexCount vertices of the format and indexCount indices.
    virtual void Create(mddiPrimType type, unsigned int vertexFormat, mddiHint hint, int vertexCount,
                        int indexCount) = 0;
    // Slot 5: from a vertex memory image of a scene file.
    virtual void Create(int size, char* memoryImage) = 0;
    virtual void SetIndexBufferSize(int bytes) = 0;                     // 6
    virtual mddiPrimBufferStream* Lock() = 0;                           // 7: null on failure
    virtual void Unlock(mddiPrimBufferStream* stream) = 0;              // 8
    virtual unsigned short* LockIndexBuffer() = 0;                      // 9
    virtual void UnlockIndexBuffer(int count) = 0;                      // 10
    virtual void SetIndices(const unsigned short* indices, int count) = 0;  // 11
    // Slots 12-15: patches and partial use are not supported.
    virtual void SetPatchSegmentation(int a, float* b, int c) { (void)a, (void)b, (void)c; }
    virtual void SetNumPatches(int count) { (void)count; }
    virtual void SetPatchInfo(int a, int b, int c, int d, int e, int f) {
        (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    }
    virtual void SetUsedSize(int size) { (void)size; }
};
