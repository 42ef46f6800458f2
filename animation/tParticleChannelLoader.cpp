/*
 * Reads particle sub-chunks only after comparing the sizes they claim with the bytes the chunk
 * holds. LoadFloat steps into the nested chunk, checks the key count, then fills the channel's two
 * arrays straight from the file. Refusals go through Warn and come back as null or false.
 */
#include "tParticleChannelLoader.h"

#include <cstdio>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

namespace {

void Warn(uint32_t id, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "chunk 0x%X: %s", id, what);
    tDebug::Message(tDebug::DEBUG_WARNING, text);
}

// The own-data bytes of the current chunk.
uint32_t OwnBytes(tChunkFile* file) {
    const uint32_t length = file->GetCurrentDataLength();
    // Clamped so that a length shorter than the header gives 0 instead of wrapping.
    return length > tChunkFile::HEADER_SIZE ? length - tChunkFile::HEADER_SIZE : 0;
}

}  // namespace

// The end is worked out from the present file position, so this must be constructed before any
// field is read.
tParticleChunkData::tParticleChunkData(tChunkFile* chunkFile)
    : file(chunkFile), id(chunkFile->GetCurrentID()), end(int64_t{chunkFile->GetFile()->GetPosition()} + OwnBytes(chunkFile)) {}

bool tParticleChunkData::Check(const char* what) const {
    if (file->GetFile()->GetPosition() <= end) return true;
    char text[128];
    std::snprintf(text, sizeof text, "%s: its fields run past its own data", what);
    Warn(id, text);
    return false;
}

tParticleFloatChannel* tParticleChannelLoader::LoadFloat(tChunkFile* file, bool temporary) {
    if (!file) return nullptr;
    // Kept now because the warnings name this sub-chunk, not the nested one begun below.
    const uint32_t outer = file->GetCurrentID();
    if (!file->ChunksRemaining()) {
        Warn(outer, "float channel without its nested chunk; not loaded");
        return nullptr;
    }
    file->BeginChunk();
    tParticleFloatChannel* channel = nullptr;
    const uint32_t own = OwnBytes(file);
    // Each key takes 8 bytes after the 4 of the count, so 28 bytes hold at most 3 keys. The test
    // below divides the bytes, since multiplying n by 8 could wrap in 32 bits.
    const uint32_t n = own >= 4 ? file->GetFile()->GetDWord() : 0;
    char text[128];
    if (own < 4 || n == 0) {
        Warn(outer, "float channel without keys; not loaded");
    } else if (n > (own - 4) / 8) {
        std::snprintf(text, sizeof text, "float channel of %u keys does not fit in its %u bytes; not loaded", n, own);
        Warn(outer, text);
    } else {
        channel = new (std::nothrow) tParticleFloatChannel(static_cast<int>(n), temporary);
        if (channel && channel->GetNumFrames() == static_cast<int>(n)) {
            tFile* data = file->GetFile();
            data->GetData(channel->frames, n, tFile::DWORD);
            data->GetData(channel->values, n, tFile::DWORD);
        } else {
            Warn(outer, "no memory for the float channel's keys; not loaded");
            delete channel;
            channel = nullptr;
        }
    }
    // Reached by refused channels too, so the nested chunk begun above is ended on every path.
    file->EndChunk();
    return channel;
}

bool m3dReadParticleMatrix(tChunkFile* file, OrvanicMathLibrary::Matrix* matrix) {
    if (OwnBytes(file) < 16 * 4) {
        Warn(file->GetCurrentID(), "matrix of fewer than 16 floats; not used");
        return false;
    }
    for (float& element : matrix->m) element = file->GetFloat();
    return true;
}
