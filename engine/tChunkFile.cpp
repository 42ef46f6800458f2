/*
 * Walks nested chunks with a fixed stack of open entries, holding their lengths against the parent
 * and the file before a reader relies on them. The constructor settles byte order and wrapper and
 * opens the root; BeginChunk pushes an entry through Open, and EndChunk pops it and moves the file
 * to its end. The first failure sets a lasting error flag, after which begins and ends still pair
 * up but new chunks are empty.
 */
#include "tChunkFile.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "tDebug.h"
#include "tFile.h"

namespace {

uint32_t Reversed(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

tChunkFile::tChunkFile(tFile* f) : file(f) {
    if (!file) {
        Fail("no file", 0);
        return;
    }
    file->AddRef();
    unsigned char first[4] = {};
    file->GetData(first, 4, tFile::BYTE);
    uint32_t magic = ReadBE32(first);
    if (magic == COMPRESSED_ID || magic == Reversed(COMPRESSED_ID)) {
        if (magic != COMPRESSED_ID) file->SetByteSwap(!file->GetByteSwap());
        const uint32_t total = file->GetDWord();
        file->SetUncompressedSize(total > 0x7FFFFFFFu ? -1 : static_cast<int>(total));
        file->SetCompressed(true);
        // Read after SetCompressed, this word is the first of the inner stream and replaces the
        // wrapper's magic.
        magic = file->GetDWord();
    }
    if (magic == Reversed(ROOT_ID)) {
        file->SetByteSwap(!file->GetByteSwap());
        magic = ROOT_ID;
    }
    // The id has been read already, so the chunk began 4 bytes back; a plain file read from its
    // beginning has start 0 and fileEnd equal to its size.
    const int64_t start = int64_t{file->GetPosition()} - 4;
    fileEnd = start + file->GetSize();
    BeginChunk(magic);
}

tChunkFile::~tChunkFile() {
    if (file) file->Release();
}

void tChunkFile::Fail(const char* rule, int64_t offset) {
    if (error) return;
    error = true;
    char text[200];
    std::snprintf(text, sizeof text, "tChunkFile: %s at offset %lld of %s", rule, static_cast<long long>(offset),
                  file ? file->GetFullName() : "(no file)");
    tDebug::Log(tDebug::DEBUG_WARNING) << text << LOG_END;
}

unsigned int tChunkFile::Open(uint32_t id, int64_t start) {
    // Until the checks pass both lengths are 12, a chunk with no data and no sub-chunks, which is
    // what a failed header leaves on the stack.
    Entry e{id, HEADER_SIZE, HEADER_SIZE, start};
    const uint32_t dataLength = file ? file->GetDWord() : 0;
    const uint32_t chunkLength = file ? file->GetDWord() : 0;
    // 64-bit arithmetic keeps a start plus a length near 4 GB from wrapping round to a small end
    // that would pass the checks.
    const int64_t end = start + chunkLength;
    const char* rule = nullptr;
    if (error) rule = "";  // already failed: the chunk is opened empty
    else if (!file || file->HasError()) rule = "the file ends or fails inside a chunk header";
    else if (dataLength < HEADER_SIZE) rule = "data length below 12";
    else if (dataLength > chunkLength) rule = "data length above chunk length";
    else if (top >= 0 && end > stack[top].start + stack[top].chunkLength) rule = "chunk ends past its parent";
    else if (end > fileEnd && top >= 0) rule = "chunk ends past the end of the file";
    else if (end > fileEnd) rootPastEnd = true;
    if (rule) {
        if (*rule) Fail(rule, start);
        e.id = 0;
        stack[++top] = e;
        return 0;
    }
    e.dataLength = dataLength;
    e.chunkLength = chunkLength;
    stack[++top] = e;
    return id;
}

unsigned int tChunkFile::BeginChunk(unsigned int id) {
    const int64_t start = file ? int64_t{file->GetPosition()} - 4 : 0;
    if (top + 1 >= MAX_DEPTH) {
        Fail("chunks nested deeper than 32 levels", start);
        ++overflow;
        return 0;
    }
    return Open(id, start);
}

unsigned int tChunkFile::BeginChunk() {
    int64_t start = file ? file->GetPosition() : 0;
    if (top + 1 >= MAX_DEPTH || overflow) {
        Fail("chunks nested deeper than 32 levels", start);
        ++overflow;
        return 0;
    }
    if (error || !file) return Open(0, start);
    if (top >= 0) {
        // What the reader left of the parent's own data is skipped.
        const int64_t dataEnd = stack[top].start + stack[top].dataLength;
        // With a parent at 0, data length 40 and a reader stopped at 20, this advances 20 bytes,
        // so the sub-chunk's id is read at 40.
        if (start < dataEnd) {
            file->Advance(static_cast<unsigned int>(dataEnd - start));
            start = dataEnd;
        }
    }
    if (start + HEADER_SIZE > fileEnd) {
        Fail("chunk ends past the end of the file", start);
        return Open(0, start);
    }
    const uint32_t id = file->GetDWord();
    return Open(id, start);
}

void tChunkFile::EndChunk() {
    // Levels too deep are not on the stack, so they are closed by count before a real entry is
    // popped.
    if (overflow) {
        --overflow;
        return;
    }
    if (top < 0) return;
    const Entry e = stack[top--];
    if (error || !file) return;
    const int64_t end = e.start + e.chunkLength;
    const int64_t position = file->GetPosition();
    if (position < end) file->Advance(static_cast<unsigned int>(end - position));
    else if (position > end) Fail("fields read past the end of the chunk", e.start);
    if (file->HasError()) Fail("the file ends early or fails to read", position);
}

bool tChunkFile::ChunksRemaining() {
    if (error || overflow || top < 0 || !file) return false;
    const int64_t position = file->GetPosition();
    if (file->HasError()) {
        Fail("the file ends early or fails to read", position);
        return false;
    }
    const Entry& e = stack[top];
    // Unread own data is no sub-chunk: with both lengths 60 this is false even at byte 20 of the
    // chunk.
    const bool remaining = e.chunkLength > e.dataLength && position < e.start + e.chunkLength;
    // When no sub-chunk is left to run into the end of the file, a root cut short is reported
    // here.
    if (!remaining && top == 0 && rootPastEnd) Fail("chunk ends past the end of the file", e.start);
    return remaining;
}

unsigned int tChunkFile::GetCurrentID() const { return overflow || top < 0 ? 0 : stack[top].id; }

uint32_t tChunkFile::GetCurrentDataLength() const { return overflow || top < 0 ? 0 : stack[top].dataLength; }

uint32_t tChunkFile::GetCurrentChunkLength() const { return overflow || top < 0 ? 0 : stack[top].chunkLength; }

uint32_t tChunkFile::Remaining(int64_t end) {
    if (!file) return 0;
    const int64_t position = file->GetPosition();
    // A root may claim more than the file holds. A claimed end of 200 in a 150-byte file at
    // position 120 leaves 30, and a position past the end gives 0 instead of wrapping to a huge
    // count.
    if (end > fileEnd) end = fileEnd;
    return end > position ? static_cast<uint32_t>(end - position) : 0u;
}

uint32_t tChunkFile::GetCurrentDataRemaining() {
    return overflow || top < 0 ? 0u : Remaining(stack[top].start + stack[top].dataLength);
}

uint32_t tChunkFile::GetCurrentChunkRemaining() {
    return overflow || top < 0 ? 0u : Remaining(stack[top].start + stack[top].chunkLength);
}

float tChunkFile::GetFloat() { return std::bit_cast<float>(file ? file->GetDWord() : 0u); }

char* tChunkFile::GetString(char (&buffer)[STRING_BUFFER_SIZE]) {
    // One length byte gives at most 255, so the terminator lands at index 255 at the latest, the
    // buffer's last.
    const unsigned int length = file ? file->GetByte() : 0;
    if (length) file->GetData(buffer, length, tFile::BYTE);
    buffer[length] = '\0';
    return buffer;
}

bool tChunkFile::HasError() const { return error || (file && file->HasError()); }
