/*
 * Turns field structs into scene chunks for coronas and lens flares, in a newer and a V13 layout,
 * and builds one sample scene from them. Each builder writes its own fields first, in a fixed
 * order and without tags, then adds its sub-chunks. The newer layouts put the position in a
 * sub-chunk that can be left out, while the V13 ones write it inline, so it is there even when
 * unset. The builders check nothing, which lets the sample scene state counts that disagree with
 * its flares.
 */
#include "optic_scenes.h"

namespace zvtools {

namespace {

void Position(SceneChunk& chunk, const Point3& p) { chunk.F32(p[0]).F32(p[1]).F32(p[2]); }

SceneChunk Flare(uint32_t id, const FlareFields& f) {
    SceneChunk chunk(id);
    chunk.String(f.shader).U32(f.colour).F32(f.distance).F32(f.width).F32(f.height);
    return chunk;
}

// A negative declaredFlares stands for the list's size, so the default of -1 gives 1 for the one
// default flare. Values from 0 up are written as they are, whatever the list holds.
uint32_t Count(const LensFlareFields& f) {
    return static_cast<uint32_t>(f.declaredFlares >= 0 ? f.declaredFlares : static_cast<int64_t>(f.flares.size()));
}

}  // namespace

SceneChunk CoronaChunk(const CoronaFields& f) {
    SceneChunk chunk(kCoronaChunk);
    chunk.String(f.name).U32(f.version).String(f.shader).U32(f.colour).U32(f.framesPerCell).U32(f.cells);
    chunk.F32(f.width).F32(f.height).F32(f.visibilityRadius).F32(f.fadeTime).F32(f.edgeRadius);
    chunk.U32(f.worldSize).F32(f.frameRate).U32(f.orientation);
    if (f.position) Position(chunk.Child(kOpticPositionChunk), *f.position);
    return chunk;
}

SceneChunk CoronaChunkV13(const CoronaFields& f) {
    SceneChunk chunk(kCoronaChunkV13);
    chunk.String(f.name).U32(f.version);
    Position(chunk, f.position.value_or(Point3{0, 0, 0}));
    chunk.F32(f.visibilityRadius).F32(f.fadeTime).F32(f.edgeRadius).U32(0);
    chunk.String(f.shader).U32(f.colour).F32(f.width).F32(f.height).U32(f.worldSize);
    return chunk;
}

SceneChunk LensFlareChunk(const LensFlareFields& f) {
    SceneChunk chunk(kLensFlareChunk);
    chunk.String(f.name).U32(f.version).U32(Count(f));
    chunk.F32(f.visibilityRadius).F32(f.fadeTime).F32(f.edgeRadius).F32(f.frameRate);
    for (const FlareFields& flare : f.flares) chunk.Add(Flare(kFlareChunk, flare));
    if (f.position) Position(chunk.Child(kOpticPositionChunk), *f.position);
    return chunk;
}

// Unlike the newer layout, the position comes before the radii, a constant 0 follows the edge
// radius and frameRate is not written.
SceneChunk LensFlareChunkV13(const LensFlareFields& f) {
    SceneChunk chunk(kLensFlareChunkV13);
    chunk.String(f.name).U32(f.version).U32(Count(f));
    Position(chunk, f.position.value_or(Point3{0, 0, 0}));
    chunk.F32(f.visibilityRadius).F32(f.fadeTime).F32(f.edgeRadius).U32(0);
    for (const FlareFields& flare : f.flares) chunk.Add(Flare(kFlareChunkV13, flare));
    return chunk;
}

SceneChunk SampleOpticScene() {
    SceneChunk root;
    for (uint32_t mode = 0; mode < 5; ++mode) {
        CoronaFields c;
        c.name = "corona" + std::to_string(mode);
        c.orientation = mode;
        c.cells = 4, c.framesPerCell = 2;
        // Modes 1 and 3 write 1 and modes 0, 2 and 4 write 0, so the five coronas cover both
        // values.
        c.worldSize = mode % 2;
        c.edgeRadius = 0.5f;
        c.position = Point3{static_cast<float>(mode) - 2.0f, 1.0f, 5.0f};
        root.Add(CoronaChunk(c));
    }
    CoronaFields older;
    older.name = "older";
    older.fadeTime = 0.25f;
    older.shader = "no such shader";
    root.Add(CoronaChunkV13(older));

    LensFlareFields flare;
    flare.name = "flare";
    flare.edgeRadius = 0.6f;
    flare.position = Point3{1.0f, 0.5f, 8.0f};
    flare.flares = {{"m3d_default", 0xFFFFC080u, 0.0f, 1.0f, 1.0f},
                    {"m3d_default", 0xFF80C0FFu, 0.5f, 0.5f, 0.5f},
                    {"missing", 0x80FFFFFFu, 2.0f, 0.3f, 0.6f}};
    root.Add(LensFlareChunk(flare));
    // The copy keeps the three flares, so three sub-chunks follow a count of 1.
    LensFlareFields extra = flare;
    extra.name = "extra", extra.declaredFlares = 1, extra.frameRate = 0.0f;
    root.Add(LensFlareChunk(extra));
    LensFlareFields empty;
    empty.name = "empty", empty.declaredFlares = 4, empty.flares = {};
    root.Add(LensFlareChunk(empty));
    LensFlareFields olderFlare = flare;
    olderFlare.name = "olderflare", olderFlare.fadeTime = 0.0f;
    root.Add(LensFlareChunkV13(olderFlare));

    // Cut short; a count too large to draw.
    SceneChunk cut(kCoronaChunk);
    // Ends after the colour, where CoronaChunk would go on with framesPerCell.
    cut.String("cut").U32(0).String("m3d_default").U32(0xFFFFFFFFu);
    root.Add(cut);
    SceneChunk cutFlare(kLensFlareChunkV13);
    // Declares one flare, then ends after the first of the position's three floats.
    cutFlare.String("cutflare").U32(0).U32(1).F32(0.0f);
    root.Add(cutFlare);
    LensFlareFields huge;
    huge.name = "huge", huge.declaredFlares = 0x7FFFFFFF;
    root.Add(LensFlareChunk(huge));
    return root;
}

}  // namespace zvtools
