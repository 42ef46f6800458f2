// Expression scene chunks.
#include "expression_scenes.h"

namespace zvtools {

// The entries are split into three runs: all names, then all states, then all weights. The preset
// "happy" in Face is written as smile, raise, 0, 0, 1, 0.5.
SceneChunk ExpressionPresetChunk(const std::string& name, const std::vector<PresetEntry>& entries) {
    SceneChunk chunk(kExpressionPresetChunk);
    chunk.String(name).U32(0).U32(static_cast<uint32_t>(entries.size()));
    for (const PresetEntry& e : entries) chunk.String(e.expression);
    for (const PresetEntry& e : entries) chunk.F32(e.state);
    for (const PresetEntry& e : entries) chunk.F32(e.weight);
    return chunk;
}

// Set numbers are matched to expressions by position, so the expression children must be added in
// the order of `sets`. The preset count is written as passed and must agree with the presets the
// caller adds.
SceneChunk ExpressionGroupChunk(const std::string& name, const std::string& target, const std::vector<uint32_t>& sets,
                                uint32_t presets, int64_t expressionCount) {
    SceneChunk chunk(kExpressionGroupChunk);
    chunk.String(name).U32(0).String(target);
    chunk.U32(expressionCount >= 0 ? static_cast<uint32_t>(expressionCount) : static_cast<uint32_t>(sets.size()));
    chunk.U32(presets);
    for (uint32_t set : sets) chunk.U32(set);
    return chunk;
}

SceneChunk ExpressionMixerChunk(const std::string& name, uint32_t type, const std::string& target,
                                const std::string& group) {
    SceneChunk chunk(kExpressionMixerChunk);
    chunk.String(name).U32(0).U32(type).String(target).String(group);
    return chunk;
}

SceneChunk ExpressionChannelChunk(const std::string& expression, const std::vector<ExpressionKey>& keys) {
    SceneChunk chunk(kExpressionChannelChunk);
    chunk.String("channel").U32(0).String(expression).U32(static_cast<uint32_t>(keys.size()));
    for (const ExpressionKey& k : keys) chunk.U16(k.frame);
    for (const ExpressionKey& k : keys) chunk.F32(k.state);
    for (const ExpressionKey& k : keys) chunk.F32(k.weight);
    return chunk;
}

// The channel count is fixed here, before any channel exists, so the caller must know how many it
// will add.
SceneChunk ExpressionAnimationChunk(const std::string& name, uint32_t frames, float rate, uint32_t cyclic,
                                    uint32_t channels) {
    SceneChunk chunk(kExpressionAnimationChunk);
    chunk.String(name).U32(0).U32(frames).F32(rate).U32(cyclic).U32(channels);
    return chunk;
}

// The weights come first and the keys after them, in two runs. A key is the number of an offset
// list in the skin's prim group, as FaceSkin assigns them.
SceneChunk VertexOffsetExpressionChunk(const std::string& name, const std::vector<OffsetKey>& keys) {
    SceneChunk chunk(kVertexOffsetExpressionChunk);
    chunk.String(name).U32(static_cast<uint32_t>(keys.size()));
    for (const OffsetKey& k : keys) chunk.F32(k.weight);
    for (const OffsetKey& k : keys) chunk.U32(k.key);
    return chunk;
}

SceneChunk VertexOffsetAnimationChunk(const std::string& name, const std::vector<VertexOffsetEntry>& offsets,
                                      int64_t count) {
    SceneChunk chunk(kVertexOffsetAnimationChunk);
    chunk.String(name).U32(0).U32(count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(offsets.size()));
    for (const VertexOffsetEntry& o : offsets) chunk.Child(kVertexOffsetChunk).U32(o.index).F32(o.x).F32(o.y).F32(o.z);
    return chunk;
}

std::string FaceExpressionName(int i) { return "e" + std::to_string(i); }

SceneChunk PoseFaceScene(int joints, int expressions, int stride, uint32_t seed) {
    SceneChunk root;
    std::vector<CharacterJoint> chain;
    for (int j = 0; j < joints; ++j) {
        CharacterJoint joint;
        joint.name = "j" + std::to_string(j);
        // Joint 0 gets parent -1 and becomes the root; every other joint hangs from the one before
        // it.
        joint.parent = j - 1;
        joint.translation = {0.0f, 0.1f, 0.02f * static_cast<float>(j % 5)};
        joint.angles = {0.01f * static_cast<float>(j % 7), 0.02f, 0.0f};
        joint.mirror = j;
        chain.push_back(joint);
    }
    root.Add(SkeletonChunk("face", chain));

    std::vector<uint32_t> sets;
    for (int i = 0; i < expressions; ++i) sets.push_back(static_cast<uint32_t>(i % 2));
    SceneChunk group = ExpressionGroupChunk("faceGroup", "face", sets, 1);
    std::vector<PresetEntry> entries;
    // Stepping by two picks the even expressions, which are the ones in set 0.
    for (int i = 0; i < expressions; i += 2) entries.push_back({FaceExpressionName(i), 1.0f, 0.5f});
    group.Add(ExpressionPresetChunk("grin", entries));
    for (int i = 0; i < expressions; ++i) {
        // Only the keyed joints get channels: the wave covers all, so it is cut to the stride.
        SceneChunk wave = WaveAnimationChunk(FaceExpressionName(i), "face", joints, 40, seed + static_cast<uint32_t>(i));
        for (SceneChunk& channelGroup : wave.children) {
            std::vector<SceneChunk> kept;
            // A channel's position in its group equals its joint number, because
            // WaveAnimationChunk adds them in joint order. With 6 joints and stride 3, expression
            // 4 keeps the channels of joints 1 and 4. The stride must be at least 1, since it is a
            // divisor.
            for (size_t j = 0; j < channelGroup.children.size(); ++j)
                if (static_cast<int>(j) % stride == i % stride) kept.push_back(channelGroup.children[j]);
            channelGroup.children = kept;
            // Field 1 is the group's channel count, still the full joint count at this point; left
            // alone, it would promise more channels than remain.
            channelGroup.fields[1].bits = kept.size();
        }
        group.Add(wave);
    }
    root.Add(group);

    SceneChunk talk = ExpressionAnimationChunk("talk", 60, 30.0f, 1, static_cast<uint32_t>(expressions));
    // Rounds up to the number of even indices: 5 expressions give 3 channels, for e0, e2 and e4.
    // It must match the `i % 2` test in the loop below.
    SceneChunk smile = ExpressionAnimationChunk("smile", 60, 30.0f, 1, static_cast<uint32_t>((expressions + 1) / 2));
    for (int i = 0; i < expressions; ++i) {
        // The phase cycles through 0, 0.25, 0.5 and 0.75, and the weight moves from it to 1 -
        // phase and back. Expression 0 swings 0, 1, 0, while expression 2 holds 0.5 throughout.
        const float phase = static_cast<float>(i % 4) * 0.25f;
        talk.Add(ExpressionChannelChunk(FaceExpressionName(i), {{0, 0.0f, phase}, {30, 39.0f, 1.0f - phase}, {60, 0.0f, phase}}));
        if (i % 2 == 0) smile.Add(ExpressionChannelChunk(FaceExpressionName(i), {{0, 10.0f, 0.0f}, {20, 20.0f, 1.0f}}));
    }
    root.Add(talk);
    root.Add(smile);
    return root;
}

namespace {

constexpr int kFaceColumns = 6;
constexpr int kFaceRows = 6;

// The joint numbers matter beyond this table: Face keys joint 1 for the jaw and joint 2 for the
// brow. Both hang from the root, so neither moves the other.
std::vector<CharacterJoint> FaceBones() {
    std::vector<CharacterJoint> bones(3);
    const char* names[] = {"root", "jaw", "brow"};
    for (int j = 0; j < 3; ++j) {
        bones[j].name = names[j];
        bones[j].parent = j == 0 ? -1 : 0;
        bones[j].translation = {0.0f, j == 2 ? 0.5f : 0.0f, 0.0f};
        bones[j].angles = {0, 0, 0};
        bones[j].mirror = j;
    }
    return bones;
}

// Both row bounds are inclusive, and vertices are numbered row by row: rows 1 to 2 give vertices 6
// to 17. A lastVertex of 0 or more adds one extra entry, with no range check, so that a caller can
// name a vertex outside the grid.
std::vector<std::pair<uint32_t, Vec3>> RowOffsets(int first, int last, const Vec3& offset, int lastVertex = -1) {
    std::vector<std::pair<uint32_t, Vec3>> out;
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < kFaceColumns; ++c) out.push_back({static_cast<uint32_t>(r * kFaceColumns + c), offset});
    if (lastVertex >= 0) out.push_back({static_cast<uint32_t>(lastVertex), offset});
    return out;
}

// The mesh is built over 3 joints to match FaceBones. Only list 1 receives badVertex; the other
// lists stay within the grid's 36 vertices.
SceneChunk FaceSkin(int badVertex) {
    SceneChunk group = SkinPrimGroup(GridSkinMesh(3, kFaceColumns, kFaceRows), false);
    AddOffsetList(group, 1, RowOffsets(1, 2, {0.0f, -0.0625f, 0.0f}, badVertex));
    AddOffsetList(group, 2, RowOffsets(1, 2, {0.0625f, 0.0f, 0.0f}));
    AddOffsetList(group, 3, RowOffsets(5, 5, {0.0f, 0.0625f, 0.0f}));
    AddOffsetList(group, 4, {{0, {0.0f, 0.0f, 0.25f}}});
    return SkinChunk("face", "faceBones", {group});
}

// The defaults describe the unbroken face, so a case names just the field it changes.
struct FaceFaults {
    uint32_t raiseSet = 1;
    bool extraSubChunks = false;
    bool unknownChannel = false;
    int badVertex = -1;
    bool setTwoOnly = false;
};

SceneChunk Face(const FaceFaults& faults) {
    SceneChunk root;
    root.Add(SkeletonChunk("faceBones", FaceBones()));
    root.Add(FaceSkin(faults.badVertex));
    // The order follows the expressions added below: jawOpen, browUp, smile, raise, poke. Index 3
    // is therefore the set of "raise".
    std::vector<uint32_t> sets = {0, 1, 0, faults.raiseSet, 2};
    if (faults.setTwoOnly) sets = {2, 2, 2, 2, 2};
    SceneChunk group = ExpressionGroupChunk("faceExpressions", "face", sets, 1);
    group.Add(ExpressionPresetChunk("happy", {{"smile", 0.0f, 1.0f}, {"raise", 0.0f, 0.5f}}));
    SceneChunk jaw = PoseAnimationChunk("jawOpen", "faceBones", 10, 30.0f, 0);
    // Packing rounds the angle: 0.4 rad is 130.4 steps of 2 pi / 2048, stored as 130, or about
    // 0.3988 rad.
    jaw.Add(ChannelGroupChunk(kRotationGroup, {JointChannelChunk(1, EulerKeysChunk({0, 10}, {{0, 0, 0}, {0.4f, 0, 0}}))}));
    group.Add(jaw);
    SceneChunk brow = PoseAnimationChunk("browUp", "faceBones", 10, 30.0f, 0);
    // The first key repeats the brow's rest translation from FaceBones, so the pose starts at rest
    // and ends 0.1 higher.
    brow.Add(ChannelGroupChunk(kTranslationGroup, {JointChannelChunk(2, VectorKeysChunk({0, 10}, {{0, 0.5f, 0}, {0, 0.6f, 0}}))}));
    group.Add(brow);
    group.Add(VertexOffsetExpressionChunk("smile", {{0.5f, 1}, {1.0f, 2}}));
    group.Add(VertexOffsetExpressionChunk("raise", {{1.0f, 3}}));
    group.Add(VertexOffsetExpressionChunk("poke", {{1.0f, 4}}));
    // The header above was written for five expressions and one preset; these two children make it
    // six and two.
    if (faults.extraSubChunks) {
        group.Add(VertexOffsetExpressionChunk("extra", {{1.0f, 1}}));
        group.Add(ExpressionPresetChunk("sad", {{"smile", 0.0f, -1.0f}}));
    }
    root.Add(group);
    root.Add(ExpressionMixerChunk("facePose", 1, "face", "faceExpressions"));
    root.Add(ExpressionMixerChunk("faceShape", 3, "face", "faceExpressions"));
    // The count rises to 6 together with the extra channel, so the unknown name stays the only
    // fault in that case.
    SceneChunk talk = ExpressionAnimationChunk("talk", 40, 30.0f, 1, faults.unknownChannel ? 6 : 5);
    // The state runs up to 10, the last keyed frame of the pose, while the weight rises and falls
    // with it.
    talk.Add(ExpressionChannelChunk("jawOpen", {{0, 0, 0}, {20, 10, 1}, {40, 0, 0}}));
    talk.Add(ExpressionChannelChunk("browUp", {{0, 0, 1}, {40, 10, 1}}));
    talk.Add(ExpressionChannelChunk("smile", {{0, 0, 0}, {20, 0, 1}, {40, 0, 0.25f}}));
    // This weight passes through zero to a negative value, and "poke" below holds 2 on a single
    // key, so the sample covers weights outside 0 to 1.
    talk.Add(ExpressionChannelChunk("raise", {{0, 0, 0.5f}, {30, 0, -0.5f}}));
    talk.Add(ExpressionChannelChunk("poke", {{0, 0, 2.0f}}));
    if (faults.unknownChannel) talk.Add(ExpressionChannelChunk("nobody", {{0, 1, 1}}));
    root.Add(talk);
    root.Add(VertexOffsetAnimationChunk("drift", {{0, 0, 0, 0.1f}, {7, 0, 0.1f, 0}}));
    return root;
}

}  // namespace

SceneChunk SampleFace() { return Face({}); }

std::vector<NamedScene> BrokenFaces() {
    std::vector<NamedScene> out;
    auto add = [&](const char* what, const FaceFaults& faults) { out.push_back({what, Face(faults)}); };
    add("a channel naming an unknown expression", {.unknownChannel = true});
    add("more sub-chunks than the header counts", {.extraSubChunks = true});
    add("set number 3", {.raiseSet = 3});
    // The grid's last vertex is 35, so this names vertex 41.
    add("offsets past the prim group", {.badVertex = kFaceColumns * kFaceRows + 5});
    add("a group using set 2 only", {.setTwoOnly = true});
    // This case needs no fault switch: the extra mixer goes at the end of a complete face, beside
    // the usual ones of types 1 and 3.
    SceneChunk typeTwo = Face({});
    typeTwo.Add(ExpressionMixerChunk("faceOdd", 2, "face", "faceExpressions"));
    out.push_back({"a mixer of type 2", typeTwo});
    return out;
}

}  // namespace zvtools
