/*
 * Holds a mesh as a table of reference-counted prim groups with bounding volumes, and reads such
 * meshes from two chunk layouts. ReadGeometry walks a geometry chunk and calls back for prim
 * groups and for ids it does not know; the prim-group loaders build streamed or buffered groups,
 * and LoadSkinned, entered separately, builds skinned ones. Except in the V13 layout they share a
 * Reader that holds counts against the bytes left in the file. A bad group is refused and leaves
 * its table entry empty, while a failed allocation refuses the whole geometry.
 */
#include "tGeometry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "m3dTempAlloc.h"
#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "mddiPrimBuffer.h"
#include "os.h"
#include "porcupine.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tPlatform.h"
#include "tPrimGroup.h"
#include "tShader.h"
#include "tVertexList.h"

namespace {

typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Matrix Matrix;

// Position, normal and texture arrays are read straight into the engine's vectors.
static_assert(sizeof(Vector) == 12 && sizeof(mddiVector2) == 8 && sizeof(mddiColour) == 4);

// Cleared from the vertex format by LoadSkinnedStreamed, which keeps matrix indices and weights in
// its own skin records and never writes them to the device buffer.
constexpr unsigned int SKIN_FORMAT_BITS = 0x80 | 0x100;

float Float(uint32_t word) { return std::bit_cast<float>(word); }

tContext* Context() {
    tPlatform* platform = tPlatform::GetPlatform();
    return platform ? platform->GetContext() : nullptr;
}

// A new device vertex buffer of the render context in *buffer, one reference held. Without a
// render context (a load with no device) there is none, and the group is read without one; false
// only when the device could make none.
bool NewDeviceBuffer(mddiPrimBuffer** buffer) {
    tContext* context = Context();
    *buffer = context ? context->GetDevice()->NewPrimBuffer(context->GetRenderContext()) : nullptr;
    // This reference belongs to the caller, who has to release it once a group has taken its own.
    // A null *buffer with a true result means a load without a device, so callers test the pointer
    // before they use it.
    if (*buffer) (*buffer)->AddRef();
    return *buffer || !context;
}

// Hands a run of `count` elements of `words` words each (32-bit words read in the file's byte
// order, or bytes in file order), a block at a time, to f(first element, words, elements).
template <class Word = uint32_t, class F>
void EachBlock(tFile* file, uint32_t count, uint32_t words, F&& f) {
    constexpr uint32_t BLOCK_WORDS = 3072 / sizeof(Word);
    Word block[BLOCK_WORDS];
    // Whole elements only, so none is split between two blocks. With 32-bit words and 3 words an
    // element a block holds 768 / 3 = 256 elements, and 700 elements arrive as runs of 256, 256
    // and 188.
    const uint32_t perBlock = BLOCK_WORDS / words;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < perBlock ? count - done : perBlock;
        // Bytes keep the file's order whatever the byte order of the host, while DWORD reads are
        // put in host order, so the choice follows from the size of Word.
        file->GetData(block, n * words, sizeof(Word) == 1 ? tFile::BYTE : tFile::DWORD);
        f(done, static_cast<const Word*>(block), n);
        done += n;
    }
}

// Narrows k indices to 16 bits into `to` in one pass, byte-swapping each first when `swap`; false
// when one is `limit` or more (what was written is then of no use).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
bool NarrowIndices(const uint32_t* w, uint32_t k, uint32_t limit, unsigned short* to, bool swap) {
    // The maximum is taken over the full 32-bit values, since narrowing loses the high bits: 65538
    // would be stored as 2 and pass for a valid index. One comparison after the loop then covers
    // the whole block.
    uint32_t highest = 0;
    if (swap) {
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t v = __builtin_bswap32(w[i]);
            highest = v > highest ? v : highest;
            to[i] = static_cast<unsigned short>(v);
        }
    } else {
        for (uint32_t i = 0; i < k; ++i) {
            highest = w[i] > highest ? w[i] : highest;
            to[i] = static_cast<unsigned short>(w[i]);
        }
    }
    return highest < limit;
}

// The same, an element at a time: f(element number, words).
template <class Word = uint32_t, class F>
void EachElement(tFile* file, uint32_t count, uint32_t words, F&& f) {
    EachBlock<Word>(file, count, words, [&](uint32_t first, const Word* block, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) f(first + i, block + i * words);
    });
}

void SetBounds(tChunkFile* chunks, tGeometry* geometry, bool box) {
    float f[6];
    for (int i = 0; i < (box ? 6 : 4); ++i) f[i] = chunks->GetFloat();
    if (box) geometry->SetBoundingBox(f[0], f[1], f[2], f[3], f[4], f[5]);
    else geometry->SetBoundingSphere(f[0], f[1], f[2], f[3]);
}

}  // namespace

// ---- tGeometry ----

tGeometry::tGeometry(int count) : primGroupCount(count > 0 ? count : 0) {
    sphere.radius = 1.0f;
    if (primGroupCount > 0) {
        // Entries start null because the destructor, Display and SetPrimGroup all test them. A
        // failed allocation leaves the table null with the count still set, a state that
        // NewGeometry looks for through IsComplete.
        primGroups = new (std::nothrow) tPrimGroup*[static_cast<unsigned int>(primGroupCount)];
        if (primGroups)
            for (int i = 0; i < primGroupCount; ++i) primGroups[i] = nullptr;
    }
}

tGeometry::~tGeometry() {
    delete[] faceNormals;
    if (primGroups)
        for (int i = 0; i < primGroupCount; ++i)
            if (primGroups[i]) primGroups[i]->Release();
    delete[] primGroups;
}

void tGeometry::Display() {
    if (!primGroups) return;
    for (int i = 0; i < primGroupCount; ++i)
        if (primGroups[i]) primGroups[i]->Display();
}

void tGeometry::GetBoundingBox(tBox3D* out) {
    if (out) *out = box;
}

void tGeometry::GetBoundingSphere(tSphere* out) {
    if (out) *out = sphere;
}

void tGeometry::SetBoundingBox(float lowX, float lowY, float lowZ, float highX, float highY, float highZ) {
    box.low = Vector(lowX, lowY, lowZ);
    box.high = Vector(highX, highY, highZ);
}

void tGeometry::SetBoundingSphere(float x, float y, float z, float radius) {
    sphere.centre = Vector(x, y, z);
    sphere.radius = radius;
}

tShader* tGeometry::GetShader(int i) {
    tPrimGroup* group = GetPrimGroup(i);
    return group ? group->GetShader() : nullptr;
}

void tGeometry::SetShader(int i, tShader* shader) {
    if (tPrimGroup* group = GetPrimGroup(i)) group->SetShader(shader);
}

tPrimGroup* tGeometry::GetPrimGroup(int i) { return Valid(i) ? primGroups[i] : nullptr; }

void tGeometry::SetPrimGroup(int i, tPrimGroup* group) {
    if (!Valid(i)) return;
    // The new reference is taken before the old one is dropped, so setting the group an entry
    // already holds cannot destroy it in between. A null group empties the entry.
    if (group) group->AddRef();
    if (primGroups[i]) primGroups[i]->Release();
    primGroups[i] = group;
}

// ---- Prim-group reading ----

// What every form of prim group reads the same way: the header, counted sub-chunks held against
// their bytes, the checks, and the skinned forms' palette, offset lists and instancing.
struct tPrimGroupLoader::Reader {
    // Works directly on the loader's fields: Header fills them, and the later checks read the
    // counts and the format from there, so Header has to succeed before the other reading methods
    // are used.
    Reader(tPrimGroupLoader& loader, tChunkFile* chunks) : loader(loader), chunks(chunks), file(chunks->GetFile()) {}

    tPrimGroupLoader& loader;
    tChunkFile* chunks;
    tFile* file;
    // The loaders' loops test this after each sub-chunk and stop. It is also set when memory runs
    // out, so a caller that must tell the two apart looks at the loader's outOfMemory.
    bool rejected = false;

    // The group is not built; the first reason is logged.
    void Reject(const char* why) {
        if (!rejected) tDebug::Log(tDebug::DEBUG_WARNING) << "tPrimGroupLoader - prim group refused: " << why << LOG_END;
        rejected = true;
    }
    // Sets rejected without a message, as ReadGeometry logs the failure when it gives up the
    // geometry.
    void OutOfMemory() {
        loader.outOfMemory = true;
        rejected = true;
    }

    // The header of the current chunk; false for another id or counts its bytes cannot hold
    // (every vertex and every index takes at least a byte in any form).
    bool Header(tEntityStore* store) {
        // Both are reset first because they would otherwise carry over from an earlier group read
        // with the same loader.
        loader.outOfMemory = false;
        loader.shader = nullptr;
        if (chunks->GetCurrentID() != PRIM_GROUP_ID) return false;
        file->GetDWord();  // version
        char name[tChunkFile::STRING_BUFFER_SIZE];
        chunks->GetString(name);
        loader.shader = m3d::FindShader(store, tEntity::MakeUID(name));
        loader.primType = file->GetDWord();
        // Attributes masked out here count as absent later on, so their sub-chunks are passed over
        // even though the file has them.
        loader.vertexFormat = file->GetDWord() & loader.vertexFormatMask;
        loader.vertexCount = file->GetDWord();
        loader.indexCount = file->GetDWord();
        loader.matrixCount = file->GetDWord();
        // The bytes left bound both counts before a loader allocates by them: with 500 bytes left,
        // a header that claims 501 vertices is refused.
        const uint32_t left = chunks->GetCurrentChunkRemaining();
        if (file->HasError() || loader.vertexCount > left || loader.indexCount > left) {
            Reject("more vertices or indices than the chunk holds");
            return false;
        }
        // Indices the file leaves out are 0, which needs a vertex.
        if (loader.indexCount > 0 && loader.vertexCount == 0) {
            Reject("indices without vertices");
            return false;
        }
        return true;
    }

    // The element count that begins a sub-chunk: its elements take `bytes` each after `lead`
    // further bytes of fields. False (the group refused) when the sub-chunk cannot hold them;
    // otherwise `kept` is the count held to `limit`, elements past it dropped with a warning.
    bool Count(uint32_t bytes, uint32_t limit, uint32_t* kept, uint32_t lead = 0) {
        const uint32_t n = file->GetDWord();
        // The product is formed in 64 bits; in 32 bits 0x20000000 elements of 8 bytes would wrap
        // to 0 and pass. The lead covers fields that stand between the count and the elements,
        // such as the set number of a UV sub-chunk, which the caller reads afterwards.
        if (file->HasError() || uint64_t{n} * bytes + lead > chunks->GetCurrentDataRemaining()) {
            Reject("more elements than the sub-chunk holds");
            return false;
        }
        *kept = n;
        // Exceeding the sub-chunk refuses the group, but exceeding the limit only cuts the list:
        // 120 positions in a group of 100 vertices load as 100. Callers that want an error instead
        // pass UINT32_MAX and compare for themselves.
        if (n > limit) {
            tDebug::Log(tDebug::DEBUG_WARNING)
                << "tPrimGroupLoader - elements past the prim group's count dropped" << LOG_END;
            *kept = limit;
        }
        return true;
    }

    // Three floats an element into an array of `limit` vectors.
    void Vectors(Vector* to, uint32_t limit) {
        uint32_t n = 0;
        // A null array means the vertex list does not keep this attribute, so the sub-chunk is
        // skipped without reading even its count.
        if (to && Count(12, limit, &n)) file->GetData(to, n * 3, tFile::DWORD);
    }

    // n indices (u32 each) as 16-bit entries; an index past the vertices refuses the group.
    bool ReadIndices(uint32_t n, unsigned short* to) {
        // After a bad index the remaining blocks are still read but no longer narrowed, and Reject
        // is called once at the end.
        bool bad = false;
        // Entries are 16 bits wide, so the limit stops at 0x10000 even with more vertices: a group
        // of 70000 can only index the first 65536.
        const uint32_t vertices = loader.vertexCount < 0x10000 ? loader.vertexCount : 0x10000;
        // A big-endian file's words are read as they stand and swapped while they are narrowed.
        const bool swap = !file->GetByteSwap() && std::endian::native == std::endian::little;
        constexpr uint32_t BLOCK_WORDS = 768;
        uint32_t block[BLOCK_WORDS];
        for (uint32_t done = 0; done < n;) {
            const uint32_t k = n - done < BLOCK_WORDS ? n - done : BLOCK_WORDS;
            // The raw read leaves the bytes 00 00 00 05 as 0x05000000 on a little-endian host, and
            // NarrowIndices turns that back into 5. The length is in bytes here and in words on
            // the other path.
            if (swap) file->GetData(block, 4 * k, tFile::BYTE);
            else file->GetData(block, k, tFile::DWORD);
            if (!bad && !NarrowIndices(block, k, vertices, to + done, swap)) bad = true;
            done += k;
        }
        if (bad) Reject("an index past the vertices");
        return !bad;
    }

    // An index sub-chunk into an array of `limit` entries; the entries it wrote.
    uint32_t Indices(unsigned short* to, uint32_t limit) {
        // A refused sub-chunk gives 0 as well, which lets LoadOptimised use the result as the end
        // of the filled part.
        uint32_t n = 0;
        return Count(4, limit, &n) && ReadIndices(n, to) ? n : 0;
    }

    // A UV sub-chunk: its count and set number; false when the set is not one the format has
    // (or the sub-chunk is bad).
    bool UVSet(uint32_t* n, uint32_t* set) {
        // Only a count the sub-chunk cannot hold refuses the group. A set number the format lacks
        // gives false without an error, so with two sets in the format a sub-chunk for set 2 is
        // passed over.
        if (!Count(8, loader.vertexCount, n, 4)) return false;
        *set = file->GetDWord();
        return *set < (loader.vertexFormat & MDDI_VERTEX_UV_COUNT_MASK);
    }

    // The skinned forms' indices, handed over at once: no more than the header declares.
    void SkinIndices(mddiPrimBuffer* buffer) {
        uint32_t n = 0;
        // UINT32_MAX switches off the cut in Count, because a surplus here refuses the group.
        if (!Count(4, UINT32_MAX, &n)) return;
        if (n > loader.indexCount) return Reject("more indices than the header declares");
        unsigned short* temp = static_cast<unsigned short*>(m3d::MallocTemp(n ? n * 2 : 2));
        if (!temp) return OutOfMemory();
        // Without a buffer the indices are still read and checked, so a load with no device
        // refuses a bad index just the same.
        if (ReadIndices(n, temp) && buffer) buffer->SetIndices(temp, static_cast<int>(n));
        m3d::FreeTemp(temp);
    }

    // The palette: each entry a matrix of the caller's array; at most 64, each below its size.
    void Palette(Matrix* base, unsigned int matrices, Matrix*** palette, uint32_t* size) {
        uint32_t n = 0;
        if (!Count(4, UINT32_MAX, &n)) return;
        if (n > MAX_PALETTE) return Reject("more than 64 palette matrices");
        // The array reaches the caller only when every entry is valid, and is freed here
        // otherwise. A palette of no entries still gives a non-null array, which SkinData passes
        // on with size 0.
        Matrix** entries = new (std::nothrow) Matrix*[n ? n : 1];
        if (!entries) return OutOfMemory();
        bool bad = false;
        EachElement(file, n, 1, [&](uint32_t i, const uint32_t* w) {
            // A bad entry only sets the flag, as the callback cannot end EachElement's loop; its
            // slot stays unset and the array is deleted below. With a null base any entry is bad.
            if (!base || w[0] >= matrices) bad = true;
            else entries[i] = base + w[0];
        });
        if (bad) {
            delete[] entries;
            return Reject("a palette matrix past the caller's matrices");
        }
        *palette = entries;
        *size = n;
    }

    // A vertex-offset list appended to the group (a 33rd is dropped with a warning).
    void OffsetList(tPrimGroupSkinned* group) {
        uint32_t n = 0;
        // An entry is 16 bytes, a vertex index and three floats, and the 4 lead bytes are the key
        // read after the count.
        if (!Count(16, UINT32_MAX, &n, 4)) return;
        auto* list = new (std::nothrow) tPrimGroupSkinned::OffsetList;
        if (!list) return OutOfMemory();
        list->key = file->GetDWord();
        list->count = n;
        list->offsets = new (std::nothrow) tPrimGroupSkinned::Offset[n ? n : 1];
        if (!list->offsets) {
            delete list;
            return OutOfMemory();
        }
        EachElement(file, n, 4, [&](uint32_t i, const uint32_t* w) {
            list->offsets[i].index = w[0];
            list->offsets[i].offset = Vector(Float(w[1]), Float(w[2]), Float(w[3]));
        });
        // The list stays the loader's until AddOffsetList accepts it, and is freed below
        // otherwise. A failure below the maximum is treated as lack of memory and refuses the
        // group, while a full table only drops the list.
        if (group->GetNumOffsetLists() >= tPrimGroupSkinned::MAX_OFFSET_LISTS || !group->AddOffsetList(list)) {
            if (group->GetNumOffsetLists() < tPrimGroupSkinned::MAX_OFFSET_LISTS) OutOfMemory();
            else tDebug::Log(tDebug::DEBUG_WARNING) << "tPrimGroupLoader - more than 32 vertex-offset lists: dropped"
                                                    << LOG_END;
            delete[] list->offsets;
            delete list;
        }
    }

    // What both skinned forms read alike: the palette, vertex-offset lists and instancing.
    template <class Group>
    void SkinData(unsigned int id, Group* group, Matrix* paletteBase, unsigned int paletteMatrices) {
        // Ids that match none of the three do nothing, so both skinned loaders can send the ids
        // they do not handle here.
        if (id == PALETTE_ID) {
            Matrix** palette = nullptr;
            uint32_t size = 0;
            Palette(paletteBase, paletteMatrices, &palette, &size);
            if (palette) group->SetPalette(palette, size);
        } else if (id == OFFSET_LIST_ID) {
            OffsetList(group);
        } else if (id == INSTANCE_INFO_ID) {
            InstanceInfo(group);
        }
    }

    void InstanceInfo(tPrimGroupSkinned* group) {
        const uint32_t count = file->GetDWord();
        const uint32_t vertices = file->GetDWord();
        const uint32_t indices = file->GetDWord();
        // Only one of the two sizes is kept: the index number when the header declares indices,
        // otherwise the vertex number.
        group->SetInstanceInfo(static_cast<int>(count), static_cast<int>(loader.indexCount > 0 ? indices : vertices));
    }

    // n elements of `words` words into the locked buffer: from a big-endian file straight into the
    // buffer's memory where it keeps the run as the file does, else a block at a time, the bytes as
    // they stand or (other files) in host order.
    void Runs(mddiPrimBufferStream* stream, mddiStreamAttribute which, uint32_t n, uint32_t words, int set) {
        const bool asStored = !file->GetByteSwap() && std::endian::native == std::endian::little;
        if (asStored) {
            // Where the buffer keeps the run as the file does, the bytes go straight in.
            int room = 0;
            // The room comes back as a number of elements, and only those are read here; what is
            // left of n goes through the block loop. With n = 300 and a room of 300 the loop does
            // not run.
            if (void* to = stream->AttributeMemory(which, static_cast<int>(n), set, &room)) {
                file->GetData(to, 4 * static_cast<uint32_t>(room) * words, tFile::BYTE);
                n -= static_cast<uint32_t>(room);
            }
        }
        constexpr uint32_t BLOCK_WORDS = 768;
        uint32_t block[BLOCK_WORDS];
        const uint32_t perBlock = BLOCK_WORDS / words;
        for (uint32_t done = 0; done < n;) {
            const uint32_t k = n - done < perBlock ? n - done : perBlock;
            if (asStored) file->GetData(block, 4 * k * words, tFile::BYTE);
            else file->GetData(block, k * words, tFile::DWORD);
            // The last argument tells the stream whether the words are still in file order, as the
            // raw read leaves them, or already in host order.
            stream->Attributes(which, block, static_cast<int>(k), set, asStored);
            done += k;
        }
    }

    // Attribute sub-chunks written into a locked buffer (positions also into `copy` when given).
    void WriteAttribute(unsigned int id, mddiPrimBufferStream* stream, Vector* copy) {
        const uint32_t format = loader.vertexFormat;
        const uint32_t limit = loader.vertexCount;
        uint32_t n = 0, set = 0;
        switch (id) {
            case POSITIONS_ID:
                if (!Count(12, limit, &n)) return;
                // Only LoadSkinned passes a copy. Its elements are read in host order, so that the
                // floats can be kept as they are; Runs is not used for them because it may leave
                // the words unswapped.
                if (copy) {
                    EachBlock(file, n, 3, [&](uint32_t first, const uint32_t* w, uint32_t k) {
                        if (stream) stream->Attributes(MDDI_STREAM_POSITION, w, static_cast<int>(k));
                        std::memcpy(static_cast<void*>(copy + first), w, 12 * size_t{k});
                    });
                } else if (stream) {
                    Runs(stream, MDDI_STREAM_POSITION, n, 3, 0);
                }
                return;
            case NORMALS_ID:
            case TANGENTS_ID:
            case BINORMALS_ID:
                if (!Count(12, limit, &n) || !stream) return;
                Runs(stream,
                     id == NORMALS_ID    ? MDDI_STREAM_NORMAL
                     : id == TANGENTS_ID ? MDDI_STREAM_TANGENT
                                         : MDDI_STREAM_BINORMAL,
                     n, 3, 0);
                return;
            case UVS_ID:
                if (!UVSet(&n, &set) || !stream) return;
                Runs(stream, MDDI_STREAM_UV, n, 2, static_cast<int>(set));
                return;
            case COLOURS_ID:
                // The format is tested here for colours, while the tests for normals, tangents and
                // binormals are left to the callers.
                if (!(format & MDDI_VERTEX_COLOUR) || !Count(4, limit, &n) || !stream) return;
                Runs(stream, MDDI_STREAM_COLOUR, n, 1, 0);
                return;
            default:
                return;
        }
    }

    // A vertex image into the locked buffer's image memory: its parameter must be its length,
    // and the memory must have room for it. A group takes one vertex image.
    // `made`: the buffer exists as far as the file goes (there is none on a load without a device).
    void VertexImage(bool made, mddiPrimBufferStream* stream, bool* imageRead) {
        if (!made) return Reject("a vertex image before its buffer");
        if (*imageRead) return Reject("a second vertex image");
        *imageRead = true;
        file->GetDWord();
        const uint32_t param = file->GetDWord();
        const uint32_t length = file->GetDWord();
        if (param != length) return Reject("a vertex image whose parameter is not its length");
        if (length > chunks->GetCurrentDataRemaining()) return Reject("a vertex image longer than its sub-chunk");
        if (!stream) return;
        // The parameter goes in before the memory is asked for, as a skin buffer takes the image's
        // length from it.
        stream->SetMemImageParam(param);
        char* memory = stream->GetMemImagePtr();
        const int room = stream->GetMemImageLength();
        // A skin buffer's image memory does not report its length: it is the parameter's.
        if (!memory || (room != 0 && static_cast<uint32_t>(room) < length)) return;
        file->GetData(memory, length, tFile::BYTE);
        hostOsFlushDataCache(memory, length);
    }

    void IndexImage(bool made, mddiPrimBuffer* buffer) {
        if (!made) return Reject("an index image before its buffer");
        file->GetDWord();
        file->GetDWord();
        const uint32_t length = file->GetDWord();
        // The second bound is there because the length is passed on as an int.
        if (length > chunks->GetCurrentDataRemaining() || length > 0x7FFFFFFF)
            return Reject("an index image longer than its sub-chunk");
        if (!buffer) return;
        buffer->SetIndexBufferSize(static_cast<int>(length));
        if (unsigned short* list = buffer->LockIndexBuffer()) file->GetData(list, length, tFile::BYTE);
        buffer->UnlockIndexBuffer(static_cast<int>(loader.indexCount));
    }

    // A buffer descriptor: whole 12-byte descriptors, at most 256 bytes; its length in *length.
    bool Descriptor(char (&bytes)[MAX_DESCRIPTOR_BYTES], uint32_t* length) {
        file->GetDWord();
        file->GetDWord();
        *length = file->GetDWord();
        // The whole-descriptor test makes the largest accepted length 252 bytes, 21 descriptors,
        // although the array has 256. A length of 0 is refused too.
        if (*length == 0 || *length % 12 != 0 || *length > MAX_DESCRIPTOR_BYTES ||
            *length > chunks->GetCurrentDataRemaining()) {
            Reject("a buffer descriptor that is not whole descriptors of at most 256 bytes");
            return false;
        }
        file->GetData(bytes, *length, tFile::BYTE);
        return true;
    }
};

// Reads the attributes into a vertex list and hands it, with the index array, to a streamed group.
// Until the group exists, the list and the indices are freed here on every failure; afterwards
// neither is touched.
tPrimGroup* tPrimGroupLoader::LoadStreamed(tChunkFile* chunks, tEntityStore* store) {
    Reader r(*this, chunks);
    if (!r.Header(store)) return nullptr;
    tFile* file = chunks->GetFile();
    unsigned short* indices = nullptr;
    if (indexCount > 0) {
        indices = new (std::nothrow) unsigned short[indexCount];
        if (!indices) {
            outOfMemory = true;
            return nullptr;
        }
        // Covers the indices the file does not give: zero is a valid index, since Header refuses
        // indices without vertices.
        std::memset(indices, 0, indexCount * sizeof(unsigned short));
    }
    tVertexList* list = new (std::nothrow) tVertexList(vertexCount, vertexFormat);
    // A list can exist without all its arrays, which IsComplete reports; such a list counts as
    // lack of memory.
    if (!list || !list->IsComplete()) {
        delete list;
        delete[] indices;
        outOfMemory = true;
        return nullptr;
    }
    while (!r.rejected && chunks->ChunksRemaining()) {
        uint32_t n = 0, set = 0;
        switch (chunks->BeginChunk()) {
            case POSITIONS_ID:
                r.Vectors(list->GetPositions(), vertexCount);
                break;
            case NORMALS_ID:
                r.Vectors(list->GetNormals(), vertexCount);
                break;
            case TANGENTS_ID:
                r.Vectors(list->GetTangents(), vertexCount);
                break;
            case BINORMALS_ID:
                r.Vectors(list->GetBinormals(), vertexCount);
                break;
            case UVS_ID:
                if (r.UVSet(&n, &set) && list->GetUVs(set)) file->GetData(list->GetUVs(set), n * 2, tFile::DWORD);
                break;
            case COLOURS_ID:
                if (list->GetColours() && r.Count(4, vertexCount, &n)) file->GetData(list->GetColours(), n, tFile::DWORD);
                break;
            case INDICES_ID:
                r.Indices(indices, indexCount);
                break;
            default:
                break;
        }
        chunks->EndChunk();
    }
    tPrimGroupStreamed* group =
        r.rejected ? nullptr
                   : new (std::nothrow) tPrimGroupStreamed(shader, static_cast<mddiPrimType>(primType), vertexFormat,
                                                           static_cast<int>(vertexCount), static_cast<int>(indexCount),
                                                           indices, list);
    if (!group) {
        // A refusal and a failed allocation both end with no group, and outOfMemory tells
        // ReadGeometry which it was.
        if (!r.rejected) outOfMemory = true;
        delete list;
        delete[] indices;
    }
    return group;
}

// Builds the device buffer as the sub-chunks arrive. The first attribute creates it from the
// header's counts, or a descriptor creates it from its own bytes; whichever comes first decides.
// Plain indices are collected in temporary memory and set after the loop.
tPrimGroup* tPrimGroupLoader::LoadOptimised(tChunkFile* chunks, tEntityStore* store) {
    Reader r(*this, chunks);
    if (!r.Header(store)) return nullptr;
    mddiPrimBuffer* buffer = nullptr;  // one reference while loading
    unsigned short* indices = nullptr;  // temporary
    bool made = false, imageLoaded = false, vertexImage = false;
    uint32_t indicesRead = 0;
    char descriptor[MAX_DESCRIPTOR_BYTES];
    while (!r.rejected && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        switch (id) {
            case POSITIONS_ID:
            case NORMALS_ID:
            case UVS_ID:
            case COLOURS_ID:
            case TANGENTS_ID:
            case BINORMALS_ID: {
                if (!made) {
                    // Set before the attempt and also when there is no device, so that image
                    // sub-chunks are checked against the file's order rather than against the
                    // buffer.
                    made = true;
                    if (!NewDeviceBuffer(&buffer)) {
                        r.OutOfMemory();
                        break;
                    }
                    if (buffer)
                        buffer->Create(static_cast<mddiPrimType>(primType), vertexFormat, HINT_DEFAULT,
                                       static_cast<int>(vertexCount), static_cast<int>(indexCount));
                }
                const unsigned int has = id == NORMALS_ID    ? MDDI_VERTEX_NORMAL
                                         : id == TANGENTS_ID ? MDDI_VERTEX_TANGENT
                                         : id == BINORMALS_ID ? MDDI_VERTEX_BINORMAL
                                                              : 0;
                // A sub-chunk for an attribute the format lacks is skipped before the buffer is
                // locked. The value is 0 for positions, which need no test, and for UVs and
                // colours, which are tested in WriteAttribute.
                if (has && !(vertexFormat & has)) break;
                mddiPrimBufferStream* stream = buffer ? buffer->Lock() : nullptr;
                r.WriteAttribute(id, stream, nullptr);
                if (stream) buffer->Unlock(stream);
                break;
            }
            case INDICES_ID:
                if (!indices && indexCount > 0) {
                    indices = static_cast<unsigned short*>(m3d::MallocTemp(indexCount * 2));
                    if (!indices) {
                        r.OutOfMemory();
                        break;
                    }
                }
                // Indices the file leaves out are 0: those past every index sub-chunk are
                // zeroed once they are all read.
                indicesRead = std::max(indicesRead, r.Indices(indices, indexCount));
                break;
            case VERTEX_IMAGE_ID: {
                // An image or a descriptor turns off the setting of plain indices at the end, even
                // when such indices were read.
                imageLoaded = true;
                mddiPrimBufferStream* stream = buffer ? buffer->Lock() : nullptr;
                r.VertexImage(made, stream, &vertexImage);
                if (stream) buffer->Unlock(stream);
                break;
            }
            case INDEX_IMAGE_ID:
                imageLoaded = true;
                r.IndexImage(made, buffer);
                break;
            case DESCRIPTOR_ID: {
                imageLoaded = true;
                uint32_t length = 0;
                // A descriptor that comes after the buffer is still read and checked, but has no
                // other effect.
                if (!r.Descriptor(descriptor, &length) || made) break;
                made = true;
                if (!NewDeviceBuffer(&buffer)) r.OutOfMemory();
                else if (buffer) buffer->Create(static_cast<int>(length), descriptor);
                break;
            }
            default:
                break;
        }
        chunks->EndChunk();
    }
    tPrimGroupOptimised* group = nullptr;
    if (!r.rejected) {
        if (indexCount > 0 && !imageLoaded && buffer) {
            if (!indices) indices = static_cast<unsigned short*>(m3d::MallocTemp(indexCount * 2));
            // Only the tail is cleared: with 300 indices declared and 200 read, entries 200 to 299
            // become 0. Without an index sub-chunk indicesRead is 0 and the whole array is
            // cleared.
            if (indices) std::memset(indices + indicesRead, 0, (indexCount - indicesRead) * 2);
            if (indices) buffer->SetIndices(indices, static_cast<int>(indexCount));
            else outOfMemory = true;
        }
        if (!outOfMemory) {
            group = new (std::nothrow)
                tPrimGroupOptimised(shader, static_cast<mddiPrimType>(primType), vertexFormat, buffer);
            if (!group) outOfMemory = true;
        }
    }
    m3d::FreeTemp(indices);
    if (buffer) buffer->Release();
    return group;
}

// Feeds a buffer of the hardware-skinning extension, with matrix indices and weights beside the
// usual attributes. Without a context, without that extension or with optimise false, the work
// goes to LoadSkinnedStreamed before anything has been read, so that loader starts at the same
// place in the file.
tPrimGroupSkinned* tPrimGroupLoader::LoadSkinned(tChunkFile* chunks, tEntityStore* store, Matrix* paletteBase,
                                                 unsigned int paletteMatrices, bool optimise) {
    tContext* context = Context();
    mddiExtHardwareSkinning* skinning = context ? context->GetHardwareSkinning() : nullptr;
    if (!skinning || !optimise) return LoadSkinnedStreamed(chunks, store, paletteBase, paletteMatrices);

    Reader r(*this, chunks);
    if (!r.Header(store)) return nullptr;
    Vector* positions = nullptr;
    if (vertexCount > 0) {
        // Positions are copied to the side because only the finished group can tell whether it
        // deforms, and vertex-offset lists may follow the positions in the file.
        positions = static_cast<Vector*>(m3d::MallocTemp(vertexCount * sizeof(Vector)));
        if (!positions) {
            outOfMemory = true;
            return nullptr;
        }
        for (uint32_t i = 0; i < vertexCount; ++i) new (&positions[i]) Vector();
    }
    auto* group = new (std::nothrow) tPrimGroupSkinnedOptimised(shader, static_cast<mddiPrimType>(primType),
                                                                 vertexFormat, static_cast<int>(vertexCount));
    if (!group) {
        m3d::FreeTemp(positions);
        outOfMemory = true;
        return nullptr;
    }
    // Skin records the file gives no matrix indices keep palette position 0.
    bool vertexImage = false, imageBuffer = false;
    // The highest matrix index met so far. It is held against the palette size only after the
    // loop, since the palette may come later in the file. A largest index of 9 needs a palette of
    // at least 10; a group with vertices but no palette is refused, as 0 >= 0, unless a descriptor
    // made its buffer.
    uint32_t largestIndex = 0;
    char descriptor[MAX_DESCRIPTOR_BYTES];
    while (!r.rejected && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == DESCRIPTOR_ID) {
            uint32_t length = 0;
            if (r.Descriptor(descriptor, &length)) {
                mddiPrimBuffer* buffer = skinning->NewPrimBuffer(vertexFormat, static_cast<mddiHint>(1));
                if (!buffer) r.OutOfMemory();
                else {
                    buffer->Create(static_cast<int>(length), descriptor);
                    group->SetBuffer(buffer);
                    // The new buffer replaces any earlier one, so it may take an image of its own.
                    vertexImage = false;
                    imageBuffer = true;
                }
            }
        } else if (!group->GetBuffer() && (id == POSITIONS_ID || id == NORMALS_ID || id == UVS_ID || id == COLOURS_ID ||
                                           id == PACKED_NORMALS_ID)) {
            mddiPrimBuffer* buffer = skinning->NewPrimBuffer(vertexFormat, HINT_DEFAULT);
            if (!buffer) r.OutOfMemory();
            else {
                buffer->Create(static_cast<mddiPrimType>(primType), vertexFormat, HINT_DEFAULT,
                               static_cast<int>(vertexCount), static_cast<int>(indexCount));
                group->SetBuffer(buffer);
            }
        }
        // Fetched again for each sub-chunk, because the code above may just have made or replaced
        // it.
        mddiPrimBuffer* buffer = group->GetBuffer();
        mddiPrimBufferStream* stream = buffer && !r.rejected ? buffer->Lock() : nullptr;
        uint32_t n = 0;
        tFile* file = chunks->GetFile();
        // A buffer that could not be made has set rejected by now; the sub-chunk is then not read,
        // but it still has to be ended.
        switch (r.rejected ? 0u : id) {
            case POSITIONS_ID:
            case UVS_ID:
            case COLOURS_ID:
                r.WriteAttribute(id, stream, positions);
                break;
            case NORMALS_ID:
                if (vertexFormat & MDDI_VERTEX_NORMAL) r.WriteAttribute(id, stream, nullptr);
                break;
            case INDICES_ID:
                r.SkinIndices(buffer);
                break;
            case MATRIX_INDICES_ID:
                if (!r.Count(4, vertexCount, &n)) break;
                // Past the extension's 64 matrices nothing reaches the buffer; the rest is held
                // against the palette at the end.
                EachElement<uint8_t>(file, n, 4, [&](uint32_t, const uint8_t* b) {
                    for (int k = 0; k < 4; ++k)
                        if (b[k] > largestIndex) largestIndex = b[k];
                    // Once an index of 64 or more has been seen, later records also stop here,
                    // though they still count toward largestIndex.
                    if (largestIndex >= MAX_PALETTE) return;
                    if (stream) {
                        // The four bytes are passed on in reverse: a record of 1, 2, 3, 4 in the
                        // file becomes 4, 3, 2, 1.
                        stream->SkinIndices(b[3], b[2], b[1], b[0]);
                        stream->Next();
                    }
                });
                if (largestIndex >= MAX_PALETTE) r.Reject("a matrix index past the palette");
                break;
            case WEIGHTS_ID:
                if (!r.Count(12, vertexCount, &n) || !stream) break;
                EachElement(file, n, 3, [&](uint32_t, const uint32_t* w) {
                    stream->SkinWeights(Float(w[0]), Float(w[1]), Float(w[2]));
                    stream->Next();
                });
                break;
            case PACKED_NORMALS_ID:
                if (!(vertexFormat & MDDI_VERTEX_NORMAL) || !r.Count(1, vertexCount, &n) || !stream) break;
                EachElement<uint8_t>(file, n, 1, [&](uint32_t, const uint8_t* b) {
                    // A packed normal is a single byte that selects a row of three floats in this
                    // table; the row is used as it is, without normalising.
                    const float* normal = porcupine[b[0]];
                    stream->Normal(normal[0], normal[1], normal[2]);
                    stream->Next();
                });
                break;
            case VERTEX_IMAGE_ID:
                r.VertexImage(buffer != nullptr, stream, &vertexImage);
                break;
            case INDEX_IMAGE_ID:
                r.IndexImage(buffer != nullptr, buffer);
                break;
            default:
                r.SkinData(id, group, paletteBase, paletteMatrices);
                break;
        }
        if (stream) buffer->Unlock(stream);
        chunks->EndChunk();
    }
    // A matrix-indexed image's own indices are the device's to check (against its 64 matrices).
    if (!r.rejected && vertexCount > 0 && !imageBuffer && largestIndex >= group->GetPaletteSize())
        r.Reject("a matrix index past the palette");
    if (r.rejected) {
        m3d::FreeTemp(positions);
        delete group;
        return nullptr;
    }
    // The copy passes to the group only if it deforms; otherwise nothing needs it after loading
    // and it is freed.
    if (group->HasDeformation()) group->SetPositions(positions);
    else m3d::FreeTemp(positions);
    return group;
}

// Keeps position, normal, matrix indices and weights of the vertices in skin records beside an
// ordinary device buffer, which may be absent. Positions and normals are also written to the
// buffer as they are read, so it starts with the unblended vertices.
tPrimGroupSkinned* tPrimGroupLoader::LoadSkinnedStreamed(tChunkFile* chunks, tEntityStore* store, Matrix* paletteBase,
                                                         unsigned int paletteMatrices) {
    Reader r(*this, chunks);
    if (!r.Header(store)) return nullptr;
    vertexFormat &= ~SKIN_FORMAT_BITS;
    using SkinVertex = tPrimGroupSkinnedStreamed::SkinVertex;
    SkinVertex* skin = new (std::nothrow) SkinVertex[vertexCount ? vertexCount : 1];
    mddiPrimBuffer* buffer = nullptr;
    tPrimGroupSkinnedStreamed* group = nullptr;
    // Skipping NewDeviceBuffer when the records are missing leaves group null as well, so the one
    // test below handles all three failures.
    if (skin && NewDeviceBuffer(&buffer)) {
        group = new (std::nothrow) tPrimGroupSkinnedStreamed(shader, static_cast<mddiPrimType>(primType), vertexFormat,
                                                              static_cast<int>(vertexCount), buffer, skin);
        if (buffer) buffer->Release();  // the group's reference keeps it
    }
    if (!group) {
        // With no group the records have no owner and are freed here; later failures only delete
        // the group.
        delete[] skin;
        outOfMemory = true;
        return nullptr;
    }
    if (buffer)
        buffer->Create(static_cast<mddiPrimType>(primType), vertexFormat, HINT_DEFAULT, static_cast<int>(vertexCount),
                       static_cast<int>(indexCount));
    tFile* file = chunks->GetFile();
    while (!r.rejected && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        mddiPrimBufferStream* stream = buffer ? buffer->Lock() : nullptr;
        uint32_t n = 0;
        switch (id) {
            case POSITIONS_ID:
                if (!r.Count(12, vertexCount, &n)) break;
                EachElement(file, n, 3, [&](uint32_t i, const uint32_t* w) {
                    skin[i].position = Vector(Float(w[0]), Float(w[1]), Float(w[2]));
                    if (stream) stream->Coord(skin[i].position.x, skin[i].position.y, skin[i].position.z);
                });
                break;
            case NORMALS_ID:
                if (!(vertexFormat & MDDI_VERTEX_NORMAL) || !r.Count(12, vertexCount, &n)) break;
                EachElement(file, n, 3, [&](uint32_t i, const uint32_t* w) {
                    skin[i].normal = Vector(Float(w[0]), Float(w[1]), Float(w[2]));
                    if (stream) {
                        stream->Normal(skin[i].normal.x, skin[i].normal.y, skin[i].normal.z);
                        stream->Next();
                    }
                });
                break;
            case UVS_ID:
            case COLOURS_ID:
                r.WriteAttribute(id, stream, nullptr);
                break;
            case INDICES_ID:
                r.SkinIndices(buffer);
                break;
            case MATRIX_INDICES_ID:
                if (!r.Count(4, vertexCount, &n)) break;
                EachElement<uint8_t>(file, n, 4, [&](uint32_t i, const uint8_t* b) {
                    // The same reversal as on the hardware path: the file's bytes land in
                    // index[3], index[2], index[1] and index[0].
                    skin[i].index[0] = b[3], skin[i].index[1] = b[2], skin[i].index[2] = b[1], skin[i].index[3] = b[0];
                });
                break;
            case WEIGHTS_ID:
                if (!r.Count(12, vertexCount, &n)) break;
                EachElement(file, n, 3, [&](uint32_t i, const uint32_t* w) {
                    skin[i].w0 = Float(w[0]), skin[i].w1 = Float(w[1]), skin[i].w2 = Float(w[2]);
                });
                break;
            default:
                r.SkinData(id, group, paletteBase, paletteMatrices);
                break;
        }
        if (stream) buffer->Unlock(stream);
        chunks->EndChunk();
    }
    // Every vertex is blended with all four of its matrices.
    for (uint32_t i = 0; i < vertexCount && !r.rejected; ++i)
        for (uint8_t index : skin[i].index)
            if (index >= group->GetPaletteSize()) {
                // The break leaves only the inner loop; the outer one ends through its own test of
                // rejected. The check waits until here because the palette may follow the matrix
                // indices in the file.
                r.Reject("a matrix index past the palette");
                break;
            }
    if (r.rejected) {
        delete group;
        return nullptr;
    }
    return group;
}

// Builds a buffered group from a slice of a vertex list that several groups may share, and takes
// the vertex format from that list. The 16-bit indices are relative to the slice: with first = 100
// and 20 vertices, valid indices are 0 to 19 and mean list vertices 100 to 119.
tPrimGroup* tPrimGroupLoaderV13::LoadOptimised(tChunkFile* chunks, tEntityStore* store, tVertexList* list, bool) {
    outOfMemory = false;
    if (chunks->GetCurrentID() != PRIM_GROUP_ID) return nullptr;
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tShader* shader = m3d::FindShader(store, tEntity::MakeUID(name));
    const uint32_t primType = file->GetDWord();
    const uint32_t first = file->GetDWord();
    const uint32_t vertexCount = file->GetDWord();
    const uint32_t indexCount = file->GetDWord();
    // The tests stop at the first reason, so the list is known to be non-null when its vertex
    // count is read. The sum and the product are formed in 64 bits and cannot wrap.
    const char* why = nullptr;
    if (!list) why = "a prim group before any vertex list";
    else if (uint64_t{first} + vertexCount > list->GetVertexCount()) why = "vertices outside the vertex list";
    else if (file->HasError() || uint64_t{indexCount} * 2 > chunks->GetCurrentDataRemaining())
        why = "more indices than the chunk holds";
    if (why) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tPrimGroupLoaderV13 - prim group refused: " << why << LOG_END;
        return nullptr;
    }
    unsigned short* indices = nullptr;
    if (indexCount > 0) {
        indices = static_cast<unsigned short*>(m3d::MallocTemp(indexCount * 2));
        if (!indices) {
            outOfMemory = true;
            return nullptr;
        }
        file->GetData(indices, indexCount, tFile::WORD);
        for (uint32_t k = 0; k < indexCount; ++k)
            if (indices[k] >= vertexCount) {
                tDebug::Log(tDebug::DEBUG_WARNING) << "tPrimGroupLoaderV13 - prim group refused: an index past the vertices"
                                                   << LOG_END;
                m3d::FreeTemp(indices);
                return nullptr;
            }
    }
    mddiPrimBuffer* buffer = nullptr;
    tPrimGroupOptimised* group = nullptr;
    if (NewDeviceBuffer(&buffer)) {
        if (buffer) {
            buffer->Create(static_cast<mddiPrimType>(primType), list->GetVertexFormat(), HINT_DEFAULT,
                           static_cast<int>(vertexCount), static_cast<int>(indexCount));
            if (mddiPrimBufferStream* stream = buffer->Lock()) {
                // Copies the slice into the buffer, after which the group no longer depends on the
                // list.
                list->Stream(stream, static_cast<int>(first), static_cast<int>(vertexCount));
                buffer->Unlock(stream);
            }
            if (indices) buffer->SetIndices(indices, static_cast<int>(indexCount));
        }
        group = new (std::nothrow)
            tPrimGroupOptimised(shader, static_cast<mddiPrimType>(primType), list->GetVertexFormat(), buffer);
        if (buffer) buffer->Release();
    }
    // The file's data has passed its checks by this point, so a missing group means lack of memory
    // or a device that made no buffer.
    if (!group) outOfMemory = true;
    m3d::FreeTemp(indices);
    return group;
}

// ---- Geometry loaders ----

namespace {

// What tells the two geometry chunks apart.
struct GeometryChunk {
    const char* who;
    unsigned int boxId, sphereId, groupId;
};

// A geometry chunk: name, version, prim-group count (which the chunk must be able to hold: each
// prim group takes at least a chunk header), then the sub-chunks: bounding volumes, prim groups
// from readGroup() into the next table entries (one past the count is dropped with a warning),
// and every other id to other(id). Both set *outOfMemory when an allocation fails, which refuses
// the geometry. The geometry, or null with *status set.
template <class Loader, class ReadGroup, class Other>
tGeometry* ReadGeometry(Loader* loader, tChunkFile* chunks, const GeometryChunk& kind, uint32_t* version,
                        tLoadStatus* status, bool* outOfMemory, ReadGroup&& readGroup, Other&& other) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    *version = file->GetDWord();
    const uint32_t count = file->GetDWord();
    // The comparison also bounds the table that Allocate makes, so a count of a billion in a small
    // chunk is refused before the table is allocated.
    if (file->HasError() || uint64_t{count} * tChunkFile::HEADER_SIZE > chunks->GetCurrentChunkRemaining()) {
        tDebug::Log(tDebug::DEBUG_WARNING) << kind.who << " - geometry " << name
                                           << ": more prim groups than the chunk holds" << LOG_END;
        *status = LOAD_ERROR;
        return nullptr;
    }
    tGeometry* geometry = loader->Allocate(static_cast<int>(count));
    if (!geometry) {
        *status = LOAD_ERROR;
        return nullptr;
    }
    geometry->SetName(name);
    int next = 0;
    while (!*outOfMemory && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == kind.boxId || id == kind.sphereId) {
            SetBounds(chunks, geometry, id == kind.boxId);
        } else if (id != kind.groupId) {
            other(id);
        } else if (next < geometry->GetNumPrimGroup()) {
            // The position advances even when readGroup returns null, so a refused group leaves a
            // gap and index i still means the file's group i.
            geometry->SetPrimGroup(next++, readGroup());
        } else {
            tDebug::Log(tDebug::DEBUG_WARNING) << kind.who << " - geometry " << name
                                               << ": more prim groups than its count, dropped" << LOG_END;
        }
        chunks->EndChunk();
    }
    if (*outOfMemory) {
        tDebug::Log(tDebug::DEBUG_WARNING) << kind.who << " - geometry " << name << ": out of memory" << LOG_END;
        delete geometry;
        *status = LOAD_ERROR;
        return nullptr;
    }
    return geometry;
}

// Turns a geometry whose prim-group table could not be allocated into a plain null, so callers
// have one failure to test.
tGeometry* NewGeometry(int count) {
    tGeometry* geometry = new (std::nothrow) tGeometry(count);
    if (geometry && !geometry->IsComplete()) {
        delete geometry;
        return nullptr;
    }
    return geometry;
}

}  // namespace

tGeometry* tGeometryLoader::Allocate(int count) { return NewGeometry(count); }

tGeometry* tGeometryLoaderV13::Allocate(int count) { return NewGeometry(count); }

tEntity* tGeometryLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    // ReadGeometry writes this before it first calls the lambda below, which reads it through its
    // reference capture. Version 1 files take the streamed loader whatever optimise says.
    uint32_t version = 0;
    bool outOfMemory = false;
    const GeometryChunk kind{"tGeometryLoader", BOX_ID, SPHERE_ID, tPrimGroupLoader::PRIM_GROUP_ID};
    return ReadGeometry(
        this, chunks, kind, &version, &status, &outOfMemory,
        [&] {
            tPrimGroupLoader loader;
            loader.vertexFormatMask = vertexFormatMask;
            tPrimGroup* group =
                optimise && version != 1 ? loader.LoadOptimised(chunks, store) : loader.LoadStreamed(chunks, store);
            outOfMemory = loader.outOfMemory;
            return group;
        },
        [](unsigned int) {});
}

tEntity* tGeometryLoaderV13::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    uint32_t version = 0;
    bool outOfMemory = false;
    // The vertex list that the following groups draw from. Each new list replaces it, even when
    // loading gave null, after which groups are refused until the next good list.
    tVertexList* current = nullptr;  // one reference
    const GeometryChunk kind{"tGeometryLoaderV13", BOX_ID, SPHERE_ID, tPrimGroupLoaderV13::PRIM_GROUP_ID};
    tGeometry* geometry = ReadGeometry(
        this, chunks, kind, &version, &status, &outOfMemory,
        [&] {
            tPrimGroupLoaderV13 loader;
            tPrimGroup* group = loader.LoadOptimised(chunks, store, current, true);
            outOfMemory = loader.outOfMemory;
            return group;
        },
        [&](unsigned int id) {
            if (id != tVertexListLoader::VERTEX_LIST_ID) return;
            tVertexListLoader loader;
            tVertexList* list = loader.Load(chunks, vertexFormatMask);
            outOfMemory = loader.outOfMemory;
            if (list) list->AddRef();
            if (current) current->Release();
            current = list;
        });
    if (current) current->Release();
    return geometry;
}
