/*
 * Deforms the skinned prim groups of a skin by weighted vertex offsets. SetTarget copies the rest
 * positions, then PreprocessAnimations and AddExpressionGroup flatten the expressions' offsets
 * into one array sorted by vertex and cut it into runs, one per vertex. Update turns the weights
 * into per-expression scales, copies rest over the working positions, adds each run to its vertex
 * and hands the result to the prim groups. The offsets point straight into the working positions,
 * so they have to be collected again whenever those buffers are replaced. A null working pointer
 * marks a prim group that is not deformed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "tDebug.h"
#include "tPolySkin.h"
#include "tPrimGroup.h"
#include "tVertexOffsetExpression.h"

namespace {

typedef OrvanicMathLibrary::Vector Vector;
typedef tVertexOffsetExpressionMixer::Offset Offset;

// By vertex address, then expression, then key weight.
bool OffsetBefore(const Offset& a, const Offset& b) {
    // Compared as integers because the vertices of different prim groups lie in separate arrays,
    // where < on the pointers themselves has no specified order.
    const uintptr_t va = reinterpret_cast<uintptr_t>(a.vertex), vb = reinterpret_cast<uintptr_t>(b.vertex);
    if (va != vb) return va < vb;
    if (a.expression != b.expression) return a.expression < b.expression;
    // Ascending key weight within one expression is what lets WalkRun stop at the first key at or
    // above the weight's size.
    return a.keyWeight < b.keyWeight;
}

}  // namespace

tVertexOffsetExpressionMixer::~tVertexOffsetExpressionMixer() {
    FreeBuffers();
    delete[] offsets;
    delete[] runs;
    if (target) target->Release();
}

void tVertexOffsetExpressionMixer::FreeBuffers() {
    // Relies on primGroupCount being 0 while the arrays are missing. The pointers and the count
    // are cleared below, so a second call does nothing.
    for (int i = 0; i < primGroupCount; ++i) {
        delete[] rest[i];
        delete[] working[i];
    }
    delete[] vertexCounts;
    delete[] rest;
    delete[] working;
    vertexCounts = nullptr;
    rest = working = nullptr;
    primGroupCount = 0;
}

bool tVertexOffsetExpressionMixer::SameGeometry(tPolySkin* candidate) const {
    if (!candidate || candidate->GetNumPrimGroups() != primGroupCount) return false;
    for (int i = 0; i < primGroupCount; ++i) {
        tPrimGroupSkinned* primGroup = candidate->GetPrimGroup(i);
        // A missing prim group counts as 0 vertices, the same number BuildBuffers stores for it.
        if ((primGroup ? primGroup->GetVertexCount() : 0) != vertexCounts[i]) return false;
    }
    return true;
}

// Fails only when the outer arrays cannot be had. A single group without memory or positions keeps
// null pointers and the others go on, so true does not mean that every group is deformed.
bool tVertexOffsetExpressionMixer::BuildBuffers(tPolySkin* from) {
    const int groups = from->GetNumPrimGroups();
    vertexCounts = new (std::nothrow) int32_t[groups]();
    rest = new (std::nothrow) Vector*[groups]();
    working = new (std::nothrow) Vector*[groups]();
    if (!vertexCounts || !rest || !working) {
        FreeBuffers();
        delete[] vertexCounts;
        delete[] rest;
        delete[] working;
        vertexCounts = nullptr;
        rest = working = nullptr;
        return false;
    }
    // Set only now, when the arrays exist: the FreeBuffers call above must not walk arrays that
    // may be null.
    primGroupCount = groups;
    for (int i = 0; i < groups; ++i) {
        tPrimGroupSkinned* primGroup = from->GetPrimGroup(i);
        const int count = primGroup ? primGroup->GetVertexCount() : 0;
        vertexCounts[i] = count;
        if (!primGroup || count <= 0 || !primGroup->HasDeformation()) continue;
        rest[i] = new (std::nothrow) Vector[count];
        working[i] = new (std::nothrow) Vector[count];
        const bool ok = rest[i] && working[i] && primGroup->GetVertices(0, static_cast<unsigned>(count), rest[i]);
        if (!ok) {
            // Positions no longer kept (another mixer took them first) or no memory: the group
            // is left as it is.
            tDebug::Message(tDebug::DEBUG_WARNING,
                            "tVertexOffsetExpressionMixer: a prim group's rest positions are not available; it is not deformed");
            delete[] rest[i];
            delete[] working[i];
            rest[i] = working[i] = nullptr;
            continue;
        }
        std::memcpy(working[i], rest[i], static_cast<size_t>(count) * sizeof(Vector));
        // Dropped only after the copy has succeeded; from here on rest is where this mixer takes
        // the undeformed positions from.
        primGroup->ReleaseTempVertices();
    }
    return true;
}

void tVertexOffsetExpressionMixer::SetTarget(tEntity* newTarget) {
    // Taken before the old reference is released, so that setting the same target again cannot
    // destroy it in between.
    if (newTarget) newTarget->AddRef();
    if (target) target->Release();
    target = newTarget;
    skin = dynamic_cast<tPolySkin*>(newTarget);
    if (!skin) FreeBuffers();
    else if (!SameGeometry(skin)) {
        // Frees the positions that the collected offsets still point into; PreprocessAnimations
        // below replaces those offsets before anything reads them. With matching geometry the
        // buffers stay, rest positions included.
        FreeBuffers();
        BuildBuffers(skin);
    }
    PreprocessAnimations();
    upToDate = false;
}

// A null group fails, an empty one passes.
bool tVertexOffsetExpressionMixer::ValidateExpressionGroup(tExpressionGroup* candidate) {
    if (!candidate) return false;
    for (int i = 0; i < candidate->GetNumExpressions(); ++i)
        if (!dynamic_cast<tVertexOffsetExpression*>(candidate->GetExpression(i))) return false;
    return true;
}

bool tVertexOffsetExpressionMixer::ValidateTarget(tEntity* entity) { return dynamic_cast<tPolySkin*>(entity) != nullptr; }

void tVertexOffsetExpressionMixer::PreprocessAnimations() {
    setCount = 0;
    if (group) {
        const int n = group->GetNumExpressions();
        bool used[MAX_SETS] = {false, false, false};
        // Set numbers above 2 count as set 2, here and wherever a set number is read, which keeps
        // the indexes inside the MAX_SETS arrays.
        for (int i = 0; i < n; ++i) used[std::min<uint32_t>(group->GetSet(i), MAX_SETS - 1)] = true;
        // The sets in use, renumbered densely in their order.
        uint32_t renumbered[MAX_SETS] = {0, 0, 0};
        // With sets 0 and 2 in use, 0 stays 0, 2 becomes 1 and setCount ends at 2.
        for (int k = 0; k < MAX_SETS; ++k)
            if (used[k]) renumbered[k] = static_cast<uint32_t>(setCount++);
        for (int i = 0; i < n; ++i) group->SetSet(i, renumbered[std::min<uint32_t>(group->GetSet(i), MAX_SETS - 1)]);
    }
    AddExpressionGroup();
}

void tVertexOffsetExpressionMixer::AddExpressionGroup() {
    // Emptied before the early return, so without a group or skin no offsets remain that point
    // into freed buffers.
    delete[] offsets;
    delete[] runs;
    offsets = nullptr;
    runs = nullptr;
    offsetCount = 0;
    runCount = 0;
    if (!group || !skin) return;
    const int n = group->GetNumExpressions();
    // Two passes over the same nesting: count, then fill.
    long long dropped = 0;
    int64_t total = 0;
    // Both passes must skip the same entries: the first sizes the array and the second writes
    // without a bounds check. A new condition has to apply to both.
    for (int pass = 0; pass < 2; ++pass) {
        int64_t at = 0;
        for (int e = 0; e < n; ++e) {
            tVertexOffsetExpression* expression = dynamic_cast<tVertexOffsetExpression*>(group->GetExpression(e));
            if (!expression) continue;
            for (int k = 0; k < expression->GetNumKeys(); ++k) {
                const float keyWeight = expression->GetKeyWeight(k);
                for (int p = 0; p < primGroupCount; ++p) {
                    tPrimGroupSkinned* primGroup = skin->GetPrimGroup(p);
                    if (!working[p] || !primGroup) continue;
                    for (unsigned l = 0; l < primGroup->GetNumOffsetLists(); ++l) {
                        const tPrimGroupSkinned::OffsetList* list = primGroup->GetOffsetList(l);
                        // Matching is by key number alone. One key can match lists in several prim
                        // groups, and two expressions naming the same key each get entries of
                        // their own.
                        if (!list || list->key != expression->GetKeyNumber(k)) continue;
                        for (uint32_t o = 0; o < list->count; ++o) {
                            const tPrimGroupSkinned::Offset& source = list->offsets[o];
                            // A vertex outside the prim group, or a key weight that orders with
                            // nothing, is never applied.
                            if (source.index >= static_cast<uint32_t>(vertexCounts[p]) || std::isnan(keyWeight)) {
                                if (pass == 0) ++dropped;
                                continue;
                            }
                            if (pass == 1) {
                                Offset& entry = offsets[at];
                                entry.vertex = &working[p][source.index];
                                entry.expression = e;
                                entry.keyWeight = keyWeight;
                                entry.offset = source.offset;
                            }
                            ++at;
                        }
                    }
                }
            }
        }
        if (pass == 0) {
            total = at;
            if (dropped) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "tVertexOffsetExpressionMixer: dropping %lld offsets outside their prim group", dropped);
                tDebug::Message(tDebug::DEBUG_WARNING, text);
            }
            // offsetCount and the run indexes are 32-bit, so a larger total leaves the mixer
            // without offsets.
            if (total == 0 || total > INT32_MAX) return;
            offsets = new (std::nothrow) Offset[total];
            if (!offsets) return;
        }
    }
    offsetCount = static_cast<int32_t>(total);
    std::sort(offsets, offsets + offsetCount, OffsetBefore);
    int32_t vertices = 0;
    // Adds 1 at each change of vertex: entries at vertices A, A, B give 2 runs.
    for (int32_t i = 0; i < offsetCount; ++i) vertices += i == 0 || offsets[i].vertex != offsets[i - 1].vertex;
    runs = new (std::nothrow) Run[vertices];
    if (!runs) {
        // Offsets are of no use without runs, so both go and Update finds runCount 0.
        delete[] offsets;
        offsets = nullptr;
        offsetCount = 0;
        return;
    }
    unsigned setsSeen = 0;
    for (int32_t i = 0; i < offsetCount; ++i) {
        const unsigned setBit = 1u << std::min<uint32_t>(group->GetSet(offsets[i].expression), MAX_SETS - 1);
        if (i == 0 || offsets[i].vertex != offsets[i - 1].vertex) {
            // A run starts as SEPARATE and is only ever moved to a slower kind. Expressions 0 and
            // 1 in sets 0 and 1 leave it SEPARATE; both in set 0 make it SIMPLE; two keys of
            // expression 0 make it KEYED.
            runs[runCount++] = {i, 0, SEPARATE};
            setsSeen = 0;
        } else if (offsets[i].expression == offsets[i - 1].expression) {
            // Comparing neighbours is enough, as the sort puts the entries of one expression at a
            // vertex side by side.
            runs[runCount - 1].kind = KEYED;
        } else if ((setsSeen & setBit) && runs[runCount - 1].kind == SEPARATE) {
            // Only a SEPARATE run changes here, so a KEYED run is not turned back into SIMPLE by a
            // later entry that shares a set.
            runs[runCount - 1].kind = SIMPLE;
        }
        setsSeen |= setBit;
        ++runs[runCount - 1].count;
    }
}

void tVertexOffsetExpressionMixer::ResetTarget() {
    if (!skin) return;
    for (int i = 0; i < primGroupCount; ++i) {
        if (!working[i]) continue;
        if (tPrimGroupSkinned* primGroup = skin->GetPrimGroup(i))
            primGroup->SetVertices(0, static_cast<unsigned>(vertexCounts[i]), rest[i]);
        // The working copy follows, so GetWorkingPositions keeps agreeing with what the prim group
        // was given.
        std::memcpy(working[i], rest[i], static_cast<size_t>(vertexCounts[i]) * sizeof(Vector));
    }
}

void tVertexOffsetExpressionMixer::Update() {
    if (upToDate) return;
    // Per active expression: its weight, the weight's size, its set, the key weight K it moves
    // towards, and the scale of an offset at K when it lies at or above the weight's size.
    float w[MAX_ACTIVE], a[MAX_ACTIVE], K[MAX_ACTIVE], P[MAX_ACTIVE], partScale[MAX_ACTIVE];
    int set[MAX_ACTIVE];
    uint32_t active = 0;
    // active has one bit per expression, hence the limit of 32.
    const int n = std::min(GetNumExpressions(), MAX_ACTIVE);
    for (int e = 0; e < n; ++e) {
        if (weights[e] == 0.0f) continue;
        tVertexOffsetExpression* expression = dynamic_cast<tVertexOffsetExpression*>(group->GetExpression(e));
        if (!expression || expression->GetNumKeys() <= 0) continue;
        active |= 1u << e;
        w[e] = weights[e];
        a[e] = std::fabs(w[e]);
        set[e] = static_cast<int>(std::min<uint32_t>(group->GetSet(e), MAX_SETS - 1));
        const int keys = expression->GetNumKeys();
        // The last key is the default, for a weight whose size exceeds every key weight; otherwise
        // the first key at or above the size is taken.
        K[e] = expression->GetKeyWeight(keys - 1);
        for (int k = 0; k < keys; ++k) {
            if (expression->GetKeyWeight(k) >= a[e]) {
                K[e] = expression->GetKeyWeight(k);
                break;
            }
        }
        // 0 stands for the rest shape when no key lies below the size.
        P[e] = 0.0f;
        for (int k = keys - 1; k >= 0; --k) {
            if (expression->GetKeyWeight(k) < a[e]) {
                P[e] = expression->GetKeyWeight(k);
                break;
            }
        }
        // With key weights 0.5 and 1 and a weight of 0.7, K is 1 and P is 0.5, so the scale is 0.2
        // / 0.5 x 0.7 = 0.28. It is read only where K is at least the weight's size.
        partScale[e] = (a[e] - P[e]) / (K[e] - P[e]) * w[e];
    }
    if (!active) {
        // The prim groups and the working positions back to rest.
        ResetTarget();
        upToDate = true;
        return;
    }
    // The working positions start from rest; the prim groups are written once, at the end.
    for (int i = 0; i < primGroupCount; ++i)
        if (working[i]) std::memcpy(working[i], rest[i], static_cast<size_t>(vertexCounts[i]) * sizeof(Vector));

    // For a vertex's one key of an expression: it adds only when it is the key moved towards, in
    // full when below the weight's size, else scaled from the key below. Inactive expressions add
    // nothing (size and scale 0).
    // Alone in its set at a vertex, such a key moves the vertex by its offset x scale / size.
    float simpleA[MAX_ACTIVE], simpleScale[MAX_ACTIVE], alone[MAX_ACTIVE];
    // Runs over all 32 places, not just n, because the SEPARATE and SIMPLE loops look up any
    // expression below 32 without testing the active mask.
    for (int e = 0; e < MAX_ACTIVE; ++e) {
        const bool on = e < n && (active & (1u << e));
        simpleA[e] = on ? a[e] : 0.0f;
        simpleScale[e] = on ? (K[e] < a[e] ? w[e] : partScale[e]) : 0.0f;
        // The size is not 0 here, since weights of 0 were left out above. A weight of 0.25 towards
        // a key at 0.5 gives 0.125 / 0.25 = 0.5, half the offset; a weight of -0.25 gives -0.5,
        // and 1.5 over a last key of 1 gives 1.
        alone[e] = on ? simpleScale[e] / simpleA[e] : 0.0f;
        if (!on) {
            set[e] = 0;
            K[e] = 0.0f;
        }
    }
    float sumA[MAX_SETS] = {0.0f, 0.0f, 0.0f};
    Vector sumV[MAX_SETS];
    for (int32_t r = 0; r < runCount; ++r) {
        const Run& run = runs[r];
        const Offset* const first = offsets + run.first;
        const Offset* const end = first + run.count;
        Vector* const vertex = first->vertex;
        // An average over one expression is its own scale over its own size, which alone already
        // holds, so no sums are needed.
        if (run.kind == SEPARATE) {
            for (const Offset* it = first; it < end; ++it) {
                const int e = it->expression;
                // The unsigned comparison turns away negative positions and those from 32 up in
                // one test.
                if (static_cast<unsigned>(e) >= static_cast<unsigned>(MAX_ACTIVE)) continue;
                // Exact equality is meant: both sides are copies of the same stored key weight,
                // not computed values.
                const float scale = it->keyWeight == K[e] ? alone[e] : 0.0f;
                vertex->x += it->offset.x * scale;
                vertex->y += it->offset.y * scale;
                vertex->z += it->offset.z * scale;
            }
            continue;
        }
        if (run.kind == SIMPLE) {
            for (const Offset* it = first; it < end; ++it) {
                const int e = it->expression;
                if (static_cast<unsigned>(e) >= static_cast<unsigned>(MAX_ACTIVE)) continue;
                // With m at 0 the size stays out of the sum as well, so an expression that does
                // not apply at this vertex does not dilute the average of its set.
                const float m = it->keyWeight == K[e] ? 1.0f : 0.0f;
                const float scale = simpleScale[e] * m;
                const int s = set[e];
                sumA[s] += simpleA[e] * m;
                sumV[s].x += it->offset.x * scale;
                sumV[s].y += it->offset.y * scale;
                sumV[s].z += it->offset.z * scale;
            }
        } else {
            WalkRun(first, end, active, w, a, K, partScale, set, sumA, sumV);
        }
        for (int s = 0; s < MAX_SETS; ++s) {
            // A set that nothing was added to has a sum of 0 and is passed over, which also avoids
            // dividing by 0. Weights 1 and 0.5 in one set, each with a single key at 1, give
            // scales 1 and 0.25 over a sum of 1.5.
            if (s < setCount && sumA[s] > 0.0f) {
                const float inverse = 1.0f / sumA[s];
                vertex->x += sumV[s].x * inverse;
                vertex->y += sumV[s].y * inverse;
                vertex->z += sumV[s].z * inverse;
            }
            // Cleared for the next run, which adds into the same sums.
            sumA[s] = 0.0f;
            sumV[s] = Vector(0.0f, 0.0f, 0.0f);
        }
    }
    for (int i = 0; i < primGroupCount; ++i) {
        if (!working[i]) continue;
        if (tPrimGroupSkinned* primGroup = skin->GetPrimGroup(i))
            primGroup->SetVertices(0, static_cast<unsigned>(vertexCounts[i]), working[i]);
    }
    upToDate = true;
}

void tVertexOffsetExpressionMixer::WalkRun(const Offset* first, const Offset* end, uint32_t active, const float* w,
                                           const float* a, const float* K, const float* partScale, const int* set,
                                           float* sumA, Vector* sumV) {
    // One expression run at a time: the entries of one expression at this vertex, in ascending
    // key weight.
    for (const Offset* it = first; it < end;) {
        const int e = it->expression;
        const Offset* runEnd = it + 1;
        while (runEnd < end && runEnd->expression == e) ++runEnd;
        // The mask test has to come first: w, a and partScale are not filled in for inactive
        // expressions.
        if (e >= 0 && e < MAX_ACTIVE && (active & (1u << e))) {
            const float we = w[e], ae = a[e], Ke = K[e];
            float& A = sumA[set[e]];
            Vector& V = sumV[set[e]];
            // The highest key below the weight's size that this vertex has an offset for.
            const Offset* last = nullptr;
            bool stopped = false;
            for (const Offset* entry = it; entry < runEnd; ++entry) {
                const float kappa = entry->keyWeight;
                if (kappa < ae) {
                    last = entry;
                    continue;
                }
                if (!last) {
                    // No lower key moves this vertex, so it goes from rest: partScale grows from 0
                    // at the key weight below to the full weight at K.
                    if (kappa == Ke) {
                        A += ae;
                        V.x += entry->offset.x * partScale[e];
                        V.y += entry->offset.y * partScale[e];
                        V.z += entry->offset.z * partScale[e];
                    }
                } else {
                    A += ae;
                    // The share of the upper key: size 0.7 between key weights 0.5 and 1 gives f =
                    // 0.4, so 60% of the lower offset and 40% of the upper, times the weight.
                    const float f = (ae - last->keyWeight) / (kappa - last->keyWeight);
                    if (kappa == Ke) {
                        V.x += (last->offset.x * (1.0f - f) + entry->offset.x * f) * we;
                        V.y += (last->offset.y * (1.0f - f) + entry->offset.y * f) * we;
                        V.z += (last->offset.z * (1.0f - f) + entry->offset.z * f) * we;
                    } else {
                        V.x += last->offset.x * (f * we);
                        V.y += last->offset.y * (f * we);
                        V.z += last->offset.z * (f * we);
                    }
                }
                stopped = true;
                // Keys further up have no part in the result.
                break;
            }
            if (!stopped && last && last->keyWeight == Ke) {
                // Above the last key weight: the last shape in full.
                A += ae;
                V.x += last->offset.x * we;
                V.y += last->offset.y * we;
                V.z += last->offset.z * we;
            }
        }
        it = runEnd;
    }
}
