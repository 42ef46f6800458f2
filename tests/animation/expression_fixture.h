// Loads expression scenes (with skeletons and pose animations) through a scene-file handler into
// an inventory, in either byte order, capturing the debug log; a posed drawable over a skeleton
// for the pose mixer to write; and a mixer that counts the updates that recompute.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "engine/report_capture.h"
#include "pose_scene_fixture.h"
#include "expression_scenes.h"
#include "scene_writer.h"
#include "tDrawablePose.h"
#include "tExpressionAnimation.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tFile.h"
#include "tFrameControllerLoader.h"
#include "tInventory.h"
#include "tM3DFileHandler.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationLoader.h"
#include "tSkeleton.h"
#include "tSkeletonLoader.h"
#include "tVertexOffsetExpression.h"

namespace expression_test {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Quaternion;
using OrvanicMathLibrary::Vector;

// A posed drawable that draws nothing.
class Face final : public tDrawablePose {
public:
    explicit Face(tSkeleton* s) {
        s->AddRef();
        skeleton = s;
    }
    ~Face() override { skeleton->Release(); }
    using tDrawablePose::Display;
    void Display(tPose*) override {}
};

// Counts the updates that found it out of date.
class CountingMixer final : public tExpressionMixer {
public:
    void Update() override {
        if (upToDate) return;
        ++recomputes;
        upToDate = true;
    }
    void SetTarget(tEntity*) override {}
    tEntity* GetTarget() const override { return nullptr; }
    bool ValidateExpressionGroup(tExpressionGroup*) override { return true; }
    bool ValidateTarget(tEntity*) override { return true; }
    int recomputes = 0;
};

// The pose tests' scene load with every expression loader and the frame-controller loader.
class SceneLoad : public pose_test::SceneLoad {
public:
    SceneLoad() {
        AddHandler(new tExpressionGroupLoader());
        AddHandler(new tExpressionMixerLoader());
        AddHandler(new tExpressionAnimationLoader());
        AddHandler(new tVertexOffsetExpressionLoader());
        AddHandler(new tVertexOffsetAnimationLoader());
        AddHandler(new tFrameControllerLoader());
    }
};

inline uint64_t Uid(const char* name) { return tEntity::MakeUID(name); }

// Upper 3 x 3 of the matrix of q.
inline Matrix RotationOf(const Quaternion& q) {
    Matrix m = OrvanicMathLibrary::identity;
    q.ConvertToMatrix(&m);
    return m;
}

inline void ExpectRotation(const Matrix& actual, const Matrix& expected, float tolerance, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.m[4 * r + c], expected.m[4 * r + c], tolerance) << what << ", element " << 4 * r + c;
}

inline void ExpectTranslation(const Matrix& actual, float x, float y, float z, float tolerance, const char* what) {
    EXPECT_NEAR(actual.m[12], x, tolerance) << what;
    EXPECT_NEAR(actual.m[13], y, tolerance) << what;
    EXPECT_NEAR(actual.m[14], z, tolerance) << what;
}

}  // namespace expression_test
