// The scene-file chunk reader. A scene file is one root chunk; every chunk is a 12-byte header
// (id, data length, chunk length), its own data, then its sub-chunks. The data length counts the
// header and the chunk's own data, the chunk length also every sub-chunk. The whole file is in
// one byte order, found from its first word; a compressed file is wrapped (magic, total size,
// lzq blocks) around such a stream.
//
// Readers walk it as:
//   while (chunkFile.ChunksRemaining()) {
//       unsigned id = chunkFile.BeginChunk();
//       ... read the fields it knows from chunkFile.GetFile() ...
//       chunkFile.EndChunk();  // skips what was not read
//   }
//
// Bad input stops the walk instead of being followed: a chunk must hold 12 <= data length <=
// chunk length, end inside its parent and inside the file, and lie at most 32 levels deep with
// the root. A chunk that breaks a rule, a file that ends early or fails to read, or fields read
// past a chunk's end set the error flag and log one warning with the offset and the rule; from
// then on ChunksRemaining is false, so every walk ends. A root that ends past the end of the file
// (a file cut short) is walked up to the first sub-chunk that does not fit, so the whole chunks
// before the cut are read; the cut then sets the error flag.
#pragma once
#include <cstdint>

class tFile;

class tChunkFile {
public:
    static constexpr uint32_t ROOT_ID = 0xFF44334D;
    static constexpr uint32_t COMPRESSED_ID = 0x5A44334D;
    static constexpr uint32_t HEADER_SIZE = 12;
    static constexpr int MAX_DEPTH = 32;
    // Strings are at most 255 bytes and a terminator.
    static constexpr unsigned int STRING_BUFFER_SIZE = 256;

    // Takes a reference on the file, finds its byte order and wrapper and opens the root chunk,
    // which is then the current chunk.
    explicit tChunkFile(tFile* file);
    ~tChunkFile();
    tChunkFile(const tChunkFile&) = delete;
    tChunkFile& operator=(const tChunkFile&) = delete;

    // Opens a chunk whose id has already been read (the root); returns the id, or 0 for a chunk
    // that breaks the rules.
    unsigned int BeginChunk(unsigned int id);
    // Opens the next sub-chunk of the current chunk, first skipping what is left of the current
    // chunk's own data; returns its id, or 0 for a chunk that breaks the rules (which is opened
    // so that EndChunk stays paired, but holds nothing).
    unsigned int BeginChunk();
    // Moves to the end of the current chunk and closes it.
    void EndChunk();
    // True while the current chunk has sub-chunks not yet begun, and no error was found.
    bool ChunksRemaining();

    unsigned int GetCurrentID() const;
    uint32_t GetCurrentDataLength() const;
    uint32_t GetCurrentChunkLength() const;
    // Bytes from the file's position to the end of the current chunk's own data (the first form)
    // or of the whole chunk with its sub-chunks (the second), never past the end of the file; 0
    // once the position has passed it. Readers hold the counts a chunk states against them before
    // they allocate.
    uint32_t GetCurrentDataRemaining();
    uint32_t GetCurrentChunkRemaining();
    // Chunks open, the root included.
    int GetDepth() const { return top + 1 + overflow; }

    // The file the fields are read from.
    tFile* GetFile() { return file; }
    tFile* BeginInset() { return file; }
    void EndInset(tFile*) {}

    // A 32-bit word of the file taken as an IEEE-754 single.
    float GetFloat();
    // A string (u8 length, that many bytes): the text and a terminator land in the buffer.
    char* GetString(char (&buffer)[STRING_BUFFER_SIZE]);

    // A broken chunk, a file that ended early or failed to read.
    bool HasError() const;

private:
    struct Entry {
        uint32_t id;
        uint32_t dataLength;
        uint32_t chunkLength;
        int64_t start;
    };

    // Reads the lengths of a chunk starting at `start` and pushes it; checks the rules.
    unsigned int Open(uint32_t id, int64_t start);
    // Bytes from the position to `end` (and the end of the file).
    uint32_t Remaining(int64_t end);
    // Sets the error flag; the first time, logs the rule and the offset.
    void Fail(const char* rule, int64_t offset);

    Entry stack[MAX_DEPTH] = {};
    int top = -1;
    int overflow = 0;  // levels opened past the deepest allowed, not on the stack
    int64_t fileEnd = 0;
    bool rootPastEnd = false;  // the root claims more bytes than the file holds
    bool error = false;
    tFile* file;  // one reference
};
