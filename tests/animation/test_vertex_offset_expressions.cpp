// The vertex-offset mixer on skins built in code (prim groups whose writes are counted), its
// set renumbering, and the vertex-offset chunks.
#include <gtest/gtest.h>

#include "expression_fixture.h"
#include "tPolySkin.h"
#include "tPrimGroup.h"

namespace {

using namespace expression_test;
using namespace zvtools;

// A processor-skinned prim group whose position writes are counted.
class CountingGroup final : public tPrimGroupSkinnedStreamed {
public:
    CountingGroup(int vertices, SkinVertex* skin)
        : tPrimGroupSkinnedStreamed(nullptr, PRIM_TRIANGLES, 0, vertices, nullptr, skin) {}
    // Counts the call and passes it on, so the positions really change and a test can check both
    // the result and whether any write took place.
    bool SetVertices(unsigned int first, unsigned int count, Vector* in) override {
        ++writes;
        return tPrimGroupSkinnedStreamed::SetVertices(first, count, in);
    }
    int writes = 0;
};

// One offset list: the number by which an expression key picks it, and pairs of vertex index and
// displacement at full strength.
struct ListSpec {
    uint32_t key;
    std::vector<std::pair<uint32_t, Vector>> offsets;
};

// Prim groups of the vertex counts, vertex i of every group at rest at (i, 10 g, 0); each group's
// offset lists as given.
class Skin {
public:
    // Builds a skeleton of one identity joint, then the groups. The vertex arrays and offset lists
    // are handed to the groups and are not freed here.
    explicit Skin(const std::vector<std::pair<int, std::vector<ListSpec>>>& groups) {
        skeleton->AddRef();
        skeleton->SetNumJoints(1);
        skeleton->SetJoint(0, 1, -1, 0, OrvanicMathLibrary::identity);
        skeleton->ComputeRestMatrices();
        skin->AddRef();
        skin->SetSkeleton(skeleton);
        skin->SetNumPrimGroups(static_cast<int>(groups.size()));
        for (size_t g = 0; g < groups.size(); ++g) {
            const int n = groups[g].first;
            auto* vertices = new tPrimGroupSkinnedStreamed::SkinVertex[n];
            // Every vertex gets its own rest position, for example (2, 10, 0) for vertex 2 of
            // group 1, so writing to the wrong vertex or group shows up as a displacement.
            for (int i = 0; i < n; ++i) vertices[i].position = Vector(static_cast<float>(i), 10.0f * g, 0);
            auto* group = new CountingGroup(n, vertices);
            for (const ListSpec& spec : groups[g].second) {
                auto* list = new tPrimGroupSkinned::OffsetList();
                list->key = spec.key;
                list->count = static_cast<uint32_t>(spec.offsets.size());
                list->offsets = new tPrimGroupSkinned::Offset[spec.offsets.size()];
                for (size_t o = 0; o < spec.offsets.size(); ++o)
                    list->offsets[o] = {spec.offsets[o].first, spec.offsets[o].second};
                group->AddOffsetList(list);
            }
            skin->SetPrimGroup(static_cast<int>(g), group);
            // These are borrowed pointers, valid only while the skin lives.
            prims.push_back(group);
        }
    }
    ~Skin() {
        skin->Release();
        skeleton->Release();
    }
    // Vertex i of group g minus its rest position.
    Vector Moved(int g, int i) const {
        // Reads the stored vertex position, which is what the mixer writes, before any joint is
        // applied. The subtraction must match the rest positions set in the constructor.
        const Vector& p = prims[g]->GetSkinVertices()[i].position;
        return Vector(p.x - static_cast<float>(i), p.y - 10.0f * g, p.z);
    }

    tSkeleton* skeleton = new tSkeleton();
    tPolySkin* skin = new tPolySkin();
    std::vector<CountingGroup*> prims;
};

// A group of vertex-offset expressions (name, keys) with the set numbers.
tExpressionGroup* OffsetGroup(const std::vector<std::pair<const char*, std::vector<OffsetKey>>>& expressions,
                              const std::vector<uint32_t>& sets) {
    // Expression i takes sets[i], so sets needs at least as many entries as expressions. Room for
    // expressions and keys is made before they are filled. The group is returned without a
    // reference and goes straight to a mixer.
    tExpressionGroup* group = new tExpressionGroup();
    group->Allocate(static_cast<int>(expressions.size()), 0);
    for (size_t i = 0; i < expressions.size(); ++i) {
        auto* e = new tVertexOffsetExpression();
        e->SetName(expressions[i].first);
        e->SetNumKeys(static_cast<int>(expressions[i].second.size()));
        for (size_t k = 0; k < expressions[i].second.size(); ++k)
            e->SetKey(static_cast<int>(k), expressions[i].second[k].key, expressions[i].second[k].weight);
        group->SetExpression(static_cast<int>(i), e);
        group->SetSet(static_cast<int>(i), sets[i]);
    }
    return group;
}

// Attaches a mixer to a group and a skin for one scope. The Skin passed in is declared earlier in
// each test, so it is destroyed later and the mixer is released while its skin still exists.
struct Mixed {
    Mixed(tExpressionGroup* group, Skin& skin) {
        mixer->AddRef();
        mixer->SetExpressionGroup(group);
        mixer->SetTarget(skin.skin);
    }
    ~Mixed() { mixer->Release(); }
    tVertexOffsetExpressionMixer* mixer = new tVertexOffsetExpressionMixer();
};

void ExpectMoved(const Vector& actual, float x, float y, float z, const std::string& what) {
    EXPECT_NEAR(actual.x, x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, z, 1e-6f) << what;
}

TEST(VertexOffsetMixer, WeightsKeysAndInBetweens) {
    // Vertex 1 moves by (0, 2, 0) at "open" 1.0; vertex 2 by o1 = (2, 0, 0) at "smile" 0.5 and
    // o2 = (0, 0, 4) at 1.0.
    Skin skin({{4, {{7, {{1, Vector(0, 2, 0)}}}, {8, {{2, Vector(2, 0, 0)}}}, {9, {{2, Vector(0, 0, 4)}}}}}});
    Mixed m(OffsetGroup({{"open", {{1.0f, 7}}}, {"smile", {{0.5f, 8}, {1.0f, 9}}}}, {0, 1}), skin);
    // Between keys the two offsets are mixed: "smile" at 0.75 is halfway from 0.5 to 1.0, giving
    // half of o1 plus half of o2, (1, 0, 2). Below the first key it is scaled from rest: 0.25 /
    // 0.5 gives half of o1, (1, 0, 0). Weights above the last key are clamped to it, but negative
    // ones are not: "open" at -0.5 moves the vertex backwards.
    struct Case {
        const char* expression;
        float weight;
        int vertex;
        Vector moved;
    } cases[] = {
        {"open", 0.5f, 1, Vector(0, 1, 0)},   {"open", 1.0f, 1, Vector(0, 2, 0)},
        {"open", 2.0f, 1, Vector(0, 2, 0)},   {"open", -0.5f, 1, Vector(0, -1, 0)},
        {"smile", 0.75f, 2, Vector(1, 0, 2)}, {"smile", 0.25f, 2, Vector(1, 0, 0)},
        {"smile", 1.0f, 2, Vector(0, 0, 4)},  {"smile", 3.0f, 2, Vector(0, 0, 4)},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.expression) + " at " + std::to_string(c.weight);
        // Weights persist between updates, so without the reset an earlier case would add to the
        // next one.
        m.mixer->ResetToNeutral();
        m.mixer->SetExpressionWeight(Uid(c.expression), c.weight);
        m.mixer->Update();
        ExpectMoved(skin.Moved(0, c.vertex), c.moved.x, c.moved.y, c.moved.z, what);
        // No list names vertex 0, so it must stay at rest in every case.
        ExpectMoved(skin.Moved(0, 0), 0, 0, 0, what + ", an untouched vertex");
    }
    // All weights 0: the rest positions.
    m.mixer->ResetToNeutral();
    // The last case left vertex 2 displaced by (0, 0, 4). The reset changes only the weights, and
    // it takes this Update to write the rest position back.
    m.mixer->Update();
    ExpectMoved(skin.Moved(0, 2), 0, 0, 0, "neutral");
}

TEST(VertexOffsetMixer, SetsAverageWithinAndAddAcross) {
    // The two lists move the same vertex along different axes, so each expression's share can be
    // read separately. In one set the result is the mean, (1, 2, 0); in two sets it is the sum,
    // (2, 4, 0).
    const std::vector<ListSpec> lists = {{1, {{0, Vector(2, 0, 0)}}}, {2, {{0, Vector(0, 4, 0)}}}};
    const struct {
        std::vector<uint32_t> sets;
        Vector moved;
    } cases[] = {{{0, 0}, Vector(1, 2, 0)}, {{0, 1}, Vector(2, 4, 0)}, {{1, 2}, Vector(2, 4, 0)}, {{2, 2}, Vector(1, 2, 0)}};
    for (const auto& c : cases) {
        Skin skin({{2, lists}});
        tExpressionGroup* group = OffsetGroup({{"a", {{1.0f, 1}}}, {"b", {{1.0f, 2}}}}, c.sets);
        Mixed m(group, skin);
        m.mixer->SetExpressionWeight(Uid("a"), 1.0f);
        m.mixer->SetExpressionWeight(Uid("b"), 1.0f);
        m.mixer->Update();
        const std::string what = "sets " + std::to_string(c.sets[0]) + ", " + std::to_string(c.sets[1]);
        ExpectMoved(skin.Moved(0, 0), c.moved.x, c.moved.y, c.moved.z, what);
        // The sets in use numbered densely from 0, written back into the group.
        const bool same = c.sets[0] == c.sets[1];
        // Sets {1, 2} become {0, 1} and {2, 2} become {0, 0}. Whether two expressions share a set
        // is kept, while the numbers themselves are not.
        EXPECT_EQ(m.mixer->GetNumSets(), same ? 1 : 2) << what;
        EXPECT_EQ(group->GetSet(0), 0u) << what;
        EXPECT_EQ(group->GetSet(1), same ? 0u : 1u) << what;
    }
}

TEST(VertexOffsetMixer, Position32NeverActsAndBareGroupsAreLeftAlone) {
    // Expression i picks key i; key 32 moves vertex 1, key 0 vertex 0.
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) names.push_back("x" + std::to_string(i));
    // The expressions hold raw c_str pointers into names. The names are therefore all added first,
    // since a later push_back could move the strings and leave those pointers dangling.
    std::vector<std::pair<const char*, std::vector<OffsetKey>>> expressions;
    for (int i = 0; i < 33; ++i) expressions.push_back({names[i].c_str(), {{1.0f, static_cast<uint32_t>(i)}}});
    Skin wide({{2, {{32, {{1, Vector(5, 0, 0)}}}, {0, {{0, Vector(1, 0, 0)}}}}}});
    Mixed m(OffsetGroup(expressions, std::vector<uint32_t>(33, 0)), wide);
    // Both offsets are counted, including the one for key 32, although the expression that picks
    // it has no effect.
    EXPECT_EQ(m.mixer->GetNumOffsets(), 2);
    m.mixer->SetExpressionWeight(Uid("x32"), 1.0f);
    m.mixer->Update();
    ExpectMoved(wide.Moved(0, 1), 0, 0, 0, "expression 32");
    // x32 still has weight 1 and shares set 0 with x0. Vertex 0 must nevertheless move by the full
    // 1 rather than 0.5, so x32 is left out of the average as well.
    m.mixer->SetExpressionWeight(Uid("x0"), 1.0f);
    m.mixer->Update();
    ExpectMoved(wide.Moved(0, 0), 1, 0, 0, "expression 0");
    ExpectMoved(wide.Moved(0, 1), 0, 0, 0, "expression 32 beside an active one");

    // Prim group 1 has no offset lists: no copies, never written.
    Skin skin({{2, {{1, {{0, Vector(1, 0, 0)}}}}}, {3, {}}});
    Mixed bare(OffsetGroup({{"a", {{1.0f, 1}}}}, {0}), skin);
    EXPECT_NE(bare.mixer->GetRestPositions(0), nullptr);
    EXPECT_EQ(bare.mixer->GetRestPositions(1), nullptr);
    bare.mixer->SetExpressionWeight(Uid("a"), 1.0f);
    bare.mixer->Update();
    EXPECT_EQ(skin.prims[1]->writes, 0);
    EXPECT_GT(skin.prims[0]->writes, 0);
    ExpectMoved(skin.Moved(0, 0), 1, 0, 0, "group 0");
}

TEST(VertexOffsetMixer, UnchangedInputsWriteNothingAndBadOffsetsAreDropped) {
    // Vertex 9 lies outside the 3-vertex group.
    Skin skin({{3, {{1, {{0, Vector(1, 0, 0)}, {9, Vector(5, 5, 5)}}}}}});
    // The capture must exist before the mixer is given its target, because the report about
    // dropped offsets is made while Mixed is being constructed.
    ReportCapture capture;
    Mixed m(OffsetGroup({{"a", {{1.0f, 1}}}}, {0}), skin);
    EXPECT_NE(capture.Take().find("dropping 1 offsets outside their prim group"), std::string::npos);
    EXPECT_EQ(m.mixer->GetNumOffsets(), 1);
    m.mixer->SetExpressionWeight(Uid("a"), 1.0f);
    m.mixer->Update();
    ExpectMoved(skin.Moved(0, 0), 1, 0, 0, "applied");
    // Taken after a real update, so the comparison below covers only the second one. Setting the
    // same weight again, or a weight for a name no expression has, must not cause a write.
    const int writes = skin.prims[0]->writes;
    m.mixer->SetExpressionWeight(Uid("a"), 1.0f);
    m.mixer->SetExpressionWeight(Uid("nobody"), 1.0f);
    m.mixer->Update();
    EXPECT_EQ(skin.prims[0]->writes, writes);

    // Re-targeting to a skin of other geometry builds buffers for it.
    Skin other({{5, {{1, {{4, Vector(0, 1, 0)}}}}}});
    // The weight of "a" is not set again. It stays at 1 across the change of target, so vertex 4
    // of the new skin moves by its full offset.
    m.mixer->SetTarget(other.skin);
    m.mixer->Update();
    ExpectMoved(other.Moved(0, 4), 0, 1, 0, "the other skin");
    // Not a skin: nothing to write.
    tAnimation* notASkin = new tAnimation();
    notASkin->AddRef();
    m.mixer->SetTarget(notASkin);
    notASkin->Release();
    EXPECT_EQ(m.mixer->GetNumPrimGroups(), 0);
    // The changed weight gives Update a reason to work with no prim groups to write to. Nothing is
    // checked afterwards; the test passes if the call returns normally.
    m.mixer->SetExpressionWeight(Uid("a"), 0.5f);
    m.mixer->Update();
}

TEST(VertexOffsetChunks, ExpressionsAndAnimationsLoad) {
    SceneLoad scene;
    SceneChunk root;
    root.Add(VertexOffsetExpressionChunk("open", {{0.5f, 3}, {1.0f, 4}}));
    // Each entry is a vertex index followed by x, y and z, so {2, 1, 2, 3} loads as index 2 with
    // offset (1, 2, 3).
    root.Add(VertexOffsetAnimationChunk("drift", {{2, 1, 2, 3}, {7, 0, 0, 1}}));
    // The extra argument makes the chunk announce one offset while carrying two. The loader keeps
    // the first, drops the rest and reports it, as the log check at the end confirms.
    root.Add(VertexOffsetAnimationChunk("cut", {{1, 1, 1, 1}, {2, 2, 2, 2}}, 1));
    SceneChunk keys = VertexOffsetExpressionChunk("many", {{1.0f, 1}});
    // The chunk is built with one valid key, then this field is overwritten with a value its data
    // does not match. Such an expression is refused outright rather than loaded with the key it
    // has.
    keys.fields[1].bits = 1000;
    root.Add(keys);
    scene.Load(root);
    tVertexOffsetExpression* open = scene.Find<tVertexOffsetExpression>("open");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->GetNumKeys(), 2);
    // Keys keep their order from the chunk: index 1 is the second pair, with weight 1.0 and list
    // number 4.
    EXPECT_EQ(open->GetKeyWeight(1), 1.0f);
    EXPECT_EQ(open->GetKeyNumber(1), 4u);
    EXPECT_EQ(open->GetNumFrames(), 0);
    tVertexOffsetAnimation* drift = scene.Find<tVertexOffsetAnimation>("drift");
    ASSERT_NE(drift, nullptr);
    ASSERT_EQ(drift->GetNumOffsets(), 2);
    EXPECT_EQ(drift->GetOffset(1).index, 7u);
    EXPECT_EQ(drift->GetOffset(0).offset.z, 3.0f);
    ASSERT_NE(scene.Find<tVertexOffsetAnimation>("cut"), nullptr);
    EXPECT_EQ(scene.Find<tVertexOffsetAnimation>("cut")->GetNumOffsets(), 1);
    EXPECT_EQ(scene.Find<tVertexOffsetExpression>("many"), nullptr);
    EXPECT_NE(scene.Log().find("dropping offsets beyond the 1"), std::string::npos) << scene.Log();
}

}  // namespace
