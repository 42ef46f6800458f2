/*
 * Gets from a font file what text built from it needs: an open FreeType face, line metrics, a
 * character set and a shader template. The handler's Load constructs a tTypeFace, which makes its
 * tFreeTypeHandle first because SetResolution opens the face through that handle. From then on
 * FreeType calls back here, into ft_io_stream for file bytes and into the m3d functions for
 * memory, and all libraries share one memory record and one pair of counters. Teardown runs the
 * other way: face, library, stream record, then file.
 */
#include "tTypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "m3dTempAlloc.h"
#include "m3dUnicode.h"
#include "mddiShader.h"
#include "tDebug.h"
#include "tFile.h"
#include "tShader.h"

namespace {

// The explicit null gives the three-letter name the same array length as the four-letter ones,
// five chars with the terminator.
constexpr unsigned int LIT = mddiParameterId("LIT\0");
constexpr unsigned int BLMD = mddiParameterId("BLMD");
constexpr unsigned int FIMD = mddiParameterId("FIMD");
constexpr unsigned int ATST = mddiParameterId("ATST");

// Live blocks go up and down, allocations only go up. Both are plain longs without a lock, so
// calls into the memory functions must not overlap between threads.
long s_LiveBlocks = 0;
long s_Allocations = 0;

// The user pointer is null because the functions keep their state in the two counters above.
FT_MemoryRec_ s_Memory = {nullptr, m3d::ft_alloc, m3d::ft_free, m3d::ft_realloc};

}  // namespace

namespace m3d {

FT_MemoryRec_* FreeTypeMemory() {
    return &s_Memory;
}

long FreeTypeLiveBlocks() {
    return s_LiveBlocks;
}

long FreeTypeAllocations() {
    return s_Allocations;
}

void* ft_alloc(FT_MemoryRec_*, long size) {
    if (size <= 0) return nullptr;
    void* block = ::operator new[](static_cast<size_t>(size), std::nothrow);
    // Only a block actually handed out is counted, so a failed request leaves both counters as
    // they were.
    if (block) ++s_LiveBlocks, ++s_Allocations;
    return block;
}

void ft_free(FT_MemoryRec_*, void* block) {
    if (!block) return;
    ::operator delete[](block);
    --s_LiveBlocks;
}

// Moving a live block adds one to the allocations and leaves the live count unchanged, since the
// new block is counted before the old one is uncounted. Growing 100 bytes to 300 copies 100, and
// so does shrinking 300 to 100.
void* ft_realloc(FT_MemoryRec_* memory, long currentSize, long newSize, void* block) {
    void* fresh = ft_alloc(memory, newSize);
    if (!fresh) return nullptr;
    if (block && currentSize > 0) std::memcpy(fresh, block, static_cast<size_t>(std::min(currentSize, newSize)));
    ft_free(memory, block);
    return fresh;
}

int ft_temp_alloc(void** slot, unsigned long size) {
    *slot = m3d::MallocTemp(static_cast<unsigned int>(size));
    return 0;
}

void ft_temp_free(void** slot) {
    m3d::FreeTemp(*slot);
    *slot = nullptr;
}

}  // namespace m3d

// ---- tFreeTypeHandle ----

tFreeTypeHandle::tFreeTypeHandle(tFile* engineFile)
    : stream(new (std::nothrow) FT_StreamRec_()), file(engineFile), heldFile(engineFile) {
    if (heldFile) heldFile->AddRef();
    FT_Library made = nullptr;
    // FT_New_Library is the call that accepts a memory record. It makes a library without modules,
    // so until the default modules are added there is no font driver to open a face.
    if (FT_New_Library(m3d::FreeTypeMemory(), &made) == 0) {
        library = made;
        FT_Add_Default_Modules(library);
    }
    if (stream) FileToFTStream();
}

tFreeTypeHandle::~tFreeTypeHandle() {
    // Closing the face closes the stream, which clears the file slot: the reference is the held one.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_Library(library);
    // A stream passed in by the caller stays the caller's to free. It must outlive the face, whose
    // closing still calls through it.
    delete stream;
    if (heldFile) heldFile->Release();
}

void tFreeTypeHandle::FileToFTStream() {
    *stream = FT_StreamRec_();
    // A negative file size counts as 0, because the cast to unsigned would turn it into a huge
    // length.
    stream->size = file ? static_cast<unsigned long>(std::max(file->GetSize(), 0)) : 0;
    stream->pos = 0;
    // With no base pointer FreeType treats the stream as a file and fetches bytes through the
    // reader instead of from memory.
    stream->base = nullptr;
    // The callbacks are static, so this pointer is how they find the handle and its file slot.
    stream->descriptor.pointer = this;
    stream->pathname.pointer = const_cast<char*>(file ? file->GetFullName() : "");
    stream->read = ft_io_stream;
    stream->close = ft_close_stream;
}

bool tFreeTypeHandle::OpenFace() {
    if (face) return true;
    // Once FreeType has closed the stream the file slot is null, so a later call stops here.
    if (!library || !stream || !file) return false;
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face opened = nullptr;
    if (FT_Open_Face(library, &args, 0, &opened) != 0) return false;
    face = opened;
    return true;
}

unsigned long tFreeTypeHandle::ft_io_stream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                            unsigned long count) {
    auto* handle = static_cast<tFreeTypeHandle*>(stream->descriptor.pointer);
    tFile* file = handle ? handle->file : nullptr;
    const unsigned long size = file ? static_cast<unsigned long>(std::max(file->GetSize(), 0)) : 0;
    // A seek may land exactly on the end of the file, while a read starting there returns 0 bytes.
    if (count == 0) {
        if (!file || offset > size) return 1;
        file->SetPosition(static_cast<int>(offset));
        stream->pos = offset;
        return 0;
    }
    if (!file || offset >= size || !buffer) return 0;
    file->SetPosition(static_cast<int>(offset));
    stream->pos = offset;
    // With a size of 1000, an offset of 990 and a count of 64, only 10 bytes are asked for.
    const unsigned long wanted = std::min(count, size - offset);
    return file->GetData(buffer, static_cast<unsigned int>(wanted), tFile::BYTE);
}

void tFreeTypeHandle::ft_close_stream(FT_StreamRec_* stream) {
    if (auto* handle = static_cast<tFreeTypeHandle*>(stream->descriptor.pointer)) handle->file = nullptr;
}

// ---- tTypeFace ----

const char tTypeFace::allChars[] =
    "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";

tTypeFace::tTypeFace(tFile* file, int size, float scale, const char* set) {
    handle = new (std::nothrow) tFreeTypeHandle(file);
    if (handle) handle->AddRef();
    if (file) SetName(file->GetFilename());
    SetResolution(size, scale);
    tShader* shader = new (std::nothrow) tShader();
    SetShaderTemplate(shader);
    // The four settings go to the device shader, so they are skipped when the template or its
    // device shader is missing; the typeface is still built.
    if (mddiShader* device = shader ? shader->GetShader() : nullptr) {
        device->SetInt(BLMD, 1);
        device->SetInt(FIMD, 1);
        device->SetInt(LIT, 0);
        device->SetInt(ATST, 1);
    }
    SetCharacters(set ? set : allChars);
}

tTypeFace::~tTypeFace() {
    delete[] characters;
    if (shaderTemplate) shaderTemplate->Release();
    if (handle) handle->Release();
}

bool tTypeFace::HasFace() const {
    return handle && handle->GetFace();
}

void tTypeFace::SetResolution(int size, float scale) {
    if (!handle || !handle->OpenFace()) return;
    // Sizes from 1 to 65,535 pixels, as FreeType takes them.
    const float wanted = static_cast<float>(size) * scale;
    // NaN is the one value unequal to itself. It would pass through the clamp and make the cast
    // undefined, so it becomes 1. A size of 12 at scale 1.5 gives 18.
    const int pixels = wanted == wanted ? static_cast<int>(std::clamp(wanted, 1.0f, 65535.0f)) : 1;
    FT_Face face = handle->GetFace();
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels)) != 0) return;
    // Set only after FreeType accepted the size, so 0 means no size was ever set; the handler's
    // Load tests for that.
    pixelSize = pixels;
    // FreeType's size metrics are in 64ths of a pixel: an ascender of 704 becomes 11.
    const long asc = face->size->metrics.ascender, desc = face->size->metrics.descender;
    lineHeight = static_cast<int>(std::max<long>(pixels, (asc + desc) / 64));
    ascender = static_cast<int>(asc / 64);
}

void tTypeFace::TakeCharacters(uint16_t* set, int count) {
    delete[] characters;
    characters = set;
    numCharacters = set ? count : 0;
    // Duplicates are kept. Only the first count entries are sorted, so a terminator stored after
    // them stays at the end.
    if (set) std::sort(set, set + count);
}

void tTypeFace::SetCharacters(const char* text) {
    if (!text) return;
    const size_t length = std::strlen(text);
    // The length plus its terminator has to fit in an int for the conversion call below.
    if (length >= 0x7FFFFFFF) return;
    auto* set = new (std::nothrow) uint16_t[length + 1];
    // When memory runs out the previous set stays in use.
    if (set) TakeCharacters(set, m3d::AsciiToUnicode(text, set, static_cast<int>(length + 1)));
}

void tTypeFace::SetCharacters(const unsigned short* text) {
    if (!text) return;
    const int length = m3d::UnicodeStrLen(text);
    auto* set = new (std::nothrow) uint16_t[static_cast<size_t>(length) + 1];
    if (!set) return;
    // The terminator is copied too, but the count passed on leaves it out.
    std::copy(text, text + length + 1, set);
    TakeCharacters(set, length);
}

void tTypeFace::SetShaderTemplate(tShader* shader) {
    // Taking the new reference first keeps the shader alive when the template already held is
    // passed in again.
    if (shader) shader->AddRef();
    if (shaderTemplate) shaderTemplate->Release();
    shaderTemplate = shader;
}

// ---- tTypeFaceHandler ----

bool tTypeFaceHandler::CheckExtension(const char* name) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    if (n < 3) return false;
    const char* tail = name + n - 3;
    // Clearing bit 0x20 folds letter case: 't' (0x74) and 'T' (0x54) both become 0x54.
    for (int i = 0; i < 3; ++i)
        if ((tail[i] & ~0x20) != ("ttf"[i] & ~0x20)) return false;
    return true;
}

tLoadStatus tTypeFaceHandler::Load(tFile* file, tEntityStore* store) {
    if (!file || !store) return LOAD_ERROR;
    auto* face = new (std::nothrow) tTypeFace(file, 12, 1.0f, nullptr);
    if (!face) return LOAD_ERROR;
    // A face FreeType opens but cannot size (a bitmap face without that size) has no metrics.
    if (!face->HasFace() || face->GetPixelSize() == 0) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tTypeFaceHandler - " << file->GetFilename()
                                           << (face->HasFace() ? ": no face of 12 pixels" : ": not a TrueType face")
                                           << LOG_END;
        face->Release();
        return LOAD_ERROR;
    }
    store->Store(face);
    return LOAD_OK;
}
