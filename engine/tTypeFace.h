// TrueType typefaces: a font file opened through FreeType over an engine file, at a pixel size, with
// its line metrics, a sorted character set and a shader template kept for text built from the face.
// Nothing here renders glyphs.
//
// The engine supplies FreeType's system layer: every FreeType allocation goes through the engine's
// memory record over the program heap, and the face is read through a stream over the engine file,
// which stays referenced (FreeType reads the face lazily) for as long as the typeface lives.
#pragma once
#include <cstdint>

#include "tFileHandler.h"

class tFile;
class tShader;

// FreeType's own types, kept out of the engine's headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;
struct FT_MemoryRec_;

namespace m3d {
// The engine's memory record for FreeType: ft_alloc, ft_free and ft_realloc over the program heap.
FT_MemoryRec_* FreeTypeMemory();
// Blocks of the memory record not yet given back, and blocks it ever handed out.
long FreeTypeLiveBlocks();
long FreeTypeAllocations();
// FreeType's memory functions: a block of the size (null for 0 or less, or when memory runs out);
// its release (null ignored); a new block holding the first min(currentSize, newSize) bytes of the
// old one, which is then freed (on failure the old block stays and null is returned).
void* ft_alloc(FT_MemoryRec_* memory, long size);
void ft_free(FT_MemoryRec_* memory, void* block);
void* ft_realloc(FT_MemoryRec_* memory, long currentSize, long newSize, void* block);
// Temporary buffers for FreeType's frame reads: the block goes into the slot (0 returned), and back
// to the engine's temporary allocator. The FreeType in use takes its frames from its memory record,
// so these have no caller.
int ft_temp_alloc(void** slot, unsigned long size);
void ft_temp_free(void** slot);
}  // namespace m3d

// FreeType's library, the face and the stream record over the engine file.
class tFreeTypeHandle : public tRefCounted {
public:
    // Takes a reference to the file and makes a library over the engine's memory record with
    // FreeType's default modules.
    explicit tFreeTypeHandle(tFile* file);
    // Closes the face, ends the library and releases the file.
    ~tFreeTypeHandle() override;

    // Opens face 0 from the stream, once; false when the file is not a face FreeType can open.
    bool OpenFace();
    FT_FaceRec_* GetFace() const { return face; }
    tFile* GetFile() const { return file; }

    // The stream's reader: moves the file to the offset and reads up to count bytes into the buffer,
    // returning those read (none past the file's end). With count 0 it only seeks, returning 0 on
    // success and 1 for an offset past the end.
    static unsigned long ft_io_stream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                      unsigned long count);
    // Clears the file slot (the handle releases the file itself).
    static void ft_close_stream(FT_StreamRec_* stream);

private:
    // The stream record over the file slot: its size, position 0, the reader and the closer.
    void FileToFTStream();

    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    FT_StreamRec_* stream;
    tFile* file;      // the slot the stream reads from (cleared when FreeType closes the stream)
    tFile* heldFile;  // the reference taken
};

class tTypeFace : public tEntity {
public:
    // The 95 printable ASCII characters.
    static const char allChars[];

    // Opens the face at pixelSize x scale pixels, named after the file without its folders, with a
    // "simple" shader template (blended, filtered, unlit, alpha-tested) and the characters (all
    // printable ASCII when null).
    tTypeFace(tFile* file, int pixelSize, float scale, const char* characters);
    // Frees the character set and releases the template and the handle.
    ~tTypeFace() override;

    // Opens the face (the first time) and sets its size to pixelSize x scale pixels, truncated;
    // then line height = max(size, (ascender + descender) / 64) and ascender = ascender / 64 from the
    // face's size metrics. Without a face, or when FreeType refuses the size, nothing is set.
    void SetResolution(int pixelSize, float scale);
    // Null keeps the set; otherwise the text's characters become the set, sorted ascending.
    void SetCharacters(const char* characters);
    void SetCharacters(const unsigned short* characters);
    // Takes a reference to the new template and releases the old one.
    void SetShaderTemplate(tShader* shader);

    // The face opened.
    bool HasFace() const;
    int GetLineHeight() const { return lineHeight; }
    int GetAscender() const { return ascender; }
    int GetPixelSize() const { return pixelSize; }
    const uint16_t* GetCharacters() const { return characters; }
    int GetNumCharacters() const { return numCharacters; }
    tShader* GetShaderTemplate() const { return shaderTemplate; }
    tFreeTypeHandle* GetHandle() const { return handle; }

private:
    // Takes the array (array new) as the set and sorts it.
    void TakeCharacters(uint16_t* set, int count);

    int lineHeight = 0;
    int ascender = 0;
    int pixelSize = 0;
    uint16_t* characters = nullptr;
    int numCharacters = 0;
    tShader* shaderTemplate = nullptr;  // one reference
    tFreeTypeHandle* handle = nullptr;  // one reference
};

// The load manager's handler of ".ttf" files: a typeface of 12 pixels, stored in the target store.
class tTypeFaceHandler : public tFileHandler {
public:
    // True for names of at least three characters ending in "ttf", in any case.
    bool CheckExtension(const char* name) override;
    // LOAD_ERROR, with a warning and nothing stored, when the file is not a face or the face
    // cannot be set to 12 pixels.
    tLoadStatus Load(tFile* file, tEntityStore* store) override;
};
