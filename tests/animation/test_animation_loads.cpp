// Animation chunks loaded through the load manager with the loaders of the default-loader table:
// frame controllers (with a handler handed in through the animation layer's hook), skeletons and
// pose animations whose joint channels are of every vector and rotation kind, and a test set of
// every channel kind; in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "anim_load_fixture.h"
#include "chunk_fixture.h"
#include "engine/report_capture.h"
#include "ScenegraphTransformAnimation.h"
#include "tInventory.h"

namespace {

using namespace anim_load;
using zvtools::ByteOrder;
using zvtools::SceneChunk;
typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Quaternion Quaternion;

constexpr float kAngleUnit = tRotationChannel::ANGLE_UNIT;

// Handlers that take no type, each from a maker of its own.
struct Other final : tFrameControllerLoader::Handler {
    bool CheckFC(unsigned int) override { return false; }
    tFrameController* LoadFC(char*, unsigned int, unsigned int, tChunkFile*, tEntityStore*) override { return nullptr; }
};
template <int N>
tFrameControllerLoader::Handler* MakeOther() {
    return new Other();
}

tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

class AnimationLoads : public ::testing::TestWithParam<ByteOrder> {
protected:
    void SetUp() override {
        manager = new tLoadManager(8);
        manager->AddRef();
        InstallAnimationLoaders(manager);
        inventory = new tInventory();
        inventory->AddRef();
        section = inventory->AddSection("anim");
        inventory->PushSection("anim");
    }
    void TearDown() override {
        inventory->PopSection();
        inventory->Release();
        manager->Release();
    }
    tLoadStatus Load(const SceneChunk& root) {
        const tLoadStatus status = manager->Load(InMemory(zvtools::WriteScene(root, {.order = GetParam()})), inventory);
        log += capture.Take();
        return status;
    }
    template <class T>
    T* Find(const std::string& name) {
        return TestControllerHandler::Find<T>(inventory, name.c_str());
    }

    ReportCapture capture;
    tLoadManager* manager = nullptr;
    tInventory* inventory = nullptr;
    int section = -1;
    std::string log;
};

TEST_P(AnimationLoads, EveryChunkLoadsThroughItsLoaderAndRefusedControllersYieldNothing) {
    ASSERT_EQ(Load(anim_scene::AnimationScene()), LOAD_OK);
    EXPECT_EQ(inventory->GetSection(section)->GetCount(), static_cast<int>(anim_scene::kLoaded.size()));
    EXPECT_NE(Find<tSkeleton>("mino"), nullptr);
    EXPECT_NE(Find<tPoseAnimationConcrete>("every"), nullptr);
    EXPECT_NE(Find<ChannelSet>("set"), nullptr);
    for (const std::string& name : anim_scene::kRefused) EXPECT_EQ(Find<tEntity>(name), nullptr) << name;

    SampledController* sampled = Find<SampledController>("sampled");
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->GetAnimation(), Find<ChannelSet>("set"));
    tPoseAnimationController* posed = Find<tPoseAnimationController>("posed");
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(posed->GetAnimation(), Find<tPoseAnimation>("every"));
    ASSERT_NE(posed->GetPose(), nullptr);
    EXPECT_EQ(posed->GetPose()->GetSkeleton(), Find<tSkeleton>("mino"));
}

// The installed frame-controller loader reports each refused chunk as a failed one.
TEST_P(AnimationLoads, RefusedControllerChunksFail) {
    ASSERT_EQ(Load(anim_scene::AnimationScene()), LOAD_OK);
    tChunkHandler* loader = manager->GetM3DHandler()->GetHandler(tFrameControllerLoader::CHUNK_ID);
    ASSERT_NE(dynamic_cast<tFrameControllerLoader*>(loader), nullptr);
    inventory->AddSection("again");
    inventory->PushSection("again");
    SceneChunk controllers;
    for (const SceneChunk& chunk : anim_scene::AnimationScene().children)
        if (chunk.id == tFrameControllerLoader::CHUNK_ID) controllers.Add(chunk);
    std::vector<tLoadStatus> statuses;
    EXPECT_TRUE(chunk_test::WalkScene(controllers.children, GetParam(),
                                      [&](tChunkFile& f) { statuses.push_back(loader->Load(&f, inventory)); }));
    inventory->PopSection();
    // sampled and posed (found through the inventory's sections), then seven, zero, skin, lost.
    EXPECT_EQ(statuses, (std::vector<tLoadStatus>{LOAD_OK, LOAD_OK, LOAD_ERROR, LOAD_ERROR, LOAD_ERROR, LOAD_ERROR}));
}

struct Translation {
    int joint;
    float frame;
    float x, y, z;
};

TEST_P(AnimationLoads, JointChannelsOfEveryKindSampleTheirKeys) {
    ASSERT_EQ(Load(anim_scene::AnimationScene()), LOAD_OK);
    tPoseAnimation* every = Find<tPoseAnimation>("every");
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->GetNumFrames(), 40);
    EXPECT_EQ(every->GetCyclic(), 1);
    for (int joint = 0; joint < 8; ++joint) {
        EXPECT_EQ(every->HasRotationChannel(joint), joint < 5) << joint;
        EXPECT_EQ(every->HasTranslationChannel(joint), joint < 5) << joint;
    }
    // Outputs start at 9: channels that write one component keep the others.
    const Translation translations[] = {
        {0, 10, 2, 9, 9},          // 1DOF x, mode 0
        {1, 15, 0, 5.5f, 0},       // 1DOF y, mode 2: no constant in the file, (0, 0, 0)
        {2, 5, 5, 6, 0.5f},        // 1DOF z, mode 3 over (5, 6, 7)
        {3, 5, 5, 10, 15},         // 3DOF
        {3, 10, 10, 20, 30},       // 3DOF at a key
        {3, 25, 10, 0, 15},        // 3DOF between the second and last key
        {3, 200, 10, -20, 0},      // past the last key
        {4, 33, 1, 2, 3},          // static
    };
    for (const Translation& t : translations) {
        float out[3] = {9, 9, 9};
        every->GetTranslationChannelValue(t.joint, t.frame, out);
        EXPECT_FLOAT_EQ(out[0], t.x) << t.joint << " at " << t.frame;
        EXPECT_FLOAT_EQ(out[1], t.y) << t.joint << " at " << t.frame;
        EXPECT_FLOAT_EQ(out[2], t.z) << t.joint << " at " << t.frame;
    }

    Vector euler(9, 9, 9);
    every->GetRotationChannelEuler(0, 10, &euler);  // 1DOF y, from 0 to 0x4000 over 20 frames
    EXPECT_FLOAT_EQ(euler.x, 9);
    EXPECT_FLOAT_EQ(euler.y, 0x2000 * kAngleUnit);
    EXPECT_FLOAT_EQ(euler.z, 9);
    const uint32_t packed = zvtools::PackAngles(anim_scene::kEulerValues[1]);
    every->GetRotationChannelEuler(1, 10, &euler);  // 3DOF at its key
    EXPECT_FLOAT_EQ(euler.x, static_cast<float>((packed & 0x7FF) << 5) * kAngleUnit);
    EXPECT_FLOAT_EQ(euler.y, static_cast<float>(((packed >> 11) & 0x7FF) << 5) * kAngleUnit);
    EXPECT_FLOAT_EQ(euler.z, static_cast<float>((packed >> 22) << 6) * kAngleUnit);
    every->GetRotationChannelEuler(2, 17, &euler);  // static
    EXPECT_FLOAT_EQ(euler.x, 0.1f);
    EXPECT_FLOAT_EQ(euler.y, 0.2f);
    EXPECT_FLOAT_EQ(euler.z, 0.3f);
    // Quaternion channels write no angles.
    euler = Vector(9, 9, 9);
    every->GetRotationChannelEuler(3, 10, &euler);
    every->GetRotationChannelEuler(4, 10, &euler);
    EXPECT_FLOAT_EQ(euler.x + euler.y + euler.z, 27);

    Quaternion q(0, 0, 0, 0);
    every->GetRotationChannelQuaternion(3, 10, &q);  // halfway from 1 to a half turn about y
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.x + q.z, 0, 1e-6f);
    every->GetRotationChannelQuaternion(4, 3, &q);  // static
    EXPECT_FLOAT_EQ(q.w, 0.6f);
    EXPECT_FLOAT_EQ(q.x, 0.8f);
}

TEST_P(AnimationLoads, TheChannelSetsColourAndEntityChannelsLoad) {
    ASSERT_EQ(Load(anim_scene::AnimationScene()), LOAD_OK);
    ChannelSet* set = Find<ChannelSet>("set");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->colours.size(), 1u);
    ASSERT_EQ(set->entities.size(), 1u);
    EXPECT_EQ(set->vectors.size(), 1u);
    EXPECT_EQ(set->rotations.size(), 1u);
    EXPECT_TRUE(set->colours[0]->IsTemporary());
    mddiColour colour = 0;
    set->colours[0]->GetValue(1, &colour);
    EXPECT_EQ(colour, 0xFF7F007Fu);
    set->colours[0]->GetValue(2, &colour);
    EXPECT_EQ(colour, 0x80FF0000u);
    // The entity keys were looked up in the store being loaded.
    tEntity* entity = nullptr;
    set->entities[0]->GetValue(3, &entity);
    EXPECT_EQ(entity, Find<tSkeleton>("mino"));
    set->entities[0]->GetValue(12, &entity);
    EXPECT_EQ(entity, Find<tPoseAnimation>("every"));
    set->entities[0]->GetValue(25, &entity);
    EXPECT_EQ(entity, nullptr);
}

TEST_P(AnimationLoads, LoadedControllersDriveTheirTargets) {
    ASSERT_EQ(Load(anim_scene::AnimationScene()), LOAD_OK);
    tPoseAnimationController* posed = Find<tPoseAnimationController>("posed");
    ASSERT_NE(posed, nullptr);
    posed->Advance(500, true);  // frame 15 at 30 per second
    EXPECT_FLOAT_EQ(posed->GetFrame(), 15);
    const float* local = posed->GetPose()->GetJoint(3).local.m;
    EXPECT_FLOAT_EQ(local[12], 10);
    EXPECT_NEAR(local[13], 20 - 40.0f / 6, 1e-5f);
    EXPECT_FLOAT_EQ(local[14], 25);

    SampledController* sampled = Find<SampledController>("sampled");
    ASSERT_NE(sampled, nullptr);
    sampled->SetRelativeSpeed(0.5f);
    sampled->Advance(1000, true);  // frame 15
    EXPECT_EQ(sampled->updates, 1);
    EXPECT_FLOAT_EQ(sampled->lastVector[0], 1.5f);
    EXPECT_FLOAT_EQ(sampled->lastVector[2], 4.5f);
    EXPECT_EQ(sampled->colour, 0xFFFFB8B8u);  // 13/18 of the way from 0x80FF0000 to white
    EXPECT_EQ(sampled->entity, Find<tPoseAnimation>("every"));
    // Wrapped on past the set's 30 frames, never a frame no channel can sample.
    sampled->Advance(2000, true);
    EXPECT_FLOAT_EQ(sampled->GetFrame(), 15);
    EXPECT_EQ(sampled->faults, 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, AnimationLoads, ::testing::ValuesIn(chunk_test::kOrders), chunk_test::OrderName);

// The default frame-controller loader gets a handler from each maker handed in, before it is
// registered; a maker is kept once, and four at most.
TEST(AnimationLoaderMakers, TheFrameControllerLoaderGetsTheHandlersHandedIn) {
    ReportCapture capture;
    m3d::SetAnimationLoaderMakers();
    auto install = [](tLoadManager* manager) {
        m3d::InstallDefaultLoaders(manager);
        return dynamic_cast<tFrameControllerLoader*>(manager->GetM3DHandler()->GetHandler(tFrameControllerLoader::CHUNK_ID));
    };
    tLoadManager* plain = new tLoadManager(8);
    plain->AddRef();
    tFrameControllerLoader* loader = install(plain);
    ASSERT_NE(loader, nullptr);
    // The scene graph's transform controllers come with the layer's makers.
    EXPECT_NE(dynamic_cast<Scenegraph::TransformFrameControllerLoader*>(loader->GetHandler(0)), nullptr);
    EXPECT_EQ(loader->GetHandler(1), nullptr);
    plain->Release();

    const m3d::FrameControllerHandlerMaker others[] = {MakeOther<0>, MakeOther<1>, MakeOther<2>};
    EXPECT_TRUE(m3d::AddFrameControllerHandlerMaker(MakeTestControllerHandler));
    EXPECT_TRUE(m3d::AddFrameControllerHandlerMaker(MakeTestControllerHandler));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(m3d::AddFrameControllerHandlerMaker(others[i]));
    EXPECT_FALSE(m3d::AddFrameControllerHandlerMaker(others[2]));
    EXPECT_NE(capture.Take().find("no room"), std::string::npos);
    EXPECT_FALSE(m3d::AddFrameControllerHandlerMaker(nullptr));

    tLoadManager* manager = new tLoadManager(8);
    manager->AddRef();
    loader = install(manager);
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(dynamic_cast<TestControllerHandler*>(loader->GetHandler(1)), nullptr);
    EXPECT_EQ(loader->GetHandler(1)->GetRefCount(), 1);
    for (int i = 2; i < 4; ++i) EXPECT_NE(dynamic_cast<Other*>(loader->GetHandler(i)), nullptr) << i;
    manager->Release();

    m3d::RemoveFrameControllerHandlerMaker(MakeTestControllerHandler);
    for (int i = 0; i < 2; ++i) m3d::RemoveFrameControllerHandlerMaker(others[i]);
    // The places are free again.
    EXPECT_TRUE(m3d::AddFrameControllerHandlerMaker(others[2]));
    m3d::RemoveFrameControllerHandlerMaker(others[2]);
}

}  // namespace
