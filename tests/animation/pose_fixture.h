// Skeletons built in code for the pose tests from the scene fixtures' joint tables (the
// symmetric character among them), and matrix comparisons.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "character_scenes.h"

#include "math/orvMathVector.h"
#include "tEntity.h"
#include "tSkeleton.h"

namespace pose_test {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Quaternion;
using OrvanicMathLibrary::Vector;

typedef zvtools::CharacterJoint JointSpec;

inline Matrix Transform(const Vector& angles, const Vector& translation) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(angles.x, angles.y, angles.z);
    m.FillTranslate(translation);
    return m;
}

inline Matrix RestOf(const JointSpec& joint) {
    Matrix m;
    const std::array<float, 16> rest = zvtools::RestMatrix(joint);
    for (int i = 0; i < 16; ++i) m.m[i] = rest[i];
    return m;
}

// The symmetric character of the scene fixtures.
inline const std::vector<JointSpec>& SymmetricJoints() { return zvtools::SymmetricCharacter(); }

// A skeleton of the table (count 0), built as the loader builds one, or null when it cannot be.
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
        skeleton->SetJoint(index, tEntity::MakeUID(spec.name.c_str()), spec.parent, 0, RestOf(spec));
        tSkeleton::Joint& joint = skeleton->GetJoint(index);
        if (spec.hasMirror) {
            joint.mirrorJoint = spec.mirror;
            for (int k = 0; k < 3; ++k) joint.mirrorFactors[k] = spec.factors[k];
        }
        joint.translationLocked = spec.hasLock && spec.lock != 0;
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
