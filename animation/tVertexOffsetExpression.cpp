/*
 * Stores vertex-offset animations and expressions and reads both from chunks. Each loader reads a
 * name and a count, holds the count against the bytes left in the chunk, makes the object with one
 * sizing call and then fills it in file order. An object that cannot get its arrays is released
 * and null is returned.
 */
#include "tVertexOffsetExpression.h"

#include <cstdio>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

bool tVertexOffsetAnimation::SetNumOffsets(int count) {
    // Sizing works once: a second call fails, even after a count of 0, since an array of no
    // elements still has a non-null address.
    if (count < 0 || offsets) return false;
    offsets = new (std::nothrow) tVertexOffset[count]();
    if (!offsets) return false;
    offsetCount = count;
    return true;
}

tVertexOffsetExpression::~tVertexOffsetExpression() {
    delete[] keyNumbers;
    delete[] keyWeights;
}

bool tVertexOffsetExpression::SetNumKeys(int count) {
    if (count < 0 || keyNumbers) return false;
    keyNumbers = new (std::nothrow) uint32_t[count]();
    keyWeights = new (std::nothrow) float[count]();
    // Both arrays or neither: a retry is possible after a failure, and keyCount is set only once
    // both exist.
    if (!keyNumbers || !keyWeights) {
        delete[] keyNumbers;
        delete[] keyWeights;
        keyNumbers = nullptr;
        keyWeights = nullptr;
        return false;
    }
    keyCount = static_cast<uint32_t>(count);
    return true;
}

tEntity* tVertexOffsetExpressionLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const uint32_t keys = file->GetDWord();
    // A key takes 8 bytes, 4 of weight and 4 of number, so 80 bytes hold 10 keys. Dividing the
    // room avoids a product that could wrap in 32 bits.
    if (keys > chunks->GetCurrentDataRemaining() / 8) {
        m3d::ExpressionWarning("tVertexOffsetExpressionLoader - %s: %llu keys do not fit its %llu bytes", name, keys,
             chunks->GetCurrentDataRemaining());
        return nullptr;
    }
    tVertexOffsetExpression* expression = new (std::nothrow) tVertexOffsetExpression();
    if (!expression) return nullptr;
    if (!expression->SetNumKeys(static_cast<int>(keys))) {
        expression->Release();
        return nullptr;
    }
    expression->SetName(name);
    // All weights come before all numbers, so the first loop stores number 0 and the second writes
    // each weight back beside its number.
    for (uint32_t i = 0; i < keys; ++i) expression->SetKey(static_cast<int>(i), 0, chunks->GetFloat());
    for (uint32_t i = 0; i < keys; ++i)
        expression->SetKey(static_cast<int>(i), file->GetDWord(), expression->GetKeyWeight(static_cast<int>(i)));
    return expression;
}

tEntity* tVertexOffsetAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const uint32_t stated = file->GetDWord();
    // Each offset is a chunk of a header and 16 bytes.
    const uint32_t room = chunks->GetCurrentChunkRemaining() / (tChunkFile::HEADER_SIZE + 16);
    // A count too large is cut here, not refused as for expressions.
    const uint32_t count = stated < room ? stated : room;
    if (count < stated)
        m3d::ExpressionWarning("tVertexOffsetAnimationLoader - %s: %llu offsets stated, room for %llu", name, stated, count);
    tVertexOffsetAnimation* animation = new (std::nothrow) tVertexOffsetAnimation();
    if (!animation) return nullptr;
    if (!animation->SetNumOffsets(static_cast<int>(count))) {
        animation->Release();
        return nullptr;
    }
    animation->SetName(name);
    int next = 0;
    bool dropped = false;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == OFFSET_ID) {
            if (next < animation->GetNumOffsets()) {
                tVertexOffset& offset = animation->GetOffset(next++);
                offset.index = file->GetDWord();
                offset.offset.x = chunks->GetFloat();
                offset.offset.y = chunks->GetFloat();
                offset.offset.z = chunks->GetFloat();
            } else if (!dropped) {
                dropped = true;
                m3d::ExpressionWarning("tVertexOffsetAnimationLoader - %s: dropping offsets beyond the %llu it holds", name,
                     static_cast<unsigned long long>(animation->GetNumOffsets()), 0);
            }
        }
        // Ends skipped and dropped sub-chunks too, so the next BeginChunk starts at a header.
        chunks->EndChunk();
    }
    return animation;
}
