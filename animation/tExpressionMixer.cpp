/*
 * Keeps a state and a weight for each expression of a group and blends the expressions into a
 * target's pose. Setters clear the up-to-date flag when a value changes, and the next Update
 * rebuilds the pose from rest, so results do not build up from one Update to the next. Update
 * gathers per-joint sums in two sets, and UpdatePose turns them into local matrices. The group
 * must be set before the states and weights are used, since it determines their size. The loader
 * creates a mixer by type and binds it to a group and target found in the store.
 */
#include "tExpressionMixer.h"

#include <new>

#include "tChunkFile.h"
#include "tContext.h"
#include "tDrawable.h"
#include "tDrawablePose.h"
#include "tFile.h"
#include "tInventory.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tVertexOffsetExpression.h"

tExpressionMixer::~tExpressionMixer() {
    if (group) group->Release();
    delete[] states;
    delete[] weights;
}

// Writes the arrays directly rather than through the setters, so the flag has to be cleared here.
void tExpressionMixer::ResetToNeutral() {
    const int n = GetNumExpressions();
    for (int i = 0; i < n; ++i) {
        states[i] = 0.0f;
        weights[i] = 0.0f;
    }
    upToDate = false;
}

// The new arrays are made before anything old is freed. If that fails, the old group goes too:
// group and arrays all become null, and a count of 0 keeps loops off them. A null group also
// returns false, but leaves valid zero-length arrays. AddRef comes before Release so that the same
// group can be set again.
bool tExpressionMixer::SetExpressionGroup(tExpressionGroup* newGroup) {
    const int n = newGroup ? newGroup->GetNumExpressions() : 0;
    float* newStates = new (std::nothrow) float[n]();
    float* newWeights = new (std::nothrow) float[n]();
    if (!newStates || !newWeights) {
        delete[] newStates;
        delete[] newWeights;
        newGroup = nullptr;
        newStates = newWeights = nullptr;
    }
    if (newGroup) newGroup->AddRef();
    if (group) group->Release();
    delete[] states;
    delete[] weights;
    group = newGroup;
    states = newStates;
    weights = newWeights;
    upToDate = false;
    return group != nullptr;
}

// Without a group, or with an unknown UID, index stays or becomes -1 and nothing is written.
void tExpressionMixer::SetExpressionState(uint64_t uid, float value) {
    int index = -1;
    if (group) group->FindExpression(uid, &index);
    if (index < 0 || states[index] == value) return;
    states[index] = value;
    upToDate = false;
}

void tExpressionMixer::SetExpressionWeight(uint64_t uid, float value) {
    int index = -1;
    if (group) group->FindExpression(uid, &index);
    if (index < 0 || weights[index] == value) return;
    weights[index] = value;
    upToDate = false;
}

tPoseExpressionMixer::~tPoseExpressionMixer() {
    FreeAccumulators();
    if (target) target->Release();
    if (pose) pose->Release();
}

// Resetting each set to null pointers makes a second call harmless, and a joint count of 0 stops
// the loops over the arrays.
void tPoseExpressionMixer::FreeAccumulators() {
    for (Set& set : sets) {
        delete[] set.counts;
        delete[] set.translations;
        delete[] set.rotations;
        delete[] set.weightSums;
        set = Set();
    }
    jointCount = 0;
}

// New references are taken before old ones are released, so setting the same target again keeps it
// and its pose alive.
void tPoseExpressionMixer::SetTarget(tEntity* newTarget) {
    if (newTarget) newTarget->AddRef();
    if (target) target->Release();
    target = newTarget;
    tDrawablePose* drawable = dynamic_cast<tDrawablePose*>(newTarget);
    tPose* newPose = drawable ? drawable->GetPose() : nullptr;
    if (newPose) newPose->AddRef();
    if (pose) pose->Release();
    pose = newPose;

    FreeAccumulators();
    const int joints = pose ? pose->GetNumJoints() : 0;
    bool built = true;
    // The loop goes on after a failed allocation; FreeAccumulators copes with any mix of null and
    // filled arrays. The elements get their start values from ResetAccumulators below.
    for (Set& set : sets) {
        set.counts = new (std::nothrow) int32_t[joints];
        set.translations = new (std::nothrow) Vector[joints];
        set.rotations = new (std::nothrow) Quaternion[joints];
        set.weightSums = new (std::nothrow) float[joints];
        built = built && set.counts && set.translations && set.rotations && set.weightSums;
    }
    if (!built) {
        // Without room to mix in, the mixer leaves the pose alone.
        FreeAccumulators();
        if (pose) pose->Release();
        pose = nullptr;
    } else {
        jointCount = joints;
    }
    ResetAccumulators();
    upToDate = false;
}

// An empty slot fails the cast and so refuses the group, though Update would just skip it. A group
// without expressions passes.
bool tPoseExpressionMixer::ValidateExpressionGroup(tExpressionGroup* candidate) {
    if (!candidate) return false;
    for (int i = 0; i < candidate->GetNumExpressions(); ++i)
        if (!dynamic_cast<tPoseAnimation*>(candidate->GetExpression(i))) return false;
    return true;
}

// Needs a group to be set first, as the drawable to compare with is looked up by the group's
// target UID. Joint counts are compared, not names or hierarchy.
bool tPoseExpressionMixer::ValidateTarget(tEntity* candidate) {
    tDrawablePose* drawable = dynamic_cast<tDrawablePose*>(candidate);
    if (!drawable || !group) return false;
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    tInventory* inventory = context ? context->GetInventory() : nullptr;
    if (!inventory) return false;
    tSafeEntityCaster<tDrawablePose> caster;
    tDrawablePose* authored = tSafeEntityCaster<tDrawablePose>::As(inventory->Find(caster, group->GetTargetUID()));
    if (!authored) return false;
    if (authored == drawable) return true;
    tPose* a = authored->GetPose();
    tPose* b = drawable->GetPose();
    return a && b && a->GetNumJoints() == b->GetNumJoints();
}

void tPoseExpressionMixer::ResetTarget() {
    if (pose) pose->ResetToRestPose();
}

void tPoseExpressionMixer::ResetAccumulators() {
    for (Set& set : sets) {
        for (int j = 0; j < jointCount; ++j) {
            set.counts[j] = 0;
            set.translations[j] = Vector(0.0f, 0.0f, 0.0f);
            set.rotations[j].Identity();
            set.weightSums[j] = 0.0f;
        }
    }
}

void tPoseExpressionMixer::Update() {
    if (upToDate) return;
    // With nothing to write the mixer still counts as up to date, so further calls return at once
    // until a new target, group or value clears the flag.
    if (!pose || !group) {
        upToDate = true;
        return;
    }
    // Both resets must come first: UpdatePose leaves joints without a result untouched, so they
    // show the rest pose restored here.
    ResetTarget();
    ResetAccumulators();
    // Slerps of one expression wait in a block and run four lanes at a time; each joint appears
    // once per expression, so the block never holds one rotation twice.
    constexpr int kBlock = 16;
    Quaternion* pendingRotation[kBlock];
    Quaternion from[kBlock], towards[kBlock];
    float fraction[kBlock];
    int pending = 0;
    // The stored rotations are scattered over the accumulators, so they are copied into a
    // contiguous array, slerped there and copied back.
    auto flush = [&] {
        for (int k = 0; k < pending; ++k) from[k] = *pendingRotation[k];
        OrvanicMathLibrary::SlerpEach(from, towards, fraction, pending);
        for (int k = 0; k < pending; ++k) *pendingRotation[k] = from[k];
        pending = 0;
    };
    const int expressions = group->GetNumExpressions();
    for (int i = 0; i < expressions; ++i) {
        tPoseAnimation* animation = dynamic_cast<tPoseAnimation*>(group->GetExpression(i));
        if (!animation) continue;
        const float s = states[i];
        const float w = weights[i];
        // A pose mixer has two sets: every set number above 0 counts as set 1.
        Set& set = sets[group->GetSet(i) > 0 ? 1 : 0];
        // Joints are matched by index: 60 animated joints on a pose of 52 use the first 52.
        int joints = animation->GetNumJoint();
        if (joints > jointCount) joints = jointCount;
        for (int j = 0; j < joints; ++j) {
            const bool hasT = animation->HasTranslationChannel(j);
            const bool hasR = animation->HasRotationChannel(j);
            if (!hasT && !hasR) continue;
            // The weight is added before the rotation is blended, so the total below includes this
            // expression. A joint with either channel adds its weight once.
            set.weightSums[j] += w;
            if (hasT) {
                float v[3] = {0.0f, 0.0f, 0.0f};
                animation->GetTranslationChannelValue(j, s, v);
                set.translations[j].x += v[0] * w;
                set.translations[j].y += v[1] * w;
                set.translations[j].z += v[2] * w;
            }
            if (hasR) {
                Quaternion q(1.0f, 0.0f, 0.0f, 0.0f);
                animation->GetRotationChannelQuaternion(j, s, &q);
                Quaternion& stored = set.rotations[j];
                if (set.counts[j] <= 0) {
                    // The first contributor enters at full strength, whatever its weight.
                    stored = q;
                } else {
                    // The share is the weight over the sum so far: weights 1 then 3 give 3/4
                    // towards the second rotation, and a further 4 gives 4/8 towards the third. A
                    // sum of 0 is replaced by 1 to avoid dividing by zero.
                    float total = set.weightSums[j];
                    if (total == 0.0f) total = 1.0f;
                    // q and its negation describe the same rotation; taking the one nearer to the
                    // stored rotation keeps the slerp on the shorter arc.
                    q.MakeClosest(stored);
                    pendingRotation[pending] = &stored;
                    towards[pending] = q;
                    fraction[pending] = w / total;
                    if (++pending == kBlock) flush();
                }
            }
            // Counted after both channels, so the test above sees earlier expressions and not this
            // one.
            ++set.counts[j];
        }
        // The next expression reads the stored rotations, so waiting slerps must be finished
        // first. With 40 of them, two full blocks of 16 have already run and this handles the last
        // 8.
        flush();
    }
    UpdatePose();
    upToDate = true;
}

// Divides each set's weighted translation by its weight sum, then adds the sets. With x of 2 at
// weight 1 and 6 at weight 3, the sum 20 over 4 gives 5. The division happens in place, so the
// accumulators must be reset before they are summed again.
void tPoseExpressionMixer::UpdatePose() {
    for (int j = 0; j < jointCount; ++j) {
        Vector v(0.0f, 0.0f, 0.0f);
        Quaternion r(1.0f, 0.0f, 0.0f, 0.0f);
        for (Set& set : sets) {
            if (set.counts[j] == 0) continue;
            float total = set.weightSums[j];
            if (total == 0.0f) total = 1.0f;
            const float scale = 1.0f / total;
            Vector& sum = set.translations[j];
            sum.x *= scale;
            sum.y *= scale;
            sum.z *= scale;
            v.x += sum.x;
            v.y += sum.y;
            v.z += sum.z;
            // Rotation products depend on order: set 0 is multiplied in before set 1.
            r.Mult(set.rotations[j]);
        }
        tPose::Matrix& local = pose->GetJoint(j).local;
        // An exact identity rotation or zero translation is not written, so that part of the joint
        // keeps its rest value.
        if (r.w != 1.0f || r.x != 0.0f || r.y != 0.0f || r.z != 0.0f) r.ConvertToMatrix(&local);
        if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) local.FillTranslate(v);
    }
    pose->SetEvaluated(false);
}

namespace {

// Null when there is no store, or when no object of type T has that name.
template <class T>
T* FindIn(tEntityStore* store, const char* name) {
    tSafeEntityCaster<T> caster;
    return store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
}

}  // namespace

tEntity* tExpressionMixerLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], targetName[tChunkFile::STRING_BUFFER_SIZE],
        groupName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const uint32_t type = file->GetDWord();
    chunks->GetString(targetName);
    chunks->GetString(groupName);
    tExpressionMixer* mixer = nullptr;
    if (type == POSE_MIXER) mixer = new (std::nothrow) tPoseExpressionMixer();
    else if (type == VERTEX_OFFSET_MIXER) mixer = new (std::nothrow) tVertexOffsetExpressionMixer();
    else {
        status = LOAD_ERROR;
        return nullptr;
    }
    if (!mixer) return nullptr;
    mixer->SetName(name);
    tExpressionGroup* group = FindIn<tExpressionGroup>(store, groupName);
    tDrawable* target = FindIn<tDrawable>(store, targetName);
    // The mixer takes its own reference to the group here. Any failure releases the new mixer,
    // whose destructor frees whatever it already holds.
    if (!group || !target || !mixer->SetExpressionGroup(group)) {
        mixer->Release();  // nobody holds it yet
        return nullptr;
    }
    // The target is set after the group, and the mixer is handed over not up to date with all
    // values 0.
    mixer->SetTarget(target);
    return mixer;
}
