/*
 * Reads an expression group from its scene-file chunk and owns what was read. The group loader
 * sizes the group's arrays from the counts in the chunk, fills the set numbers, then walks the
 * sub-chunks, sending presets to the preset loader and expressions to the scene handler registered
 * for their id. Such a handler writes through a small store whose target is one slot of the group,
 * so its result lands there and not in the caller's store. Presets refer to expressions by name
 * UID, so a preset may come before the expressions it names. Counts are checked against the bytes
 * left before memory is taken.
 */
#include "tExpressionGroup.h"

#include <cstdio>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tM3DFileHandler.h"

// The 64-bit parameters widen the callers' 32-bit counts to what %llu expects. Both numbers are
// passed even if the format uses one, which is harmless, and text beyond 511 characters is cut
// off.
void m3d::ExpressionWarning(const char* format, const char* name, unsigned long long a, unsigned long long b) {
    char text[512];
    std::snprintf(text, sizeof text, format, name, a, b);
    tDebug::Message(tDebug::DEBUG_WARNING, text);
}

using m3d::ExpressionWarning;

tExpressionPreset::~tExpressionPreset() {
    delete[] expressionUIDs;
    delete[] states;
    delete[] weights;
}

// A non-null UID array marks the preset as sized, so a second call fails. That holds for count 0
// too, since a zero-length new gives a non-null pointer. After a failed allocation all three
// pointers are null again and the call may be repeated.
bool tExpressionPreset::SetNumEntries(int count) {
    if (count < 0 || expressionUIDs) return false;
    expressionUIDs = new (std::nothrow) uint64_t[count];
    states = new (std::nothrow) float[count];
    weights = new (std::nothrow) float[count];
    if (!expressionUIDs || !states || !weights) {
        delete[] expressionUIDs;
        delete[] states;
        delete[] weights;
        expressionUIDs = nullptr;
        states = weights = nullptr;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        expressionUIDs[i] = 0;
        states[i] = 0.0f;
        weights[i] = 1.0f;
    }
    entryCount = count;
    return true;
}

// Expressions are reference counted and may outlive the group; presets belong to it alone and are
// deleted.
tExpressionGroup::~tExpressionGroup() {
    for (int i = 0; i < expressionCount; ++i)
        if (expressions[i]) expressions[i]->Release();
    delete[] expressions;
    delete[] sets;
    for (int i = 0; i < presetCount; ++i) delete presets[i];
    delete[] presets;
}

// The trailing () makes every slot null and every set 0, which the destructor and the setters rely
// on when they test a slot. The counts are stored last, so they stay 0 after a failure and no loop
// runs over missing arrays.
bool tExpressionGroup::Allocate(int count, int presetTotal) {
    if (count < 0 || presetTotal < 0 || expressions || presets) return false;
    expressions = new (std::nothrow) tAnimation*[count]();
    sets = new (std::nothrow) uint32_t[count]();
    presets = new (std::nothrow) tExpressionPreset*[presetTotal]();
    if (!expressions || !sets || !presets) {
        delete[] expressions;
        delete[] sets;
        delete[] presets;
        expressions = nullptr;
        sets = nullptr;
        presets = nullptr;
        return false;
    }
    expressionCount = count;
    presetCount = presetTotal;
    return true;
}

// Linear search in slot order; when two expressions share a UID, the later one is not reachable by
// it.
tAnimation* tExpressionGroup::FindExpression(uint64_t uid, int* index) const {
    for (int i = 0; i < expressionCount; ++i) {
        if (expressions[i] && expressions[i]->GetUID() == uid) {
            *index = i;
            return expressions[i];
        }
    }
    *index = -1;
    return nullptr;
}

// The new reference is taken before the old one is dropped, so setting the animation already in
// the slot cannot destroy it.
void tExpressionGroup::SetExpression(int i, tAnimation* animation) {
    if (animation) animation->AddRef();
    if (expressions[i]) expressions[i]->Release();
    expressions[i] = animation;
}

// Storing the preset already in the slot must not delete it, hence the comparison.
void tExpressionGroup::SetPreset(int i, tExpressionPreset* preset) {
    if (presets[i] != preset) delete presets[i];
    presets[i] = preset;
}

// Expects the chunk to be begun already and leaves ending it to the caller, on failure too.
tExpressionPreset* tExpressionPresetLoader::Load(tChunkFile* chunks) {
    if (!chunks || chunks->GetCurrentID() != PRESET_ID) return nullptr;
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    // Dividing the bytes left avoids the overflow that multiplying the count could cause: 91 bytes
    // allow 10 entries, and an 11th refuses the preset before any allocation.
    const uint32_t count = file->GetDWord();
    // Each entry takes at least a name's length byte, a state and a weight.
    if (count > chunks->GetCurrentDataRemaining() / 9) {
        ExpressionWarning("tExpressionPresetLoader - preset %s: %llu entries do not fit its %llu bytes", name, count,
             chunks->GetCurrentDataRemaining());
        return nullptr;
    }
    tExpressionPreset* preset = new (std::nothrow) tExpressionPreset();
    if (!preset) return nullptr;
    if (!preset->SetNumEntries(static_cast<int>(count))) {
        delete preset;
        return nullptr;
    }
    preset->uid = tEntity::MakeUID(name);
    char expression[tChunkFile::STRING_BUFFER_SIZE];
    // The three lists follow one another in the chunk, so each needs its own pass; index i ties a
    // name to its state and weight. One buffer serves for all names because just the UID is kept.
    for (uint32_t i = 0; i < count; ++i) preset->expressionUIDs[i] = tEntity::MakeUID(chunks->GetString(expression));
    for (uint32_t i = 0; i < count; ++i) preset->states[i] = chunks->GetFloat();
    for (uint32_t i = 0; i < count; ++i) preset->weights[i] = chunks->GetFloat();
    return preset;
}

tExpressionGroupLoader::tExpressionStore::tExpressionStore(tAnimation** expressionSlot, tEntityStore* outerStore)
    : slot(expressionSlot), outer(outerStore) {
    if (outer) outer->AddRef();
}

tExpressionGroupLoader::tExpressionStore::~tExpressionStore() {
    if (outer) outer->Release();
}

tEntity* tExpressionGroupLoader::tExpressionStore::Find(tSafeEntityCasterBase& caster, uint64_t uid) {
    return outer ? outer->Find(caster, uid) : nullptr;
}

// Storing null empties the slot, as the cast of null gives null. The reference is added first in
// case the slot already holds this animation.
void tExpressionGroupLoader::tExpressionStore::Store(tEntity* entity) {
    tAnimation* animation = dynamic_cast<tAnimation*>(entity);
    if (animation) animation->AddRef();
    if (*slot) (*slot)->Release();
    *slot = animation;
    // An object that is not an animation, held by nobody else, goes now.
    if (entity && !animation) {
        entity->AddRef();
        entity->Release();
    }
}

tEntity* tExpressionGroupLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], target[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    chunks->GetString(target);
    const uint32_t expressionCount = file->GetDWord();
    const uint32_t presetCount = file->GetDWord();
    if (expressionCount > chunks->GetCurrentDataRemaining() / 4) {
        ExpressionWarning("tExpressionGroupLoader - group %s: the set numbers of %llu expressions do not fit its %llu bytes", name,
             expressionCount, chunks->GetCurrentDataRemaining());
        return nullptr;
    }
    // Each preset is a chunk of at least a header.
    const uint32_t presetRoom = (chunks->GetCurrentChunkRemaining() - 4 * expressionCount) / tChunkFile::HEADER_SIZE;
    const uint32_t presets = presetCount < presetRoom ? presetCount : presetRoom;
    if (presets < presetCount)
        ExpressionWarning("tExpressionGroupLoader - group %s: %llu presets stated, room for %llu", name, presetCount, presets);

    tExpressionGroup* group = new (std::nothrow) tExpressionGroup();
    if (!group) return nullptr;
    group->SetName(name);
    group->SetTargetUID(tEntity::MakeUID(target));
    if (!group->Allocate(static_cast<int>(expressionCount), static_cast<int>(presets))) {
        group->Release();
        return nullptr;
    }
    for (uint32_t i = 0; i < expressionCount; ++i) {
        uint32_t set = file->GetDWord();
        if (set > tExpressionGroup::MAX_SET) {
            ExpressionWarning("tExpressionGroupLoader - group %s: expression %llu has set %llu, taken as set 2", name, i, set);
            set = tExpressionGroup::MAX_SET;
        }
        group->SetSet(static_cast<int>(i), set);
    }

    // Without a scene-file handler at work no expression chunk finds a handler; those chunks are
    // skipped and their slots stay null.
    tM3DFileHandler* scenes = tM3DFileHandler::GetLoading();
    // Presets and expressions are counted separately, so the two kinds may be mixed in the file.
    // The n-th expression chunk gets the n-th set number.
    int nextExpression = 0;
    int nextPreset = 0;
    bool failed = false;
    while (!failed && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == tExpressionPresetLoader::PRESET_ID) {
            if (nextPreset >= group->GetNumPresets()) {
                ExpressionWarning("tExpressionGroupLoader - group %s: dropping a preset beyond the %llu it holds", name,
                     static_cast<unsigned long long>(group->GetNumPresets()));
            } else {
                tExpressionPresetLoader presetLoader;
                tExpressionPreset* preset = presetLoader.Load(chunks);
                if (preset) group->SetPreset(nextPreset++, preset);
                else failed = true;
            }
        } else if (tChunkHandler* handler = scenes && id ? scenes->GetHandler(id) : nullptr) {
            if (nextExpression >= group->GetNumExpressions()) {
                ExpressionWarning("tExpressionGroupLoader - group %s: dropping an expression beyond the %llu it holds", name,
                     static_cast<unsigned long long>(group->GetNumExpressions()));
            } else {
                tExpressionStore* expressionStore =
                    new (std::nothrow) tExpressionStore(group->GetExpressionSlot(nextExpression), store);
                if (!expressionStore) {
                    failed = true;
                } else {
                    // This reference keeps the store alive while the handler uses it; the matching
                    // Release lets it go.
                    expressionStore->AddRef();
                    const tLoadStatus result = handler->Load(chunks, expressionStore);
                    expressionStore->Release();
                    if (result != LOAD_OK) {
                        status = result;
                        failed = true;
                    }
                    // The slot is used up even if the handler stored nothing, so later expressions
                    // stay in line with their set numbers.
                    ++nextExpression;
                }
            }
        }
        // Reached on failure as well, so each BeginChunk has its EndChunk before the loop stops.
        chunks->EndChunk();
    }
    if (failed) {
        group->Release();  // nobody holds it yet
        return nullptr;
    }
    return group;
}
