/*
 * Stores optional rotation and translation channels per joint and answers value queries for a
 * frame, either directly or mirrored. The concrete class keeps two arrays of owned channel
 * pointers, where a missing array and a null entry both mean that there is no channel. The
 * mirrored class has no channels of its own: it picks a mirror joint from the skeleton, queries
 * the source there and converts the result. Its Euler, angle, quaternion and matrix getters share
 * MirroredEuler. The joint count must be set before the arrays are made, and the arrays before
 * channels are put in.
 */
#include "tPoseAnimation.h"

#include <new>

#include "tRotationChannel.h"
#include "tSkeleton.h"
#include "tVectorChannel.h"

// ---- tPoseAnimationConcrete ----

tPoseAnimationConcrete::~tPoseAnimationConcrete() {
    DeleteRotationChannels();
    DeleteTranslationChannels();
}

// The loop runs to numJoints, which must therefore still be the count the array was made with.
// Clearing the pointer afterwards makes a second call do nothing and HasRotationChannel answer
// false.
void tPoseAnimationConcrete::DeleteRotationChannels() {
    if (!rotationChannels) return;
    for (int j = 0; j < numJoints; ++j) delete rotationChannels[j];
    delete[] rotationChannels;
    rotationChannels = nullptr;
}

void tPoseAnimationConcrete::DeleteTranslationChannels() {
    if (!translationChannels) return;
    for (int j = 0; j < numJoints; ++j) delete translationChannels[j];
    delete[] translationChannels;
    translationChannels = nullptr;
}

bool tPoseAnimationConcrete::NewRotationChannels() {
    DeleteRotationChannels();
    if (numJoints < 1) return false;
    // The trailing parentheses set every entry to null; HasRotationChannel, SetRotationChannel and
    // the delete loop all read entries that may never have been filled.
    rotationChannels = new (std::nothrow) tRotationChannel*[static_cast<unsigned>(numJoints)]();
    return rotationChannels != nullptr;
}

bool tPoseAnimationConcrete::NewTranslationChannels() {
    DeleteTranslationChannels();
    if (numJoints < 1) return false;
    translationChannels = new (std::nothrow) tVectorChannel*[static_cast<unsigned>(numJoints)]();
    return translationChannels != nullptr;
}

// Neither the array nor the index is checked here, so NewRotationChannels must have succeeded
// first. Deleting an empty entry does nothing.
void tPoseAnimationConcrete::SetRotationChannel(int joint, tRotationChannel* channel) {
    delete rotationChannels[joint];
    rotationChannels[joint] = channel;
}

void tPoseAnimationConcrete::SetTranslationChannel(int joint, tVectorChannel* channel) {
    delete translationChannels[joint];
    translationChannels[joint] = channel;
}

// The range and the array are tested before the entry is read, so the getters can pass on any
// joint number, even before the arrays exist.
bool tPoseAnimationConcrete::HasRotationChannel(int joint) const {
    return joint >= 0 && joint < numJoints && rotationChannels && rotationChannels[joint];
}

bool tPoseAnimationConcrete::HasTranslationChannel(int joint) const {
    return joint >= 0 && joint < numJoints && translationChannels && translationChannels[joint];
}

void tPoseAnimationConcrete::GetRotationChannelEuler(int joint, float frame, Vector* out) {
    if (HasRotationChannel(joint)) rotationChannels[joint]->GetEuler(frame, out);
}

void tPoseAnimationConcrete::GetRotationChannelQuaternion(int joint, float frame, Quaternion* out) {
    if (HasRotationChannel(joint)) rotationChannels[joint]->GetQuaternion(frame, out);
}

bool tPoseAnimationConcrete::GetRotationChannelAngles(int joint, float frame, Vector* out) {
    return HasRotationChannel(joint) && rotationChannels[joint]->GetQuaternionAngles(frame, out);
}

void tPoseAnimationConcrete::GetRotationChannelMatrix(int joint, float frame, Matrix* out) {
    if (HasRotationChannel(joint)) rotationChannels[joint]->GetMatrix(frame, out);
}

void tPoseAnimationConcrete::GetTranslationChannelValue(int joint, float frame, float* out) {
    if (HasTranslationChannel(joint)) translationChannels[joint]->GetValue(frame, out);
}

// ---- tPoseAnimationMirrored ----

namespace {
// The joint's mirror joint; one outside -1 .. count - 1 counts as the joint itself.
int MirrorOf(const tSkeleton& skeleton, int joint) {
    int m = skeleton.GetJoint(joint).mirrorJoint;
    return m >= -1 && m < skeleton.GetNumJoints() ? m : joint;
}

// The source's joint count may differ from the skeleton's, so the mirrored getters test this
// before they call GetJoint.
bool InSkeleton(const tSkeleton& skeleton, int joint) { return joint >= 0 && joint < skeleton.GetNumJoints(); }
}  // namespace

tPoseAnimationMirrored::tPoseAnimationMirrored(tPoseAnimationConcrete* source, tSkeleton* skeleton)
    : source(source), skeleton(skeleton) {
    source->AddRef();
    skeleton->AddRef();
    // These are copied once, so later changes to the source's values do not show here.
    numFrames = source->GetNumFrames();
    frameRate = source->GetFrameRate();
    cyclic = source->GetCyclic();
}

tPoseAnimationMirrored::~tPoseAnimationMirrored() {
    source->Release();
    skeleton->Release();
}

int tPoseAnimationMirrored::GetNumJoint() const { return source->GetNumJoint(); }

// Asks about the joint itself, not its mirror joint. The quaternion, angle and matrix getters
// start from the same test and then take their values from the mirror joint.
bool tPoseAnimationMirrored::HasRotationChannel(int joint) const { return source->HasRotationChannel(joint); }

bool tPoseAnimationMirrored::HasTranslationChannel(int joint) const { return source->HasTranslationChannel(joint); }

void tPoseAnimationMirrored::MirroredEuler(int joint, float frame, Vector* out) {
    if (!InSkeleton(*skeleton, joint)) return;
    int m = MirrorOf(*skeleton, joint);
    if (m == -1) {
        source->GetRotationChannelEuler(joint, frame, out);
        return;
    }
    if (!source->HasRotationChannel(m)) return;
    // A one-angle channel gives only its angle; the other two count as 0, as in its own matrix.
    Vector v;
    source->GetRotationChannelEuler(m, frame, &v);
    const tSkeleton::Joint& self = skeleton->GetJoint(joint);
    const Vector& restM = skeleton->GetJoint(m).restAngles;
    // The mirror joint's departure from its own rest is scaled and added to this joint's rest.
    // With rest 0.2, factor -1, a mirror angle of 0.5 and a mirror rest of 0.1, x becomes 0.2 -
    // 0.4 = -0.2.
    out->x = self.restAngles.x + self.mirrorFactors[0] * (v.x - restM.x);
    out->y = self.restAngles.y + self.mirrorFactors[1] * (v.y - restM.y);
    out->z = self.restAngles.z + self.mirrorFactors[2] * (v.z - restM.z);
}

void tPoseAnimationMirrored::GetRotationChannelEuler(int joint, float frame, Vector* out) {
    MirroredEuler(joint, frame, out);
}

void tPoseAnimationMirrored::GetRotationChannelQuaternion(int joint, float frame, Quaternion* out) {
    if (!source->HasRotationChannel(joint) || !InSkeleton(*skeleton, joint)) return;
    if (MirrorOf(*skeleton, joint) == -1) {
        source->GetRotationChannelQuaternion(joint, frame, out);
        return;
    }
    // Starting from the rest angles matters because MirroredEuler leaves e alone when the mirror
    // joint has no channel; the joint then stands at rest.
    Vector e = skeleton->GetJoint(joint).restAngles;
    MirroredEuler(joint, frame, &e);
    out->BuildFromAngleYZX(e.x, e.y, e.z);
}

bool tPoseAnimationMirrored::GetRotationChannelAngles(int joint, float frame, Vector* out) {
    if (!source->HasRotationChannel(joint) || !InSkeleton(*skeleton, joint)) return false;
    // An unmirrored joint passes on the source's answer, which can be false; a mirrored one always
    // has angles to give.
    if (MirrorOf(*skeleton, joint) == -1) return source->GetRotationChannelAngles(joint, frame, out);
    *out = skeleton->GetJoint(joint).restAngles;
    MirroredEuler(joint, frame, out);
    return true;
}

void tPoseAnimationMirrored::GetRotationChannelMatrix(int joint, float frame, Matrix* out) {
    if (!source->HasRotationChannel(joint) || !InSkeleton(*skeleton, joint)) return;
    if (MirrorOf(*skeleton, joint) == -1) {
        source->GetRotationChannelMatrix(joint, frame, out);
        return;
    }
    Vector e = skeleton->GetJoint(joint).restAngles;
    MirroredEuler(joint, frame, &e);
    // The same YZX order as in the quaternion getter, so both describe the same rotation.
    out->FillRotateYZX(e.x, e.y, e.z);
}

void tPoseAnimationMirrored::GetTranslationChannelValue(int joint, float frame, float* out) {
    if (!InSkeleton(*skeleton, joint)) return;
    int m = MirrorOf(*skeleton, joint);
    if (m == -1) {
        source->GetTranslationChannelValue(joint, frame, out);
        return;
    }
    if (!source->HasTranslationChannel(m)) return;
    source->GetTranslationChannelValue(m, frame, out);
    // These are the factors of the mirror joint m, whereas the rotations use those of the joint
    // itself. Factors (-1, 1, -1) turn (3, 5, 2) into (3, -5, 2).
    const float* factors = skeleton->GetJoint(m).mirrorFactors;
    for (int axis = 0; axis < 3; ++axis) {
        if (factors[axis] == 1.0f) {
            out[axis] = -out[axis];
            // Only one axis is flipped: factors (1, 1, 1) negate x alone, and without a factor of
            // exactly 1 the value stays as read.
            break;
        }
    }
}
