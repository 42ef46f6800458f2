// Fixture of the character tests: the scene tests' platform over the console device, the
// context's hardware-skinning extension replaced by a recording one that passes every call on,
// the animation layer's loaders installed, and the sample character's pieces loaded on demand.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "character_drawables.h"
#include "engine/scene_test_support.h"
#include "m3dAnimationLoaders.h"
#include "mddiExtensions.h"
#include "tContext.h"
#include "tEffect.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tSkeleton.h"

namespace character_test {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

// Writes one line per call ("Begin", "SetMatrix 3", "DrawSkin", "End"), then passes it on.
class RecordingSkinning final : public mddiExtHardwareSkinning {
public:
    explicit RecordingSkinning(mddiExtHardwareSkinning* inner) : inner(inner) { inner->AddRef(); }
    ~RecordingSkinning() override { inner->Release(); }
    mddiPrimBuffer* NewPrimBuffer(unsigned int format, mddiHint hint) override { return inner->NewPrimBuffer(format, hint); }
    int MaxMatrixPaletteSize(unsigned int format) override { return inner->MaxMatrixPaletteSize(format); }
    void Begin() override { calls.push_back("Begin"), inner->Begin(); }
    void End() override { calls.push_back("End"), inner->End(); }
    void SetMatrix(unsigned int index, const mddiMatrix* matrix) override {
        calls.push_back("SetMatrix " + std::to_string(index));
        matrices.push_back(matrix);
        inner->SetMatrix(index, matrix);
    }
    void DrawSkin(mddiShader* shader, mddiPrimBuffer* buffer) override {
        calls.push_back("DrawSkin"), inner->DrawSkin(shader, buffer);
    }

    std::vector<std::string> calls;
    std::vector<const mddiMatrix*> matrices;
    mddiExtHardwareSkinning* inner;
};

inline RecordingSkinning*& Skinning() {
    static RecordingSkinning* s = nullptr;
    return s;
}

inline mddiExtHardwareSkinning* Wrap(mddiExtHardwareSkinning* inner) {
    Skinning() = new RecordingSkinning(inner);
    return Skinning();
}

// The chunks of the root with one of the ids, in order.
inline zvtools::SceneChunk Only(const zvtools::SceneChunk& root, std::initializer_list<uint32_t> ids) {
    zvtools::SceneChunk out;
    for (const zvtools::SceneChunk& c : root.children)
        for (uint32_t id : ids)
            if (c.id == id) out.Add(c);
    return out;
}

class CharacterTest : public scene_test::SceneTest {
protected:
    void SetUp() override {
        scene_test::WrapHardwareSkinning(Wrap);
        m3d::SetAnimationLoaderMakers();
        SceneTest::SetUp();
        ASSERT_NE(Skinning(), nullptr);
        ASSERT_EQ(Context()->GetHardwareSkinning(), Skinning());
        Skinning()->calls.clear();
        Skinning()->matrices.clear();
    }

    // Sets the joints' local matrices to their rest matrices turned by an angle that grows with
    // the joint index and the phase, and marks the pose for evaluation.
    static void Bend(tPose* pose, float phase) {
        for (int j = 0; j < pose->GetNumJoints(); ++j) {
            Matrix turn = OrvanicMathLibrary::identity;
            turn.FillRotateYZX(0.1f * phase, 0.05f * j * phase, 0.2f * phase);
            pose->GetJoint(j).local.Mult(turn, pose->GetSkeleton()->GetJoint(j).restMatrix);
        }
        pose->SetEvaluated(false);
    }
};

inline void ExpectNear(const Matrix& a, const Matrix& b, float tolerance, const std::string& what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << what << " element " << i;
}

}  // namespace character_test

namespace character_test {

// A drawable that records each display with the matrix stack's top at that moment.
struct RecordingDrawable final : tDrawable {
    RecordingDrawable(const std::string& name, std::vector<std::string>* log) : label(name), log(log) {
        SetName(name.c_str());
    }
    void Display() override {
        tMatrixStack* stack = tPlatform::GetPlatform()->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD);
        tops.push_back(*stack->GetMatrix());
        if (log) log->push_back(label);
    }
    void GetBoundingBox(tBox3D* b) override { *b = box; }
    std::vector<Matrix> tops;
    tBox3D box = {Vector(0, 0, 0), Vector(1, 1, 1)};
    std::string label;
    std::vector<std::string>* log;
};

// An effect that records its visibility calls and displays.
struct RecordingEffect final : tEffect {
    RecordingEffect(const std::string& name, std::vector<std::string>* log) : label(name), log(log) {
        SetName(name.c_str());
    }
    void Display() override {
        ++displays;
        if (log) log->push_back(label);
    }
    void SetFrame(float) override {}
    float GetFrame() override { return 0.0f; }
    void Advance(float) override {}
    void Reset() override {}
    void SetVisibility(bool visible) override { visibility.push_back(visible); }
    bool LastFrameReached() override { return false; }
    int displays = 0;
    std::vector<bool> visibility;
    std::string label;
    std::vector<std::string>* log;
};

}  // namespace character_test
