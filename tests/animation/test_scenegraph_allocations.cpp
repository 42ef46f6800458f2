// Updating and displaying a scene graph takes no heap block: every named allocation of the game
// goes through a counting allocator for the whole run, so this executable holds only this check.
#include "bench_counting_allocator.h"
#include "scenegraph_fixture.h"

namespace {

using namespace sg_test;

constexpr int kCountingAllocator = 22;
BenchCountingAllocator g_Counter;

struct Counted final : tDrawable {
    void Display() override { ++displays; }
    int displays = 0;
};

class SceneGraphAllocations : public SceneGraphTest {};

TEST_F(SceneGraphAllocations, UpdateAndDisplayTakeNoHeapBlock) {
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    Counted* drawable = new Counted();
    drawable->AddRef();
    tSkeleton* bones = ChainSkeleton(3);
    bones->AddRef();
    StubPosed* posed = new StubPosed(bones);
    posed->AddRef();
    {
        // Transforms four deep, opaque and translucent drawables (one list entry dropped), a
        // hidden branch and an attachment.
        sg::Scenegraph* graph = new sg::Scenegraph();
        graph->AddRef();
        sg::Transform* root = new sg::Transform(4);
        sg::Transform* at = root;
        for (int depth = 0; depth < 4; ++depth) {
            sg::Transform* next = new sg::Transform(3);
            next->SetTransform(Moved(1, 0, 0));
            for (int k = 0; k < 2; ++k) {
                auto* leaf = new sg::Drawable(drawable);
                leaf->translucent = static_cast<uint8_t>(k);
                next->AddChild(leaf);
            }
            at->AddChild(next);
            at = next;
        }
        auto* hidden = new sg::Visibility(1);
        hidden->visible = 0;
        hidden->AddChild(new sg::Drawable(drawable));
        root->AddChild(hidden);
        auto* hands = new sg::Attachment(posed, 2);
        hands->SetAttachment(2, new sg::Drawable(drawable));
        root->AddChild(hands);
        graph->SetRoot(root);
        graph->SetNumTranslucentDrawables(3);
        graph->Display();  // the posed drawable makes its pose here

        hostGxControlSetLogging(false);
        const unsigned long long before = g_Counter.allocations;
        for (int frame = 0; frame < 100; ++frame) {
            at->ModifyTransform()->m[13] = static_cast<float>(frame);
            graph->Display();
        }
        EXPECT_EQ(g_Counter.allocations - before, 0u);
        EXPECT_GT(before, 0u);
        EXPECT_EQ(drawable->displays, 101 * 8);  // 4 opaque, 3 of 4 translucent, 1 attached
        hostGxControlSetLogging(true);
        graph->Release();
    }
    posed->Release();
    bones->Release();
    drawable->Release();
}

}  // namespace
