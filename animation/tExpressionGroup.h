// Expression groups: the named, weighted expressions that can act on one kind of target (each an
// animation: a pose animation whose frames are the stages of one expression, or a vertex-offset
// expression), each with a set number, and presets, named combinations of states and weights.
// Mixers (tExpressionMixer.h) bind a group to one target.
//
// Loaded from scene-file chunk 0x4A01, whose sub-chunks are presets 0x4A00 and one chunk per
// expression, read by whichever chunk handler of the scene-file handler takes its id; the
// expressions belong to the group alone and never reach the store.
#pragma once
#include <cstdint>

#include "tAnimation.h"
#include "tFileHandler.h"

class tChunkFile;

namespace m3d {
// A warning of the expression loaders: the format holds %s for the object's name, then up to two
// %llu.
void ExpressionWarning(const char* format, const char* name, unsigned long long a, unsigned long long b = 0);
}  // namespace m3d

class tExpressionPreset {
public:
    tExpressionPreset() = default;
    // Frees the three arrays.
    virtual ~tExpressionPreset();
    tExpressionPreset(const tExpressionPreset&) = delete;
    tExpressionPreset& operator=(const tExpressionPreset&) = delete;

    // Room for count entries: UIDs 0, states 0.0, weights 1.0. False (no entries) when memory
    // runs out or the count is negative.
    bool SetNumEntries(int count);

    uint64_t uid = 0;
    int32_t entryCount = 0;
    uint64_t* expressionUIDs = nullptr;
    float* states = nullptr;
    float* weights = nullptr;
};

class tExpressionGroup : public tEntity {
public:
    // The set numbers a group may hold; larger ones are clamped at load.
    static constexpr uint32_t MAX_SET = 2;

    tExpressionGroup() = default;
    // Releases every expression, frees the sets and deletes every preset.
    ~tExpressionGroup() override;

    // Room for the expressions (null slots, set 0) and the presets (null). Once only; false
    // (nothing kept) when memory runs out or a count is negative.
    bool Allocate(int expressions, int presetCount);

    // The first filled slot whose expression has that UID: its position goes to *index; -1 and
    // null when none has. Empty slots are passed over.
    tAnimation* FindExpression(uint64_t uid, int* index) const;

    int GetNumExpressions() const { return expressionCount; }
    // Slot i (null when empty); i must lie below the expression count.
    tAnimation* GetExpression(int i) const { return expressions[i]; }
    // Adds a reference to the animation and releases the slot's old one.
    void SetExpression(int i, tAnimation* animation);
    // The address of slot i, for loaders that fill it.
    tAnimation** GetExpressionSlot(int i) { return &expressions[i]; }
    uint32_t GetSet(int i) const { return sets[i]; }
    void SetSet(int i, uint32_t set) { sets[i] = set; }

    int GetNumPresets() const { return presetCount; }
    tExpressionPreset* GetPreset(int i) const { return presets[i]; }
    // Takes ownership (deleting a preset already in the slot).
    void SetPreset(int i, tExpressionPreset* preset);

    uint64_t GetTargetUID() const { return targetUID; }
    void SetTargetUID(uint64_t uid) { targetUID = uid; }

private:
    int32_t expressionCount = 0;
    tAnimation** expressions = nullptr;  // one reference each
    uint32_t* sets = nullptr;
    int32_t presetCount = 0;
    tExpressionPreset** presets = nullptr;  // owned
    uint64_t targetUID = 0;
};

// Preset sub-chunk 0x4A00: name, version (not used), entry count, the expressions' names, their
// states, their weights. Made on the stack by the group loader.
class tExpressionPresetLoader {
public:
    static constexpr unsigned int PRESET_ID = 0x4A00;

    virtual ~tExpressionPresetLoader() = default;
    // A new preset from the current chunk, or null when the chunk is not a preset, its entry
    // count does not fit its bytes, or memory runs out.
    virtual tExpressionPreset* Load(tChunkFile* file);
};

// Group chunk 0x4A01: name, version (not used), target name, expression count, preset count, one
// set number per expression, then the sub-chunks in file order. A preset that cannot be read,
// or an expression chunk whose handler fails, refuses the group (the handler's status is
// passed on). Ids no chunk handler takes are skipped. Presets and expressions beyond the counts
// are dropped with a warning, set numbers above 2 become 2 with a warning, and counts whose set
// numbers do not fit the chunk refuse it.
class tExpressionGroupLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int GROUP_ID = 0x4A01;

    // Fills one slot of a group from one expression sub-chunk: finds go to the outer store, and
    // the animation stored goes into the slot (anything else stored is dropped).
    class tExpressionStore : public tEntityStore {
    public:
        // Holds a reference to the outer store.
        tExpressionStore(tAnimation** slot, tEntityStore* outer);
        // Releases the outer store.
        ~tExpressionStore() override;

        tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override;
        // The entity as an animation (null when it is not one) replaces the slot's content,
        // with a reference.
        void Store(tEntity* entity) override;

    private:
        tAnimation** slot;
        tEntityStore* outer;
    };

    tExpressionGroupLoader() : tSimpleChunkHandler(GROUP_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
