// Displaying a composite character takes no heap block: every named allocation of the game goes
// through a counting allocator for the whole run, so this executable holds only this check. The
// engine's own render context on the console device (with its hardware-skinning extension).
#include <gtest/gtest.h>

#include <string>

#include "bench_counting_allocator.h"
#include "character_drawables.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "os_control.h"
#include "tCompositeDrawable.h"
#include "tContext.h"
#include "tEffect.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tSkeleton.h"
#include "vi_control.h"

namespace {

constexpr int kCountingAllocator = 22;
BenchCountingAllocator g_Counter;

// An effect that counts its draws and ignores the rest, so it takes no heap block of its own while
// the composite is measured.
struct Sparkle final : tEffect {
    void Display() override { ++displays; }
    void SetFrame(float) override {}
    float GetFrame() override { return 0.0f; }
    void Advance(float) override {}
    void Reset() override {}
    void SetVisibility(bool) override {}
    bool LastFrameReached() override { return false; }
    int displays = 0;
};

TEST(CharacterAllocations, DisplayingACompositeCharacterTakesNoHeapBlock) {
    // Installed before the platform and context exist, so that their allocations are already
    // counted.
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    hostViControlReset();
    tPlatform* platform = tPlatform::Create();
    ASSERT_NE(platform, nullptr);
    tContext* context = platform->CreateContext(nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetHardwareSkinning(), nullptr);
    m3d::SetAnimationLoaderMakers();
    m3d::InstallDefaultLoaders();
    hostGxControlSetLogging(false);

    auto* sparkle = new Sparkle();
    // The sample scene refers to its effect by this name, so the effect must be in the inventory
    // before the load.
    sparkle->SetName(zvtools::kSampleEffect);
    context->GetInventory()->Store(sparkle);
    zvtools::SceneChunk root = zvtools::SampleCharacter();
    const std::string bytes = zvtools::WriteScene(root);
    auto* copy = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    ASSERT_EQ(context->GetLoadManager()->Load(new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true)), LOAD_OK);
    tSafeEntityCaster<tCompositeDrawable> caster;
    auto* composite = tSafeEntityCaster<tCompositeDrawable>::As(
        context->GetInventory()->Find(caster, tEntity::MakeUID("mino_character")));
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->GetNumElements(), 4);
    composite->Display();  // the composite makes its pose here
    tPose* pose = composite->GetPose();
    ASSERT_NE(pose, nullptr);

    // Read after the first Display, since making the pose may allocate once; the loop then
    // measures repeated drawing alone.
    const unsigned long long before = g_Counter.allocations;
    for (int frame = 0; frame < 100; ++frame) {
        for (int j = 0; j < pose->GetNumJoints(); ++j) {
            OrvanicMathLibrary::Matrix turn = OrvanicMathLibrary::identity;
            // The angles change with the frame and the joint, so each pass has new matrices to
            // work out. FillRotateYZX writes just the rotation part, which is why turn starts as
            // identity.
            turn.FillRotateYZX(0.01f * frame, 0.02f * j, 0.0f);
            pose->GetJoint(j).local.Mult(turn, pose->GetSkeleton()->GetJoint(j).restMatrix);
        }
        // Marks the world matrices as out of date after the local ones were edited, so that
        // Display evaluates the pose again and that work is measured too.
        pose->SetEvaluated(false);
        composite->Display();
    }
    EXPECT_EQ(g_Counter.allocations - before, 0u);
    // Guards the check above: a counter that was never hooked in would also show a difference of
    // 0.
    EXPECT_GT(before, 0u);
    // One display before the loop and 100 in it, which shows that the composite really drew its
    // effect each time.
    EXPECT_EQ(sparkle->displays, 101);
}

}  // namespace
