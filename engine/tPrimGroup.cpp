/*
 * Draws groups of primitives, each with a shader, through the render context of the current
 * platform. Streamed groups feed a vertex list to the context at each draw, while optimised ones
 * draw a buffer filled beforehand. Skinned groups either blend their vertices on the CPU into a
 * buffer or hand a matrix palette to the hardware skinning extension. Shaders, buffers and vertex
 * lists are shared by reference count; index, skin and palette arrays belong to the group.
 */
#include "tPrimGroup.h"

#include <new>

#include "gcPrimStream.h"
#include "m3dTempAlloc.h"
#include "mddiExtensions.h"
#include "mddiPrimBuffer.h"
#include "mddiRenderContext.h"
#include "tContext.h"
#include "tPlatform.h"
#include "tShader.h"

// ---- tPrimGroup ----

tPrimGroup::tPrimGroup(tShader* s, mddiPrimType type, unsigned int format) : primType(type), vertexFormat(format) {
    // The shader member must already be null here, since SetShader releases whatever it holds.
    SetShader(s);
}

tPrimGroup::~tPrimGroup() {
    if (shader) shader->Release();
}

void tPrimGroup::SetShader(tShader* s) {
    // The new reference comes first: if the same shader is set again and this group holds its only
    // reference, the count goes 1, 2, 1 instead of reaching 0.
    if (s) s->AddRef();
    if (shader) shader->Release();
    shader = s;
}

mddiShader* tPrimGroup::DeviceShader() const { return shader ? shader->GetShader() : nullptr; }

// Looked up afresh at each draw and null until the platform has a context; the Display methods
// that use it then draw nothing.
mddiRenderContext* tPrimGroup::RenderContext() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetRenderContext() : nullptr;
}

// ---- tPrimGroupStreamed ----

tPrimGroupStreamed::tPrimGroupStreamed(tShader* s, mddiPrimType type, unsigned int format, int vertices, int count,
                                       unsigned short* indexArray, tVertexList* list)
    : tPrimGroup(s, type, format), vertexCount(vertices), indexCount(count), indices(indexArray), vertexList(list) {
    // The list is shared, but the index array is taken over and freed with delete[], so it must
    // come from new[].
    if (vertexList) vertexList->AddRef();
}

tPrimGroupStreamed::~tPrimGroupStreamed() {
    if (vertexList) vertexList->Release();
    delete[] indices;
}

void tPrimGroupStreamed::Display() {
    mddiRenderContext* context = RenderContext();
    if (!context || !vertexList) return;
    // The stream is opened for the number of vertices that will be sent, not stored: 4 vertices
    // drawn through 6 indices announce 6, and without indices they announce 4.
    const int n = indexCount > 0 ? indexCount : static_cast<int>(vertexList->GetVertexCount());
    gcPrimStream* stream = context->BeginPrims(DeviceShader(), primType, vertexList->GetVertexFormat(), n);
    if (!stream) return;
    Display(stream);
    context->EndPrims(stream);
}

// For a stream the caller has already opened and will end itself. The test on indexCount must
// match the one that chose n in Display().
void tPrimGroupStreamed::Display(gcPrimStream* stream) {
    if (indexCount > 0) IndexedDisplay(stream);
    else NonIndexedDisplay(stream);
}

void tPrimGroupStreamed::IndexedDisplay(gcPrimStream* stream) {
    if (vertexList && indices) IndexedDisplayInternal(vertexList, stream, indices, indexCount);
}

void tPrimGroupStreamed::NonIndexedDisplay(gcPrimStream* stream) {
    if (vertexList) vertexList->Stream(stream, 0, static_cast<int>(vertexList->GetVertexCount()));
}

// ---- tPrimGroupOptimised ----

tPrimGroupOptimised::tPrimGroupOptimised(tShader* s, mddiPrimType type, unsigned int format, mddiPrimBuffer* b)
    : tPrimGroup(s, type, format), buffer(b) {
    if (buffer) buffer->AddRef();
}

tPrimGroupOptimised::~tPrimGroupOptimised() {
    if (buffer) buffer->Release();
}

void tPrimGroupOptimised::Display() {
    mddiRenderContext* context = RenderContext();
    if (context && buffer) context->DrawPrimBuffer(DeviceShader(), buffer);
}

// ---- tPrimGroupSkinned ----

tPrimGroupSkinned::tPrimGroupSkinned(tShader* s, mddiPrimType type, unsigned int format, int vertices)
    : tPrimGroup(s, type, format), vertexCount(vertices) {}

tPrimGroupSkinned::~tPrimGroupSkinned() {
    for (uint32_t i = 0; i < offsetListCount; ++i) {
        delete[] offsetLists[i]->offsets;
        delete offsetLists[i];
    }
    delete[] offsetLists;
}

// On true the group owns the list and its offsets array, and the destructor deletes both; on false
// they stay with the caller. The pointer array is made at the first add with room for the maximum,
// so it never has to grow.
bool tPrimGroupSkinned::AddOffsetList(OffsetList* list) {
    if (!list || offsetListCount >= MAX_OFFSET_LISTS) return false;
    if (!offsetLists) {
        offsetLists = new (std::nothrow) OffsetList*[MAX_OFFSET_LISTS];
        if (!offsetLists) return false;
    }
    offsetLists[offsetListCount++] = list;
    deformation = true;
    return true;
}

// Limits the buffer to the instances in use for this one draw, then sets the used size back to 0.
// With 36 elements per instance, a count of 3 gives 108. The buffer should be the one Display
// draws, as the size is set on it alone.
void tPrimGroupSkinned::DisplayInstancedOn(mddiPrimBuffer* buffer, unsigned int count) {
    if (buffer) buffer->SetUsedSize(static_cast<int>(count * static_cast<unsigned int>(elementsPerInstance)));
    Display();
    if (buffer) buffer->SetUsedSize(0);
}

namespace {

// The sum is made in 64 bits so that it cannot wrap: first 0xFFFFFFFF with count 2 would come to 1
// in 32 bits and pass. Of 10 vertices, first 8 accepts count 2 and refuses 3.
bool InRange(unsigned int first, unsigned int count, int vertexCount) {
    return vertexCount >= 0 && uint64_t{first} + count <= static_cast<uint64_t>(vertexCount);
}

}  // namespace

// ---- tPrimGroupSkinnedStreamed ----

tPrimGroupSkinnedStreamed::tPrimGroupSkinnedStreamed(tShader* s, mddiPrimType type, unsigned int format, int vertices,
                                                     mddiPrimBuffer* b, SkinVertex* skin)
    : tPrimGroupSkinned(s, type, format, vertices), buffer(b), skinVertices(skin) {
    if (buffer) buffer->AddRef();
}

tPrimGroupSkinnedStreamed::~tPrimGroupSkinnedStreamed() {
    delete[] skinVertices;
    delete[] palette;
    if (buffer) buffer->Release();
}

// Takes over the array of pointers, which must come from new[], but not the matrices it points to.
// Null leaves the palette empty with size 0.
void tPrimGroupSkinnedStreamed::SetPalette(Matrix** p, unsigned int size) {
    delete[] palette;
    palette = p;
    paletteSize = p ? size : 0;
}

// Skins on the CPU: every draw rewrites the whole buffer from the unskinned vertices, then unlocks
// it and draws. The palette must be set beforehand and cover each index the vertices use.
void tPrimGroupSkinnedStreamed::Display() {
    mddiRenderContext* context = RenderContext();
    if (!context || !buffer) return;
    mddiPrimBufferStream* stream = buffer->Lock();
    if (!stream) return;
    const bool normals = (vertexFormat & MDDI_VERTEX_NORMAL) != 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const SkinVertex& v = skinVertices[i];
        Vector p;
        Blend(v, palette, &p);
        if (normals) {
            Vector n;
            // Only the position is blended; the normal turns with the vertex's first matrix alone,
            // so indices 2 and 5 use palette[2].
            palette[v.index[0]]->RotateVector(v.normal, &n);
            stream->Vertex(&p, &n);
        } else {
            stream->Coord(p.x, p.y, p.z);
        }
    }
    buffer->Unlock(stream);
    context->DrawPrimBuffer(DeviceShader(), buffer);
}

bool tPrimGroupSkinnedStreamed::GetVertices(unsigned int first, unsigned int count, Vector* out) {
    if (!out || !InRange(first, count, vertexCount)) return false;
    for (unsigned int i = 0; i < count; ++i) out[i] = skinVertices[first + i].position;
    return true;
}

// Changes the unskinned source positions, not the buffer, so the new shape appears at the next
// Display.
bool tPrimGroupSkinnedStreamed::SetVertices(unsigned int first, unsigned int count, Vector* in) {
    if (!in || !InRange(first, count, vertexCount)) return false;
    for (unsigned int i = 0; i < count; ++i) skinVertices[first + i].position = in[i];
    return true;
}

// ---- tPrimGroupSkinnedOptimised ----

tPrimGroupSkinnedOptimised::tPrimGroupSkinnedOptimised(tShader* s, mddiPrimType type, unsigned int format,
                                                       int vertices)
    : tPrimGroupSkinned(s, type, format, vertices) {}

tPrimGroupSkinnedOptimised::~tPrimGroupSkinnedOptimised() {
    if (buffer) buffer->Release();
    delete[] palette;
    // Positions are a temp-allocator block, unlike the palette, so they must go back through
    // FreeTemp.
    m3d::FreeTemp(positions);
}

void tPrimGroupSkinnedOptimised::SetBuffer(mddiPrimBuffer* b) {
    if (b) b->AddRef();
    if (buffer) buffer->Release();
    buffer = b;
}

void tPrimGroupSkinnedOptimised::SetPositions(Vector* p) {
    // Without this test, passing the held block again would free it and then keep the dangling
    // pointer.
    if (p == positions) return;
    m3d::FreeTemp(positions);
    positions = p;
}

void tPrimGroupSkinnedOptimised::SetPalette(Matrix** p, unsigned int size) {
    delete[] palette;
    palette = p;
    paletteSize = p ? size : 0;
}

void tPrimGroupSkinnedOptimised::Display() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    mddiExtHardwareSkinning* skinning = context ? context->GetHardwareSkinning() : nullptr;
    if (!skinning || !buffer) return;
    // Each matrix goes to the slot equal to its palette index. An empty palette sets none, and the
    // draw still follows.
    for (uint32_t i = 0; i < paletteSize; ++i) skinning->SetMatrix(i, palette[i]);
    skinning->DrawSkin(DeviceShader(), buffer);
}

// Reads the temporary copy, not the buffer, so it fails once ReleaseTempVertices has run.
bool tPrimGroupSkinnedOptimised::GetVertices(unsigned int first, unsigned int count, Vector* out) {
    if (!positions || !out || !InRange(first, count, vertexCount)) return false;
    for (unsigned int i = 0; i < count; ++i) out[i] = positions[first + i];
    return true;
}

// Writes straight into the buffer and leaves the temporary positions alone, so it also works after
// they are released, and GetVertices does not show the change.
bool tPrimGroupSkinnedOptimised::SetVertices(unsigned int first, unsigned int count, Vector* in) {
    if (!in || !buffer || !InRange(first, count, vertexCount)) return false;
    mddiPrimBufferStream* stream = buffer->Lock();
    if (!stream) return false;
    // The stream starts at vertex 0 and is stepped forward: first 3 takes three steps, and the
    // first Coord then writes vertex 3.
    for (unsigned int i = 0; i < first; ++i) stream->Next();
    for (unsigned int i = 0; i < count; ++i) stream->Coord(in[i].x, in[i].y, in[i].z);
    buffer->Unlock(stream);
    return true;
}

void tPrimGroupSkinnedOptimised::ReleaseTempVertices() {
    m3d::FreeTemp(positions);
    // Cleared so that the destructor does not free the block again and GetVertices can tell it is
    // gone.
    positions = nullptr;
}
