// Vertex-offset expressions: blend shapes with in-between shapes on a skinned mesh. The skinned
// prim groups of a skin carry vertex-offset lists, each with a key number; an expression names
// key numbers and, for each, the weight at which that key's offsets apply in full. The mixer
// collects every offset its group refers to once, at SetTarget, sorted by vertex, and each
// Update rebuilds the positions from the rest positions and the weighted offsets.
//
// Vertex-offset animations (plain per-vertex offset lists) are loaded and stored; nothing plays
// them.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tAnimation.h"
#include "tExpressionMixer.h"
#include "tFileHandler.h"

class tPolySkin;

struct tVertexOffset {
    uint32_t index;
    OrvanicMathLibrary::Vector offset;
};

class tVertexOffsetAnimation : public tAnimation {
public:
    tVertexOffsetAnimation() = default;
    ~tVertexOffsetAnimation() override { delete[] offsets; }

    // Room for count offsets (index 0, offset 0); false (none) when memory runs out.
    bool SetNumOffsets(int count);
    int GetNumOffsets() const { return offsetCount; }
    tVertexOffset& GetOffset(int i) { return offsets[i]; }

private:
    int32_t offsetCount = 0;
    tVertexOffset* offsets = nullptr;
};

class tVertexOffsetExpression : public tAnimation {
public:
    tVertexOffsetExpression() = default;
    ~tVertexOffsetExpression() override;

    // Room for count keys (number 0, weight 0); false (none) when memory runs out.
    bool SetNumKeys(int count);
    int GetNumKeys() const { return static_cast<int>(keyCount); }
    uint32_t GetKeyNumber(int i) const { return keyNumbers[i]; }
    float GetKeyWeight(int i) const { return keyWeights[i]; }
    void SetKey(int i, uint32_t number, float weight) {
        keyNumbers[i] = number;
        keyWeights[i] = weight;
    }

private:
    uint32_t* keyNumbers = nullptr;
    float* keyWeights = nullptr;
    uint32_t keyCount = 0;
};

// Moves the vertices of a skin's skinned prim groups. For one active expression a vertex moves
// by its offset scaled by the weight over the first key weight, between in-between shapes
// linearly, and stays at the last shape above the last key weight; a negative weight moves it
// the opposite way. Expressions of one set are averaged by their absolute weights, the sets
// added. Only the weights are read, and only of the first 32 expressions.
class tVertexOffsetExpressionMixer : public tExpressionMixer {
public:
    typedef OrvanicMathLibrary::Vector Vector;
    static constexpr int MAX_SETS = 3;
    static constexpr int MAX_ACTIVE = 32;

    struct Offset {
        Vector* vertex = nullptr;  // into the working positions
        int32_t expression = -1;   // the expression's position in the group
        float keyWeight = -1.0f;
        Vector offset;
    };

    tVertexOffsetExpressionMixer() = default;
    // Frees the position copies and the offsets, releases the target.
    ~tVertexOffsetExpressionMixer() override;

    // Holds the target; a skin whose geometry differs from the buffers' (prim-group count or any
    // vertex count) gets buffers of its own: for every prim group with offset lists the rest
    // positions, taken from the group before it drops its position copy, and a working copy.
    // Then the group's set numbers are renumbered and the offsets collected; not up to date. A
    // target that is not a skin leaves the mixer without prim groups: it writes nothing.
    void SetTarget(tEntity* target) override;
    tEntity* GetTarget() const override { return target; }
    // True when every expression is a vertex-offset expression.
    bool ValidateExpressionGroup(tExpressionGroup* group) override;
    // True for a skin.
    bool ValidateTarget(tEntity* target) override;
    // When up to date nothing; else the rest positions plus the weighted offsets, each deformed
    // prim group written with one SetVertices.
    void Update() override;
    // Every deformed prim group gets its rest positions back, and so do the working positions.
    virtual void ResetTarget();

    // The group's set numbers in use renumbered densely, in order, from 0 (written back into the
    // group), then AddExpressionGroup.
    void PreprocessAnimations();
    // Collects the offsets of every key of every expression whose list lies in the skin, drops
    // those whose vertex lies outside its prim group (with a warning), and sorts them by vertex,
    // expression and key weight.
    void AddExpressionGroup();

    int GetNumOffsets() const { return offsetCount; }
    const Offset& GetOffset(int i) const { return offsets[i]; }
    int GetNumSets() const { return setCount; }
    int GetNumPrimGroups() const { return primGroupCount; }
    // The rest positions of prim group i, null for a group without offset lists.
    const Vector* GetRestPositions(int i) const { return rest[i]; }
    // The positions the last Update wrote to prim group i (null as for the rest positions).
    const Vector* GetWorkingPositions(int i) const { return working[i]; }

private:
    void FreeBuffers();
    // Buffers for the skin's prim groups; false (none kept) when memory runs out.
    bool BuildBuffers(tPolySkin* skin);
    bool SameGeometry(tPolySkin* skin) const;
    // The sums of one vertex whose offsets include several keys of one expression.
    static void WalkRun(const Offset* first, const Offset* end, uint32_t active, const float* w, const float* a,
                        const float* K, const float* partScale, const int* set, float* sumA, Vector* sumV);

    int32_t primGroupCount = 0;
    int32_t* vertexCounts = nullptr;
    Vector** rest = nullptr;
    Vector** working = nullptr;
    tEntity* target = nullptr;  // one reference
    tPolySkin* skin = nullptr;  // the target as a skin, or null
    Offset* offsets = nullptr;
    int32_t setCount = 0;
    int32_t offsetCount = 0;
    // The offsets of each vertex, found once with the sort. Update takes the common kinds fast:
    // SEPARATE when each offset belongs to an expression of a set of its own (no averaging),
    // SIMPLE when no two belong to one expression (one key each), else KEYED.
    enum RunKind : uint8_t { KEYED, SIMPLE, SEPARATE };
    struct Run {
        int32_t first;
        int32_t count;
        RunKind kind;
    };
    Run* runs = nullptr;
    int32_t runCount = 0;
};

// Chunk 0x4A82: name, key count, key weights, key numbers (no version word).
class tVertexOffsetExpressionLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int EXPRESSION_ID = 0x4A82;
    tVertexOffsetExpressionLoader() : tSimpleChunkHandler(EXPRESSION_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

// Chunk 0x4A81: name, version (not used), offset count, then sub-chunks 0x4A80 (vertex index and
// x, y, z) into the offsets in file order; others are skipped, those beyond the count dropped.
class tVertexOffsetAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int ANIMATION_ID = 0x4A81;
    static constexpr unsigned int OFFSET_ID = 0x4A80;
    tVertexOffsetAnimationLoader() : tSimpleChunkHandler(ANIMATION_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
