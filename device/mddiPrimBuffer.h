// Retained vertex buffers of the device interface and the writer of their vertices.
#pragma once
#include "mddiObject.h"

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
