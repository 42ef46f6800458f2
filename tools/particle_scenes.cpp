// Particle force and collision chunks from their fields.
#include "particle_scenes.h"

#include <utility>

namespace zvtools {

namespace {

// A matrix placing the origin at (x, y, z), turned a quarter about z.
Matrix16 Placed(float x, float y, float z) { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

}  // namespace

SceneChunk FloatChannelChunk(uint32_t id, const FloatKeys& keys, int64_t statedCount) {
    SceneChunk outer(id);
    SceneChunk& inner = outer.Child(kFloatKeysChunk);
    inner.U32(statedCount < 0 ? static_cast<uint32_t>(keys.size()) : static_cast<uint32_t>(statedCount));
    for (const FloatKey& key : keys) inner.U32(static_cast<uint32_t>(key.frame));
    for (const FloatKey& key : keys) inner.F32(key.value);
    return outer;
}

SceneChunk ParticleMatrixChunk(const Matrix16& rows) {
    SceneChunk c(kParticleMatrixChunk);
    for (float v : rows) c.F32(v);
    return c;
}

SceneChunk ForceChunk(const ForceFields& f) {
    SceneChunk c(kParticleForceChunk);
    c.U32(1).String(f.name).F32(f.frameRate).U32(static_cast<uint32_t>(f.frames)).U16(f.cyclic);
    if (f.matrix) c.Add(ParticleMatrixChunk(*f.matrix));
    return c;
}

SceneChunk PointForceChunk(const PointForceFields& f) {
    SceneChunk c(kParticlePointForceChunk);
    c.U32(1).String(f.name).U32(f.fallOff);
    if (f.force) c.Add(ForceChunk(*f.force));
    if (f.range) c.Add(FloatChannelChunk(kForceRangeChunk, *f.range, f.rangeCount));
    if (f.strength) c.Add(FloatChannelChunk(kForceStrengthChunk, *f.strength));
    return c;
}

SceneChunk PlaneForceChunk(const PlaneForceFields& f) {
    SceneChunk c(kParticlePlaneForceChunk);
    c.U32(1).String(f.name).U16(f.infinite);
    if (f.point) c.Add(PointForceChunk(*f.point));
    if (f.halfWidth) c.Add(FloatChannelChunk(kForceHalfWidthChunk, *f.halfWidth));
    if (f.halfDepth) c.Add(FloatChannelChunk(kForceHalfDepthChunk, *f.halfDepth));
    return c;
}

SceneChunk CollisionChunk(const CollisionFields& f) {
    SceneChunk c(kParticleCollisionChunk);
    c.U32(1).String(f.name).U16(f.response);
    if (f.matrix) c.Add(ParticleMatrixChunk(*f.matrix));
    return c;
}

SceneChunk PlaneCollisionChunk(const PlaneCollisionFields& f) {
    SceneChunk c(kParticlePlaneCollisionChunk);
    c.U32(1).String(f.name).U16(f.infinite).F32(f.halfWidth).F32(f.halfDepth).F32(f.bounce).F32(f.friction);
    if (f.collision) c.Add(CollisionChunk(*f.collision));
    return c;
}

std::vector<BrokenParticleChunk> BrokenForces(const std::string& name) {
    std::vector<BrokenParticleChunk> out;
    PointForceFields point;
    point.name = name;
    point.force->name = name;
    auto add = [&](const char* what, SceneChunk chunk) { out.push_back({what, std::move(chunk)}); };

    PointForceFields f = point;
    f.range.reset();
    f.strength.reset();
    add("a point force without channels", PointForceChunk(f));
    f = point;
    f.strength.reset();
    add("a point force without a strength channel", PointForceChunk(f));
    f = point;
    f.range = FloatKeys{{0, 4.0f}, {10, 8.0f}};
    f.rangeCount = 1000;
    add("a range channel of more keys than its chunk holds", PointForceChunk(f));
    f.rangeCount = 0;
    add("a range channel of 0 keys", PointForceChunk(f));
    f = point;
    f.force->cyclic = 1;
    f.force->frames = 0;
    add("a cyclic force of 0 frames", PointForceChunk(f));
    f = point;
    f.force->frameRate = 0.0f;
    add("a frame rate of 0", PointForceChunk(f));
    f.force->frameRate = -30.0f;
    add("a negative frame rate", PointForceChunk(f));
    f = point;
    f.force.reset();
    add("a point force without its force data", PointForceChunk(f));

    PlaneForceFields plane;
    plane.name = name;
    plane.infinite = 0;
    plane.point = point;
    add("a finite plane force without size channels", PlaneForceChunk(plane));
    plane.point.reset();
    add("a finite plane force without its point-force data", PlaneForceChunk(plane));

    // Own fields that run into the sub-chunks: the fall-off type is missing.
    SceneChunk cut(kParticlePointForceChunk);
    cut.U32(1).String(name);
    cut.Add(ForceChunk(*point.force));
    cut.Add(FloatChannelChunk(kForceRangeChunk, {{0, 1.0f}}));
    add("a point force whose own fields are cut short", cut);
    return out;
}

SceneChunk SampleParticleScene() {
    SceneChunk root;
    const char* names[] = {"pull", "linear", "squared", "cubic", "quadric"};
    for (uint32_t type = 0; type < 5; ++type) {
        PointForceFields f;
        f.name = names[type];
        f.fallOff = type;
        f.force->name = names[type];
        f.force->matrix = Placed(0.5f * type, 1.0f, 0.0f);
        f.range = FloatKeys{{0, 2.0f}, {15, 6.0f}, {30, type == 0 ? -1.0f : 3.0f}};
        f.strength = FloatKeys{{0, 0.05f}, {30, type % 2 ? -0.02f : 0.1f}};
        root.Add(PointForceChunk(f));
    }
    PlaneForceFields wind;
    wind.name = "wind";
    wind.point->name = "wind";
    wind.point->force->name = "wind";
    wind.point->fallOff = 1;
    wind.point->force->cyclic = 1;
    wind.point->force->frames = 20;
    wind.point->range = FloatKeys{{0, 4.0f}};
    root.Add(PlaneForceChunk(wind));
    PlaneForceFields pad;
    pad.name = "pad";
    pad.infinite = 0;
    pad.point->name = "pad";
    pad.point->force->name = "pad";
    pad.point->force->matrix = Placed(0.0f, -1.0f, 0.0f);
    pad.point->range = FloatKeys{{0, -1.0f}, {10, 2.0f}};
    pad.halfWidth = FloatKeys{{0, 1.0f}, {20, 2.0f}};
    pad.halfDepth = FloatKeys{{0, 0.5f}};
    root.Add(PlaneForceChunk(pad));

    PlaneCollisionFields floor;
    floor.collision->name = "floor";
    root.Add(PlaneCollisionChunk(floor));
    PlaneCollisionFields trampoline;
    trampoline.name = "trampoline";
    trampoline.infinite = 0;
    trampoline.halfWidth = 2.0f;
    trampoline.halfDepth = 1.0f;
    trampoline.bounce = 0.5f;
    trampoline.friction = 0.25f;
    trampoline.collision->name = "trampoline";
    trampoline.collision->response = 1;
    trampoline.collision->matrix = Placed(0.0f, 0.5f, 0.0f);
    root.Add(PlaneCollisionChunk(trampoline));
    root.Add(ForceChunk({.name = "plain", .frameRate = 60.0f, .frames = 12, .cyclic = 1, .matrix = kIdentity16}));
    root.Add(CollisionChunk({.name = "wall", .response = 1, .matrix = Placed(1.0f, 0.0f, 0.0f)}));
    for (BrokenParticleChunk& broken : BrokenForces("broken")) root.Add(std::move(broken.chunk));
    return root;
}

}  // namespace zvtools
