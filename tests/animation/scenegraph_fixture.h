// Scene-graph tests: the engine's one platform and render context on the console device over the
// host graphics processor (made once a process; the engine's own CreateContext), drawables that
// record the matrix-stack top at each Display, a posed drawable over a skeleton built in code
// (standing in for the skinned meshes), and scene files of the scene-graph writer loaded through
// the render context's load manager with every animation loader.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Scenegraph.h"
#include "ScenegraphLoader.h"
#include "ScenegraphTransformAnimation.h"
#include "Scenegraph_control.h"
#include "engine/report_capture.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "os_control.h"
#include "pose_fixture.h"
#include "scenegraph_scenes.h"
#include "tContext.h"
#include "tDrawablePose.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tMultiController_control.h"
#include "tPlatform.h"
#include "tPose.h"
#include "vi_control.h"

namespace sg_test {

namespace sg = Scenegraph;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using pose_test::ExpectMatrixNear;

inline tMatrixStack* Stack() { return tPlatform::GetPlatform()->GetContext()->GetMatrixStack(M3D_MATRIX_WORLD); }

// What a probe saw.
struct Seen {
    std::string name;
    Matrix top;
};

// Records its name and the matrix-stack top at each Display.
class Probe final : public tDrawable {
public:
    Probe(const char* name, std::vector<Seen>* log) : label(name), log(log) { SetName(name); }
    void Display() override { log->push_back({label, *Stack()->GetMatrix()}); }
    std::string label;
    std::vector<Seen>* log;
};

// A posed drawable over a skeleton of its own; its Display only counts.
class StubPosed final : public tDrawablePose {
public:
    explicit StubPosed(tSkeleton* bones) {
        skeleton = bones;
        if (skeleton) skeleton->AddRef();
    }
    ~StubPosed() override {
        if (skeleton) skeleton->Release();
    }
    void Display(tPose* shown) override {
        ++displays;
        last = shown;
    }
    int displays = 0;
    tPose* last = nullptr;
};

// A chain of n joints, each 1 along x from its parent.
inline tSkeleton* ChainSkeleton(int n, const char* name = "chain") {
    std::vector<pose_test::JointSpec> joints;
    for (int i = 0; i < n; ++i)
        joints.push_back({"j" + std::to_string(i), i - 1, {i == 0 ? 0.0f : 1.0f, 0, 0}, {0, 0, 0}});
    return pose_test::BuildSkeleton(joints, name);
}

inline Matrix Moved(float x, float y, float z) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillTranslate(Vector(x, y, z));
    return m;
}

inline tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size() ? bytes.size() : 1];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tPlatform::GetPlatform()) {
            hostOsControlSetVirtualTime(true);
            hostGxControlReset();
            hostViControlReset();
            tPlatform* platform = tPlatform::Create();
            ASSERT_NE(platform, nullptr);
            ASSERT_NE(platform->CreateContext(nullptr), nullptr);
            m3d::SetAnimationLoaderMakers();
            m3d::InstallDefaultLoaders();
        }
        hostGxControlSetLogging(true);
        hostGxControlClearLog();
        // Warn-once flags as at start-up: every test sees its own first warning.
        tMultiControllerControlReset();
        Stack()->LoadIdentity();
        Inventory()->AddSection("graphs");
        Inventory()->PushSection("graphs");
        capture.Take();
    }
    void TearDown() override {
        Inventory()->PopSection();
        Inventory()->RemoveSectionElements("graphs");
    }

    tInventory* Inventory() const { return tPlatform::GetPlatform()->GetContext()->GetInventory(); }
    tLoadManager* Manager() const { return tPlatform::GetPlatform()->GetContext()->GetLoadManager(); }

    // The scene of the chunks, loaded into the "graphs" section.
    tLoadStatus Load(const zvtools::SceneChunk& root, zvtools::ByteOrder order = zvtools::ByteOrder::Big) {
        return Manager()->Load(InMemory(zvtools::WriteScene(root, {.order = order})), Inventory());
    }
    template <class T>
    T* Find(const char* name) {
        tSafeEntityCaster<T> caster;
        return tSafeEntityCaster<T>::As(Inventory()->Find(caster, tEntity::MakeUID(name)));
    }
    // Stores a drawable under its name.
    void Keep(tEntity* entity) { Inventory()->Store(entity); }
    // The names the probes saw, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Seen& s : seen) names.push_back(s.name);
        return names;
    }

    std::vector<Seen> seen;
    ReportCapture capture;
};

}  // namespace sg_test
