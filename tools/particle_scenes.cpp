// Particle force and collision chunks from their fields.
#include "particle_scenes.h"

#include <utility>

namespace zvtools {

namespace {

// A matrix placing the origin at (x, y, z), turned a quarter about z.
Matrix16 Placed(float x, float y, float z) { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

}  // namespace

// Wraps the keys in an inner chunk: the count, then the frames of the keys, then their values, as
// two separate runs. Keys {0, 4.0} and {10, 8.0} give 2, 0, 10, 4.0, 8.0. A negative statedCount
// means the real count; 0 or more replaces the count alone, so 1000 is still followed by just
// those two frames and two values.
SceneChunk FloatChannelChunk(uint32_t id, const FloatKeys& keys, int64_t statedCount) {
    SceneChunk outer(id);
    SceneChunk& inner = outer.Child(kFloatKeysChunk);
    inner.U32(statedCount < 0 ? static_cast<uint32_t>(keys.size()) : static_cast<uint32_t>(statedCount));
    for (const FloatKey& key : keys) inner.U32(static_cast<uint32_t>(key.frame));
    for (const FloatKey& key : keys) inner.F32(key.value);
    return outer;
}

// The floats go out in storage order with no leading 1 or count. Placed keeps its translation in
// elements 12 to 14, so x, y and z come near the end.
SceneChunk ParticleMatrixChunk(const Matrix16& rows) {
    SceneChunk c(kParticleMatrixChunk);
    for (float v : rows) c.F32(v);
    return c;
}

// The signed frame count is written as its 32-bit pattern, so -1 would become 0xFFFFFFFF. Cyclic
// takes 16 bits, and a missing matrix leaves no trace in the chunk.
SceneChunk ForceChunk(const ForceFields& f) {
    SceneChunk c(kParticleForceChunk);
    c.U32(1).String(f.name).F32(f.frameRate).U32(static_cast<uint32_t>(f.frames)).U16(f.cyclic);
    if (f.matrix) c.Add(ParticleMatrixChunk(*f.matrix));
    return c;
}

// Each unset part leaves its sub-chunk out rather than writing an empty one. The range channel is
// the one that can state a false key count, through rangeCount.
SceneChunk PointForceChunk(const PointForceFields& f) {
    SceneChunk c(kParticlePointForceChunk);
    c.U32(1).String(f.name).U32(f.fallOff);
    if (f.force) c.Add(ForceChunk(*f.force));
    if (f.range) c.Add(FloatChannelChunk(kForceRangeChunk, *f.range, f.rangeCount));
    if (f.strength) c.Add(FloatChannelChunk(kForceStrengthChunk, *f.strength));
    return c;
}

// Nests a whole point-force chunk, which in turn nests a force chunk. Each level writes its own
// name, which is why callers set the same name three times.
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

// The half sizes are plain floats here and are written even for an infinite plane, whereas a plane
// force has them as optional channels.
SceneChunk PlaneCollisionChunk(const PlaneCollisionFields& f) {
    SceneChunk c(kParticlePlaneCollisionChunk);
    c.U32(1).String(f.name).U16(f.infinite).F32(f.halfWidth).F32(f.halfDepth).F32(f.bounce).F32(f.friction);
    if (f.collision) c.Add(CollisionChunk(*f.collision));
    return c;
}

// Builds forces with one kind of damage each. Cases start again from the intact `point`, so that
// one fault does not carry over into the next; where f is not reset, the following lines rely on
// what it still holds.
std::vector<BrokenParticleChunk> BrokenForces(const std::string& name) {
    std::vector<BrokenParticleChunk> out;
    PointForceFields point;
    point.name = name;
    // The force is dereferenced without a check, so a default PointForceFields must come with one
    // set.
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
    // f still has the two keys from the case above. They are written as before, after a count of
    // 0.
    f.rangeCount = 0;
    add("a range channel of 0 keys", PointForceChunk(f));
    f = point;
    f.force->cyclic = 1;
    f.force->frames = 0;
    add("a cyclic force of 0 frames", PointForceChunk(f));
    f = point;
    f.force->frameRate = 0.0f;
    add("a frame rate of 0", PointForceChunk(f));
    // Just the rate changes; the rest of f is still the intact copy that the case before started
    // from.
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
    // The plane stays finite from the case before, so this one differs by the dropped point force
    // alone.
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

// Adds the intact chunks first and the broken ones last. SampleParticleSystemScene starts from
// this scene and refers to some of its forces and collisions by name, so renaming one here also
// means changing the lists there.
SceneChunk SampleParticleScene() {
    SceneChunk root;
    const char* names[] = {"pull", "linear", "squared", "cubic", "quadric"};
    for (uint32_t type = 0; type < 5; ++type) {
        PointForceFields f;
        f.name = names[type];
        f.fallOff = type;
        f.force->name = names[type];
        f.force->matrix = Placed(0.5f * type, 1.0f, 0.0f);
        // The third key is negative for type 0 alone. The strength below falls from 0.05 to -0.02
        // for types 1 and 3, so it changes sign on the way, and rises to 0.1 for types 0, 2 and 4.
        f.range = FloatKeys{{0, 2.0f}, {15, 6.0f}, {30, type == 0 ? -1.0f : 3.0f}};
        f.strength = FloatKeys{{0, 0.05f}, {30, type % 2 ? -0.02f : 0.1f}};
        root.Add(PointForceChunk(f));
    }
    PlaneForceFields wind;
    wind.name = "wind";
    wind.point->name = "wind";
    wind.point->force->name = "wind";
    // The same fall-off value that the loop above writes for the force named "linear".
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
    // Names the inner collision and leaves the outer plane collision its default name. The emitter
    // "spray" lists "floor" among its collisions.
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
    // A force and a collision directly under the root, without the point force or plane collision
    // that wraps them elsewhere. Fields not listed in the braces keep their defaults, and those
    // listed must stay in declaration order.
    root.Add(ForceChunk({.name = "plain", .frameRate = 60.0f, .frames = 12, .cyclic = 1, .matrix = kIdentity16}));
    root.Add(CollisionChunk({.name = "wall", .response = 1, .matrix = Placed(1.0f, 0.0f, 0.0f)}));
    // The loop keeps the returned vector alive until it ends, so the chunks can be moved out of it
    // instead of copied. The descriptions are not used here.
    for (BrokenParticleChunk& broken : BrokenForces("broken")) root.Add(std::move(broken.chunk));
    return root;
}

// ---- Particle systems ----

namespace {

// An unset channel writes nothing, which is how a test drops one. A channel that is set but has no
// keys still writes its chunk, with a count of 0.
void Float(SceneChunk& c, uint32_t id, const Keys& keys) {
    if (keys) c.Add(FloatChannelChunk(id, *keys));
}

// The ids have gaps, so each is spelled out instead of counted up. Every channel goes through
// Float and can be left out by itself.
SceneChunk PointBlend(const PointBlendFields& f) {
    SceneChunk c(kPointBlendChunk);
    c.U32(1).String("state");
    Float(c, 0x15210, f.life);
    Float(c, 0x15211, f.lifeVariance);
    Float(c, 0x15212, f.speed);
    Float(c, 0x15213, f.speedVariance);
    Float(c, 0x15215, f.weight);
    Float(c, 0x15216, f.weightVariance);
    Float(c, 0x15224, f.maxParticles);
    Float(c, 0x15225, f.emissionRate);
    Float(c, 0x15226, f.gravity);
    Float(c, 0x15229, f.drag);
    return c;
}

// Life, speed, emission and the like sit in the nested point state; this chunk adds just size and
// spin. Without f.point the sprite channels stand alone.
SceneChunk SpriteBlend(const SpriteBlendFields& f) {
    SceneChunk c(kSpriteBlendChunk);
    c.U32(1).String("state");
    if (f.point) c.Add(PointBlend(*f.point));
    Float(c, 0x1521e, f.size);
    Float(c, 0x1521f, f.sizeVariance);
    Float(c, 0x15221, f.spin);
    Float(c, 0x15222, f.spinVariance);
    return c;
}

// The inline fields depend on the kind: a plane writes its u axis and then its v axis, a sphere
// its radius, and any other kind nothing after the leading 1. These must come before the channels,
// which are sub-chunks.
SceneChunk Generator(const GeneratorFields& f) {
    SceneChunk c(f.kind);
    c.U32(1);
    if (f.kind == kPlaneGeneratorChunk)
        for (float v : f.uAxis) c.F32(v);
    if (f.kind == kPlaneGeneratorChunk)
        for (float v : f.vAxis) c.F32(v);
    if (f.kind == kSphereGeneratorChunk) c.F32(f.radius);
    // A sphere leaves out both angle spreads even when f has them set.
    if (f.kind != kSphereGeneratorChunk) {
        Float(c, 0x15101, f.thetaSpread);
        Float(c, 0x15102, f.phiSpread);
    }
    Float(c, 0x15103, f.distanceSpread);
    Float(c, 0x15104, f.width);
    Float(c, 0x15105, f.depth);
    Float(c, 0x15106, f.radiusChannel);
    return c;
}

// Laid out like a float channel, with the count, the frames and then the values, but the frames
// take 16 bits here and not 32. A single key {0, 0xFF00FF00} gives 1, 0, 0xFF00FF00.
SceneChunk ColourChannel(uint32_t id, const std::vector<std::pair<uint16_t, uint32_t>>& keys) {
    SceneChunk outer(id);
    SceneChunk& inner = outer.Child(0x4216);
    inner.U32(static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) inner.U16(k.first);
    for (const auto& k : keys) inner.U32(k.second);
    return outer;
}

// A placement sub-chunk: one vector channel of the path's keys, or of one key at the position.
SceneChunk Translation(uint32_t id, const std::array<float, 3>& position,
                       const std::vector<std::pair<uint16_t, std::array<float, 3>>>& path) {
    SceneChunk outer(id);
    SceneChunk& t = outer.Child(0x4801);
    std::vector<std::pair<uint16_t, std::array<float, 3>>> keys = path;
    // An empty path becomes one key at frame 0 holding the position, so the count is at least 1.
    // Once the path has keys, the position is ignored.
    if (keys.empty()) keys.push_back({0, position});
    t.U32(static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) t.U16(k.first);
    for (const auto& k : keys) t.F32(k.second[0]).F32(k.second[1]).F32(k.second[2]);
    return outer;
}

// A rotation sub-chunk of one key of no turn.
SceneChunk Rotation(uint32_t id) {
    SceneChunk outer(id);
    // Count 1, the key's 16-bit frame 0, then one 32-bit word of 0 as its value.
    outer.Child(0x4803).U32(1).U16(0).U32(0);
    return outer;
}

SceneChunk Base(const EmitterBaseFields& f) {
    SceneChunk c(kEmitterBaseChunk);
    c.U32(1).String(f.name).U32(f.particleType).U16(f.motionMode);
    // Writes a chunk of names with one sub-chunk per name. With no names and a negative count the
    // chunk is left out; a count of 0 or more forces it, so no names with a count of 3 gives a
    // list that states 3 and holds none.
    auto list = [&](uint32_t id, uint32_t entry, const std::vector<std::string>& names, int64_t count) {
        if (names.empty() && count < 0) return;
        SceneChunk& l = c.Child(id);
        l.U32(1).U32(count < 0 ? static_cast<uint32_t>(names.size()) : static_cast<uint32_t>(count));
        for (const std::string& n : names) l.Child(entry).U32(1).String(n);
    };
    list(0x15640, 0x15641, f.forces, f.forceCount);
    // Collisions always state their real count; forces alone can be given a false one.
    list(0x15740, 0x15741, f.collisions, -1);
    return c;
}

// With writeStates false, as for the point part of a sprite emitter, the blend states are left out
// and counted as 0, because the sprite chunk around it writes its own. A declaredBlendStates of 0
// or more replaces the count in either case.
SceneChunk PointEmitterChunk(const PointEmitterFields& f, bool writeStates) {
    SceneChunk c(kPointEmitterChunk);
    const uint32_t states = writeStates ? static_cast<uint32_t>(f.blendStates.size()) : 0;
    c.U32(1).String(f.name).String(f.shader)
        .U32(f.declaredBlendStates < 0 ? states : static_cast<uint32_t>(f.declaredBlendStates));
    for (const GeneratorFields& g : f.generators) c.Add(Generator(g));
    Float(c, 0x15214, f.speedLife);
    Float(c, 0x15217, f.weightLife);
    if (f.colour) c.Add(ColourChannel(0x15218, {{0, *f.colour}}));
    Float(c, 0x15219, f.colourVariance);
    if (f.colourLife) c.Add(ColourChannel(0x1521a, *f.colourLife));
    Float(c, 0x1521b, f.opacity);
    Float(c, 0x1521c, f.opacityVariance);
    Float(c, 0x1521d, f.opacityLife);
    // The flag decides whether there is a placement at all; position and path are not looked at
    // when it is false.
    if (f.translation) c.Add(Translation(0x15227, f.position, f.path));
    if (f.rotation) c.Add(Rotation(0x15228));
    if (f.base) c.Add(Base(*f.base));
    if (writeStates)
        for (const PointBlendFields& b : f.blendStates) c.Add(PointBlend(b));
    return c;
}

}  // namespace

// The emitter and its base each write a name, so both are set. The base must already be there in a
// default emitter, as it is used unchecked.
EmitterFields PointEmitter(const std::string& name, uint32_t type, uint16_t mode) {
    EmitterFields e;
    e.point.name = e.point.base->name = name;
    e.point.base->particleType = type;
    e.point.base->motionMode = mode;
    return e;
}

// Three nested chunks carry the name: the sprite emitter, its point emitter and that one's base.
// Particle type 2 goes with the sprite flag, the same pairing that CurrentLayoutTwin makes.
EmitterFields SpriteEmitter(const std::string& name) {
    EmitterFields e;
    e.sprite = true;
    e.sprites.name = e.sprites.point.name = e.sprites.point.base->name = name;
    e.sprites.point.base->particleType = 2;
    return e;
}

// The name comes before the leading 1 here, the reverse of the emitter chunks. A negative
// declaredEmitters stands for the real count; other values are written unchecked. Signed frame
// numbers keep their bit pattern.
SceneChunk ParticleSystemChunk(const ParticleSystemFields& f) {
    SceneChunk c(kParticleSystemChunk);
    const uint32_t count = static_cast<uint32_t>(f.emitters.size());
    c.String(f.name).U32(1).U32(f.declaredEmitters < 0 ? count : static_cast<uint32_t>(f.declaredEmitters));
    c.F32(f.frameRate).U32(static_cast<uint32_t>(f.numFrames)).U32(static_cast<uint32_t>(f.lifeFrames));
    c.U32(static_cast<uint32_t>(f.preloadFrames)).U16(f.cyclic).U16(f.sortEmitters);
    for (const EmitterFields& e : f.emitters) {
        // An emitter holds both a point and a sprite description, and this flag picks the one that
        // is written; changes to the other have no effect.
        if (!e.sprite) {
            c.Add(PointEmitterChunk(e.point, true));
            continue;
        }
        const SpriteEmitterFields& s = e.sprites;
        SceneChunk& sc = c.Child(kSpriteEmitterChunk);
        const uint32_t states = static_cast<uint32_t>(s.blendStates.size());
        sc.U32(1).String(s.name).U32(s.rotationMode).F32(s.initialAngle).U32(static_cast<uint32_t>(s.framesPerTexFrame));
        sc.U32(s.numTexFrames).U32(s.declaredBlendStates < 0 ? states : static_cast<uint32_t>(s.declaredBlendStates));
        // The point part goes in without its blend states, which follow below as sprite states
        // that each nest a point state.
        sc.Add(PointEmitterChunk(s.point, false));
        for (const SpriteBlendFields& b : s.blendStates) sc.Add(SpriteBlend(b));
        Float(sc, 0x15220, s.sizeLife);
        Float(sc, 0x15223, s.spinLife);
    }
    if (f.transform) c.Add(ParticleMatrixChunk(*f.transform));
    return c;
}

// ---- Older particle systems ----

namespace {

// Picks the older id from the newer kind, with 0x2128 for any kind but plane and sphere. The
// distance spread, width and depth channels are not written in this layout.
SceneChunk GeneratorV13(const GeneratorFields& f) {
    const uint32_t id = f.kind == kPlaneGeneratorChunk ? 0x2129 : f.kind == kSphereGeneratorChunk ? 0x212a : 0x2128;
    SceneChunk c(id);
    c.U32(1);
    if (f.kind == kPlaneGeneratorChunk) {
        for (float v : f.uAxis) c.F32(v);
        for (float v : f.vAxis) c.F32(v);
    }
    if (f.kind == kSphereGeneratorChunk) {
        c.F32(f.radius);
        // Id 0x212e holds the radius for a sphere but the theta spread for the other kinds, so it
        // can be told apart only by the chunk around it.
        Float(c, 0x212e, f.radiusChannel);
        return c;
    }
    Float(c, 0x212e, f.thetaSpread);
    Float(c, 0x212f, f.phiSpread);
    return c;
}

// The channels are split over two levels: life, speed, weight, emission, generators and placement
// go into a nested emission chunk, while size, spin, opacity and colour stay in the emitter.
// Clearing f.emission therefore drops the whole first group, however its fields are set.
SceneChunk EmitterV13Chunk(const EmitterV13Fields& f) {
    SceneChunk c(kEmitterV13Chunk);
    c.U32(1).String(f.name).U32(f.particleType).U32(f.rotationMode).F32(f.initialAngle).U32(0);
    c.F32(f.framesPerTexFrame).U32(f.numTexFrames).String(f.shader);
    if (f.emission) {
        SceneChunk e(kEmissionV13Chunk);
        e.U32(1).String(f.emissionName).U16(f.motionMode);
        Float(e, 0x2110, f.life);
        Float(e, 0x2111, f.speed);
        Float(e, 0x2112, f.weight);
        Float(e, 0x2113, f.lifeVariance);
        Float(e, 0x2114, f.speedVariance);
        Float(e, 0x2115, f.weightVariance);
        Float(e, 0x2117, f.speedLife);
        Float(e, 0x2118, f.weightLife);
        Float(e, 0x2119, f.maxParticles);
        Float(e, 0x211a, f.emissionRate);
        Float(e, 0x212b, f.gravity);
        for (const GeneratorFields& g : f.generators) e.Add(GeneratorV13(g));
        if (f.translation) e.Add(Translation(0x2130, f.position, f.path));
        if (f.rotation) e.Add(Rotation(0x2131));
        // Added after the regular sub-chunks, so an extra chunk with an id already used comes
        // second. The emitter's own extras below follow the same order.
        for (const SceneChunk& extra : f.emissionExtra) e.Add(extra);
        c.Add(std::move(e));
    }
    Float(c, 0x211b, f.size);
    Float(c, 0x211c, f.spin);
    Float(c, 0x211d, f.opacity);
    if (f.colour) c.Add(ColourChannel(0x211e, {{0, *f.colour}}));
    Float(c, 0x211f, f.sizeVariance);
    Float(c, 0x2120, f.spinVariance);
    Float(c, 0x2121, f.opacityVariance);
    Float(c, 0x2122, f.colourVariance);
    Float(c, 0x2123, f.sizeLife);
    Float(c, 0x2124, f.spinLife);
    Float(c, 0x2125, f.opacityLife);
    if (f.colourLife) c.Add(ColourChannel(0x2126, *f.colourLife));
    for (const SceneChunk& extra : f.emitterExtra) c.Add(extra);
    return c;
}

}  // namespace

// Differs from the newer header by a 16-bit 0 between the leading 1 and the emitter count, and has
// no transform at the end.
SceneChunk ParticleSystemV13Chunk(const ParticleSystemV13Fields& f) {
    SceneChunk c(kParticleSystemV13Chunk);
    const uint32_t count = static_cast<uint32_t>(f.emitters.size());
    c.String(f.name).U32(1).U16(0).U32(f.declaredEmitters < 0 ? count : static_cast<uint32_t>(f.declaredEmitters));
    c.F32(f.frameRate).U32(static_cast<uint32_t>(f.numFrames)).U32(static_cast<uint32_t>(f.lifeFrames));
    c.U32(static_cast<uint32_t>(f.preloadFrames)).U16(f.cyclic).U16(f.sortEmitters);
    for (const EmitterV13Fields& e : f.emitters) c.Add(EmitterV13Chunk(e));
    return c;
}

// The emission chunk has its own name, which CurrentLayoutTwin later takes for the emitter's base.
EmitterV13Fields EmitterV13(const std::string& name, uint32_t type, uint16_t mode) {
    EmitterV13Fields e;
    e.name = e.emissionName = name;
    e.particleType = type;
    e.motionMode = mode;
    return e;
}

// Restates an older system in the newer structs, emitter by emitter, so that ParticleSystemChunk
// can write it. Each older emitter becomes one with a single blend state. The emissionExtra and
// emitterExtra chunks are not carried over.
ParticleSystemFields CurrentLayoutTwin(const ParticleSystemV13Fields& v) {
    ParticleSystemFields f;
    f.name = v.name;
    f.declaredEmitters = v.declaredEmitters;
    f.frameRate = v.frameRate;
    // A length of 0 takes the life length instead: numFrames 0 with lifeFrames 30 gives 30.
    f.numFrames = v.numFrames == 0 ? v.lifeFrames : v.numFrames;
    f.lifeFrames = v.lifeFrames;
    f.preloadFrames = v.preloadFrames;
    f.cyclic = v.cyclic;
    f.sortEmitters = v.sortEmitters;
    for (const EmitterV13Fields& e : v.emitters) {
        PointEmitterFields p;
        p.name = e.name;
        p.shader = e.shader;
        // A default emitter comes with a generator, which would otherwise appear in the twin of an
        // emitter that has none.
        p.generators.clear();
        if (!e.generators.empty()) {
            // Of several generators the last one counts. The channels reset below would otherwise
            // bring along whatever the older struct held in them.
            GeneratorFields g = e.generators.back();
            g.distanceSpread.reset(), g.width.reset(), g.depth.reset(), g.radiusChannel.reset();
            p.generators.push_back(g);
        }
        p.colour = e.colour;
        p.colourLife = e.colourLife;
        p.opacity = e.opacity, p.colourVariance = e.colourVariance, p.opacityVariance = e.opacityVariance;
        p.speedLife = e.speedLife, p.weightLife = e.weightLife, p.opacityLife = e.opacityLife;
        p.translation = e.translation, p.position = e.position, p.path = e.path, p.rotation = e.rotation;
        p.base->name = e.emission ? e.emissionName : e.name;
        p.base->particleType = e.particleType;
        p.base->motionMode = e.motionMode;
        PointBlendFields b;
        b.life = e.life, b.lifeVariance = e.lifeVariance, b.speed = e.speed, b.speedVariance = e.speedVariance;
        b.weight = e.weight, b.weightVariance = e.weightVariance, b.maxParticles = e.maxParticles;
        // The older layout has no drag channel, so the twin states a drag of 0 explicitly.
        b.emissionRate = e.emissionRate, b.gravity = e.gravity, b.drag = Key(0.0f);
        EmitterFields out;
        if (e.particleType == 2) {
            out.sprite = true;
            SpriteEmitterFields& s = out.sprites;
            s.name = e.name;
            s.rotationMode = e.rotationMode;
            s.initialAngle = e.initialAngle;
            // The older value is a float and the newer one an integer: 2.5 is cut to 2, and
            // anything below 1, such as 0.5, becomes 1.
            s.framesPerTexFrame = e.framesPerTexFrame >= 1.0f ? static_cast<int32_t>(e.framesPerTexFrame) : 1;
            s.numTexFrames = e.numTexFrames;
            // p still has its default blend states here. They do no harm, as a sprite's point part
            // is written without them.
            s.point = p;
            SpriteBlendFields sb;
            sb.point = b;
            sb.size = e.size, sb.sizeVariance = e.sizeVariance;
            // A missing spin or spin variance becomes a key of 0, while a missing size stays
            // missing.
            sb.spin = e.spin ? e.spin : Key(0.0f);
            sb.spinVariance = e.spinVariance ? e.spinVariance : Key(0.0f);
            s.blendStates = {sb};
            s.sizeLife = e.sizeLife, s.spinLife = e.spinLife;
        } else {
            p.blendStates = {b};
            out.point = p;
        }
        f.emitters.push_back(out);
    }
    return f;
}

// Each case is a system of one emitter with a single gap or oddity. It is stored as fields, not as
// a chunk, so that callers can write it or pass it to CurrentLayoutTwin.
std::vector<BrokenParticleSystemV13> BrokenParticleSystemsV13(const std::string& name) {
    std::vector<BrokenParticleSystemV13> out;
    auto add = [&](const std::string& what, const EmitterV13Fields& e, bool dropped, bool warns = true) {
        ParticleSystemV13Fields f;
        // The number is the case's index, since the entry is not yet added: "old" gives old0, old1
        // and so on. A new case in the middle renames those after it.
        f.name = name + std::to_string(out.size());
        f.emitters = {e};
        out.push_back({what, f, dropped, warns});
    };
    const EmitterV13Fields point = EmitterV13("points", 0, 0), sprite = EmitterV13("sprites", 2, 0);
    struct Gap {
        const char* what;
        // A pointer to the member lets one loop clear a different channel in each case.
        Keys EmitterV13Fields::*keys;
        bool sprite;
    };
    const Gap gaps[] = {
        {"no life 0x2110", &EmitterV13Fields::life, false},
        {"no speed 0x2111", &EmitterV13Fields::speed, false},
        {"no weight 0x2112", &EmitterV13Fields::weight, false},
        {"no life variance 0x2113", &EmitterV13Fields::lifeVariance, false},
        {"no speed variance 0x2114", &EmitterV13Fields::speedVariance, false},
        {"no weight variance 0x2115", &EmitterV13Fields::weightVariance, false},
        {"no maxParticles 0x2119", &EmitterV13Fields::maxParticles, false},
        {"no emission rate 0x211a", &EmitterV13Fields::emissionRate, false},
        {"no gravity 0x212b", &EmitterV13Fields::gravity, false},
        {"no opacity 0x211d", &EmitterV13Fields::opacity, false},
        {"no opacity variance 0x2121", &EmitterV13Fields::opacityVariance, false},
        {"no colour variance 0x2122", &EmitterV13Fields::colourVariance, false},
        {"no size 0x211b", &EmitterV13Fields::size, true},
        {"no size variance 0x211f", &EmitterV13Fields::sizeVariance, true},
    };
    for (const Gap& gap : gaps) {
        // The two size cases start from the sprite emitter, because CurrentLayoutTwin carries size
        // over for type 2 alone.
        EmitterV13Fields e = gap.sprite ? sprite : point;
        (e.*gap.keys).reset();
        add(gap.what, e, false);
    }
    EmitterV13Fields e = point;
    e.colour.reset();
    add("no colour 0x211e", e, false);
    e = point;
    e.generators.clear();
    add("no generator", e, true);
    e = point;
    e.translation = false;
    add("no translation 0x2130", e, false);
    e = point;
    e.rotation = false;
    add("no rotation 0x2131", e, false);
    e = point;
    e.emission = false;
    add("no emission chunk", e, true);
    for (uint32_t type : {3u, 5u}) add("particle type " + std::to_string(type), EmitterV13("points", type, 0), true);
    add("a frame rate of 0", point, false);
    // The frame rate belongs to the system, and `add` takes just an emitter, so the entry is
    // changed afterwards. This has to follow its `add` directly, while that entry is still the
    // last.
    out.back().fields.frameRate = 0.0f;
    e = sprite;
    // These extra chunks reuse ids that EmitterV13Chunk writes from the regular fields, so the
    // repeats come after the regular ones.
    e.emissionExtra = {FloatChannelChunk(0x2110, {{0, 20.0f}}), FloatChannelChunk(0x2119, {{0, 5.0f}})};
    e.emitterExtra = {FloatChannelChunk(0x211d, {{0, 0.5f}}), FloatChannelChunk(0x211b, {{0, 0.3f}}),
                      ColourChannel(0x211e, {{0, 0xFF00FF00u}}), FloatChannelChunk(0x2125, {{0, 1.0f}}),
                      FloatChannelChunk(0x2125, {{0, 0.5f}})};
    // Three generators of different kinds in one emission chunk; CurrentLayoutTwin keeps the last,
    // the plane.
    e.generators = {GeneratorFields{}, GeneratorFields{}, GeneratorFields{}};
    e.generators[1].kind = kSphereGeneratorChunk;
    e.generators[2].kind = kPlaneGeneratorChunk;
    add("repeated channel, colour and generator sub-chunks", e, false, false);
    return out;
}

SceneChunk SampleParticleSystemScene() {
    SceneChunk root = SampleParticleScene();
    ParticleSystemFields fountain;
    fountain.name = "fountain";
    fountain.cyclic = 1;
    fountain.numFrames = 60;
    EmitterFields spray = PointEmitter("spray", 0, 2);
    // These names, and "floor" below, belong to chunks that SampleParticleScene has already put
    // under the same root.
    spray.point.base->forces = {"pull", "wind"};
    spray.point.base->collisions = {"floor"};
    spray.point.blendStates[0].emissionRate = Key(3.0f);
    spray.point.blendStates[0].gravity = Key(-0.01f);
    spray.point.generators[0].thetaSpread = Key(0.5f);
    spray.point.generators[0].phiSpread = Key(0.5f);
    spray.point.colourVariance = Key(40.0f);
    spray.point.opacityLife = FloatKeys{{0, 1.0f}, {30, 0.0f}};
    fountain.emitters.push_back(spray);
    EmitterFields trail = PointEmitter("trail", 1, 0);
    trail.point.generators[0].kind = kPlaneGeneratorChunk;
    // Copies the first state before the second is changed, so the two differ in emission rate and
    // drag alone. Passing push_back an element of its own vector is allowed, even when it has to
    // grow.
    trail.point.blendStates.push_back(trail.point.blendStates[0]);
    trail.point.blendStates[1].emissionRate = Key(0.6f);
    trail.point.blendStates[1].drag = Key(0.2f);
    trail.point.path = {{0, {0, 0, 0}}, {30, {2, 1, 0}}, {60, {0, 0, 0}}};
    fountain.emitters.push_back(trail);
    fountain.transform = Placed(0.0f, 0.5f, 2.0f);
    root.Add(ParticleSystemChunk(fountain));

    ParticleSystemFields sparks;
    sparks.name = "sparks";
    sparks.sortEmitters = 1;
    sparks.preloadFrames = 5;
    // The loop number sets the rotation mode, the motion mode and the place: mode 2 sits at (2, 0,
    // 5).
    for (uint32_t mode = 0; mode < 3; ++mode) {
        EmitterFields e = SpriteEmitter("sprite" + std::to_string(mode));
        e.sprites.rotationMode = mode;
        e.sprites.numTexFrames = 4;
        e.sprites.framesPerTexFrame = 2;
        e.sprites.point.position = {static_cast<float>(mode), 0.0f, 3.0f + static_cast<float>(mode)};
        e.sprites.point.generators[0].kind = kSphereGeneratorChunk;
        e.sprites.point.base->motionMode = static_cast<uint16_t>(mode);
        e.sprites.blendStates[0].spin = Key(0.1f);
        e.sprites.sizeLife = FloatKeys{{0, 0.5f}, {30, 2.0f}};
        sparks.emitters.push_back(e);
    }
    EmitterFields local = PointEmitter("local", 0, 1);
    local.point.colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFFFF8000u}, {30, 0x00FFFFFFu}};
    sparks.emitters.push_back(local);
    root.Add(ParticleSystemChunk(sparks));

    ParticleSystemV13Fields embers;
    embers.name = "embers";
    embers.cyclic = 1;
    // With a length of 0 this system takes the case in which CurrentLayoutTwin falls back to
    // lifeFrames.
    embers.numFrames = 0;
    EmitterV13Fields glow = EmitterV13("glow", 0, 2);
    glow.emissionRate = Key(2.5f);
    glow.gravity = Key(-0.01f);
    glow.generators[0].thetaSpread = Key(0.4f);
    glow.colourLife = std::vector<std::pair<uint16_t, uint32_t>>{{0, 0xFFFFC040u}, {30, 0x00FF2000u}};
    embers.emitters.push_back(glow);
    EmitterV13Fields streaks = EmitterV13("streaks", 1, 0);
    streaks.generators[0].kind = kPlaneGeneratorChunk;
    streaks.path = {{0, {0, 0, 0}}, {30, {1, 2, 0}}};
    embers.emitters.push_back(streaks);
    EmitterV13Fields flakes = EmitterV13("flakes", 2, 1);
    flakes.rotationMode = 2;
    // A fractional value, which this layout can hold as it is and CurrentLayoutTwin cuts to 2.
    flakes.framesPerTexFrame = 2.5f;
    flakes.numTexFrames = 4;
    flakes.generators[0].kind = kSphereGeneratorChunk;
    flakes.spin = Key(0.2f);
    flakes.sizeLife = FloatKeys{{0, 0.5f}, {30, 2.0f}};
    embers.emitters.push_back(flakes);
    root.Add(ParticleSystemV13Chunk(embers));
    for (const BrokenParticleSystemV13& broken : BrokenParticleSystemsV13("old"))
        root.Add(ParticleSystemV13Chunk(broken.fields));
    return root;
}

}  // namespace zvtools
