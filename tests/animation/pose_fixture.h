// Skeletons built in code for the pose tests: a joint table (name, parent, rest transform, mirror
// data), the symmetric character the mirror tests use, and matrix comparisons.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "math/orvMathVector.h"
#include "tEntity.h"
#include "tSkeleton.h"

namespace pose_test {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Quaternion;
using OrvanicMathLibrary::Vector;

struct JointSpec {
    const char* name;
    int parent;
    Vector translation;
    Vector angles;  // YZX Euler angles of the rest rotation
    int mirror;     // -2: the joint itself (the default without mirror data)
    float factors[3];
    bool locked;
};

inline Matrix Transform(const Vector& angles, const Vector& translation) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(angles.x, angles.y, angles.z);
    m.FillTranslate(translation);
    return m;
}

inline Matrix RestMatrix(const JointSpec& joint) { return Transform(joint.angles, joint.translation); }

// Root, spine, and a left and a right arm of three joints each, the right arm the left one
// reflected in the YZ plane (x negated). Each arm joint mirrors onto its partner, the root and
// spine onto themselves, all with factors (1, -1, -1).
inline const std::vector<JointSpec>& SymmetricJoints() {
    static const std::vector<JointSpec> joints = {
        {"root", -1, {0, 1, 0}, {0.2f, 0, 0}, 0, {1, -1, -1}, false},
        {"spine", 0, {0, 0.5f, 0.1f}, {-0.1f, 0, 0}, 1, {1, -1, -1}, false},
        {"l_shoulder", 1, {0.3f, 0.4f, 0}, {0.1f, 0.4f, 0.3f}, 5, {1, -1, -1}, false},
        {"l_elbow", 2, {0.4f, 0, 0.05f}, {0.2f, -0.3f, 0.5f}, 6, {1, -1, -1}, false},
        {"l_hand", 3, {0.3f, -0.05f, 0}, {-0.4f, 0.2f, 0.1f}, 7, {1, -1, -1}, false},
        {"r_shoulder", 1, {-0.3f, 0.4f, 0}, {0.1f, -0.4f, -0.3f}, 2, {1, -1, -1}, false},
        {"r_elbow", 5, {-0.4f, 0, 0.05f}, {0.2f, 0.3f, -0.5f}, 3, {1, -1, -1}, false},
        {"r_hand", 6, {-0.3f, -0.05f, 0}, {-0.4f, -0.2f, -0.1f}, 4, {1, -1, -1}, false},
    };
    return joints;
}

// A skeleton of the table (count 0), or null when it cannot be built.
inline tSkeleton* BuildSkeleton(const std::vector<JointSpec>& table, const char* name = "skeleton") {
    tSkeleton* skeleton = new tSkeleton();
    skeleton->SetName(name);
    if (!skeleton->SetNumJoints(static_cast<int>(table.size()))) {
        skeleton->Release();
        return nullptr;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const JointSpec& spec = table[i];
        int index = static_cast<int>(i);
        skeleton->SetJoint(index, tEntity::MakeUID(spec.name), spec.parent, 0, RestMatrix(spec));
        tSkeleton::Joint& joint = skeleton->GetJoint(index);
        if (spec.mirror != -2) joint.mirrorJoint = spec.mirror;
        for (int k = 0; k < 3; ++k) joint.mirrorFactors[k] = spec.factors[k];
        joint.translationLocked = spec.locked;
    }
    skeleton->ComputeRestMatrices();
    return skeleton;
}

inline void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance, const char* what = "") {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ", element " << i;
}

inline Matrix Product(const Matrix& a, const Matrix& b) {
    Matrix r;
    r.Mult(a, b);
    return r;
}

// The reflection x -> -x.
inline Matrix Reflected(const Matrix& m) {
    const Matrix s(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return Product(Product(s, m), s);
}

}  // namespace pose_test
