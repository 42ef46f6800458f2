/*
 * Builds locator, game-attribute and billboard chunks from plain values and gathers them into
 * named scenes, one sound and the rest damaged. The builders write what they are given without
 * checking it, so a wrong count or a short value can be passed straight in. Other damage is done
 * afterwards, by cutting the field list of a finished chunk. Those cuts go by position, so the
 * order and number of fields a builder writes must stay in step with them.
 */
#include "game_data_scenes.h"

#include <bit>

namespace zvtools {

namespace {

// A scene needs a root above its chunks. The wrapped chunk is then children[0], which is how the
// cut variants below reach it.
SceneChunk One(SceneChunk chunk) {
    SceneChunk root;
    root.Add(std::move(chunk));
    return root;
}

// Gives one word per float, in order: 3 for a vector and 16 for a matrix.
template <size_t N>
std::vector<uint32_t> Bits(const std::array<float, N>& values) {
    std::vector<uint32_t> words;
    for (float v : values) words.push_back(std::bit_cast<uint32_t>(v));
    return words;
}

}  // namespace

// Writes five fields: name, header word, x, y and z.
SceneChunk LocatorChunk(const std::string& name, uint32_t header, const std::array<float, 3>& position) {
    SceneChunk chunk(kLocatorChunk);
    chunk.String(name).U32(header);
    for (float v : position) chunk.F32(v);
    return chunk;
}

GameAttrParameter IntegerParameter(const std::string& name, uint32_t value) { return {kIntegerParameter, name, {value}}; }
GameAttrParameter FloatParameter(const std::string& name, float value) {
    // The value travels as its bit pattern, so 1.5f is written as 0x3FC00000.
    return {kFloatParameter, name, {std::bit_cast<uint32_t>(value)}};
}
GameAttrParameter ColourParameter(const std::string& name, uint32_t colour) { return {kColourParameter, name, {colour}}; }
GameAttrParameter VectorParameter(const std::string& name, const std::array<float, 3>& value) {
    return {kVectorParameter, name, Bits(value)};
}
GameAttrParameter MatrixParameter(const std::string& name, const std::array<float, 16>& value) {
    return {kMatrixParameter, name, Bits(value)};
}

// The count is written as given and not compared with the parameters, so the two may differ.
SceneChunk GameAttrChunk(const std::string& name, uint32_t version, uint32_t count,
                         const std::vector<GameAttrParameter>& parameters) {
    SceneChunk chunk(kGameAttrChunk);
    chunk.String(name).U32(version).U32(count);
    for (const GameAttrParameter& p : parameters) {
        SceneChunk& sub = chunk.Child(p.id);
        sub.String(p.name);
        // No word count goes before the value, so a short one simply ends its sub-chunk early.
        for (uint32_t w : p.words) sub.U32(w);
    }
    return chunk;
}

SceneChunk BillboardChunk(const BillboardFields& f) {
    SceneChunk chunk(kBillboardChunk);
    chunk.String(f.name).U32(f.version).String(f.shader).U32(f.colour).F32(f.width).F32(f.height);
    chunk.U32(f.depthTest).U32(f.depthWrite).U32(f.fog);
    // The test is for equality, so a version above 15000 leaves the word out just as an older one
    // does.
    if (f.version == kBillboardModeVersion) chunk.U32(f.axisMode);
    return chunk;
}

std::vector<NamedScene> GameDataScenes() {
    const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SceneChunk valid;
    valid.Add(LocatorChunk("gridOrigin", 7, {100, 250, -50}));
    valid.Add(LocatorChunk("camera_mark", 0, {0, 0, 0}));
    // The count of 2 goes with six parameters because it applies to each kind, not to the total:
    // the two integers are the most of one kind here.
    valid.Add(GameAttrChunk("tuning", 1, 2,
                            {IntegerParameter("lives", 3), FloatParameter("speed", 1.5f), ColourParameter("tint", 0x80FF8040),
                             VectorParameter("drift", {0, -1, 0.5f}), MatrixParameter("frame", identity),
                             IntegerParameter("level", 9)}));
    valid.Add(GameAttrChunk("empty", 0, 0, {}));
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        BillboardFields quad;
        quad.name = "quad" + std::to_string(mode);
        quad.axisMode = mode;
        // The mode is added to the lowest byte, so each quad has its own colour, up to 0xC0FF8003
        // for mode 3.
        quad.colour = 0xC0FF8000u + mode;
        valid.Add(BillboardChunk(quad));
    }
    BillboardFields oldQuad;
    // A version other than 15000, so this billboard ends after the fog word.
    oldQuad.name = "old_quad", oldQuad.version = 14000, oldQuad.width = 4, oldQuad.height = 2;
    valid.Add(BillboardChunk(oldQuad));

    GameAttrParameter shortVector = VectorParameter("short", {1, 2, 3});
    // Keeps the first two of three components.
    shortVector.words.resize(2);
    GameAttrParameter noValue = IntegerParameter("bare", 0);
    // Leaves a sub-chunk holding a name and no value.
    noValue.words.clear();
    SceneChunk unknownSub = GameAttrChunk("unknown", 0, 2, {IntegerParameter("a", 1)});
    // The unknown sub-chunk goes in front, so a reader has to step over it to reach the integer.
    unknownSub.children.insert(unknownSub.children.begin(), SceneChunk(0x12009));
    unknownSub.children[0].String("skipped").U32(1);
    SceneChunk cutLocator = One(LocatorChunk("cut", 0, {1, 2, 3}));
    // Keeps the name, the header word and x; y and z are gone.
    cutLocator.children[0].fields.resize(3);
    SceneChunk cutSet = One(GameAttrChunk("cut", 0, 4, {}));
    // Keeps the name and version, so the chunk ends before its count.
    cutSet.children[0].fields.resize(2);

    BillboardFields unknownShader, longShader, wildMode;
    unknownShader.name = "unknown_shader", unknownShader.shader = "no_such_shader";
    longShader.name = "long_shader", longShader.shader = std::string(255, 's');
    wildMode.name = "wild_mode", wildMode.axisMode = 0xFFFFFFFFu;
    // Starts from the billboard with the unknown shader, so this scene carries that name as well
    // as the cut.
    SceneChunk cutQuad = One(BillboardChunk(unknownShader));
    // Ends after the width; the height, the depth and fog words and the axis mode are missing.
    cutQuad.children[0].fields.resize(5);

    return {
        {"game_data.m3d", valid},
        {"billboard_unknown_shader.m3d", One(BillboardChunk(unknownShader))},
        {"billboard_long_shader_name.m3d", One(BillboardChunk(longShader))},
        {"billboard_wild_mode.m3d", One(BillboardChunk(wildMode))},
        {"billboard_cut.m3d", cutQuad},
        {"game_attr_over_count.m3d", One(GameAttrChunk("over", 0, 1, {IntegerParameter("first", 1), IntegerParameter("second", 2)}))},
        {"game_attr_zero_count.m3d", One(GameAttrChunk("zero", 0, 0, {FloatParameter("f", 2.0f)}))},
        {"game_attr_huge_count.m3d", One(GameAttrChunk("huge", 0, 0xFFFFFFFFu, {IntegerParameter("one", 1)}))},
        {"game_attr_short_values.m3d", One(GameAttrChunk("short", 0, 3, {shortVector, noValue, IntegerParameter("ok", 5)}))},
        {"game_attr_long_name.m3d", One(GameAttrChunk(std::string(255, 'n'), 0, 1, {IntegerParameter(std::string(255, 'p'), 1)}))},
        {"game_attr_unknown_sub_chunk.m3d", One(unknownSub)},
        {"game_attr_cut.m3d", cutSet},
        {"locator_cut.m3d", cutLocator},
    };
}

}  // namespace zvtools
