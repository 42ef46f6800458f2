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

// ---- Particle systems ----

namespace {

void Float(SceneChunk& c, uint32_t id, const Keys& keys) {
    if (keys) c.Add(FloatChannelChunk(id, *keys));
}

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

SceneChunk Generator(const GeneratorFields& f) {
    SceneChunk c(f.kind);
    c.U32(1);
    if (f.kind == kPlaneGeneratorChunk)
        for (float v : f.uAxis) c.F32(v);
    if (f.kind == kPlaneGeneratorChunk)
        for (float v : f.vAxis) c.F32(v);
    if (f.kind == kSphereGeneratorChunk) c.F32(f.radius);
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

SceneChunk ColourChannel(uint32_t id, const std::vector<std::pair<uint16_t, uint32_t>>& keys) {
    SceneChunk outer(id);
    SceneChunk& inner = outer.Child(0x4216);
    inner.U32(static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) inner.U16(k.first);
    for (const auto& k : keys) inner.U32(k.second);
    return outer;
}

SceneChunk Base(const EmitterBaseFields& f) {
    SceneChunk c(kEmitterBaseChunk);
    c.U32(1).String(f.name).U32(f.particleType).U16(f.motionMode);
    auto list = [&](uint32_t id, uint32_t entry, const std::vector<std::string>& names, int64_t count) {
        if (names.empty() && count < 0) return;
        SceneChunk& l = c.Child(id);
        l.U32(1).U32(count < 0 ? static_cast<uint32_t>(names.size()) : static_cast<uint32_t>(count));
        for (const std::string& n : names) l.Child(entry).U32(1).String(n);
    };
    list(0x15640, 0x15641, f.forces, f.forceCount);
    list(0x15740, 0x15741, f.collisions, -1);
    return c;
}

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
    if (f.translation) {
        SceneChunk& t = c.Child(0x15227).Child(0x4801);
        std::vector<std::pair<uint16_t, std::array<float, 3>>> keys = f.path;
        if (keys.empty()) keys.push_back({0, f.position});
        t.U32(static_cast<uint32_t>(keys.size()));
        for (const auto& k : keys) t.U16(k.first);
        for (const auto& k : keys) t.F32(k.second[0]).F32(k.second[1]).F32(k.second[2]);
    }
    if (f.rotation) c.Child(0x15228).Child(0x4803).U32(1).U16(0).U32(0);
    if (f.base) c.Add(Base(*f.base));
    if (writeStates)
        for (const PointBlendFields& b : f.blendStates) c.Add(PointBlend(b));
    return c;
}

}  // namespace

EmitterFields PointEmitter(const std::string& name, uint32_t type, uint16_t mode) {
    EmitterFields e;
    e.point.name = e.point.base->name = name;
    e.point.base->particleType = type;
    e.point.base->motionMode = mode;
    return e;
}

EmitterFields SpriteEmitter(const std::string& name) {
    EmitterFields e;
    e.sprite = true;
    e.sprites.name = e.sprites.point.name = e.sprites.point.base->name = name;
    e.sprites.point.base->particleType = 2;
    return e;
}

SceneChunk ParticleSystemChunk(const ParticleSystemFields& f) {
    SceneChunk c(kParticleSystemChunk);
    const uint32_t count = static_cast<uint32_t>(f.emitters.size());
    c.String(f.name).U32(1).U32(f.declaredEmitters < 0 ? count : static_cast<uint32_t>(f.declaredEmitters));
    c.F32(f.frameRate).U32(static_cast<uint32_t>(f.numFrames)).U32(static_cast<uint32_t>(f.lifeFrames));
    c.U32(static_cast<uint32_t>(f.preloadFrames)).U16(f.cyclic).U16(f.sortEmitters);
    for (const EmitterFields& e : f.emitters) {
        if (!e.sprite) {
            c.Add(PointEmitterChunk(e.point, true));
            continue;
        }
        const SpriteEmitterFields& s = e.sprites;
        SceneChunk& sc = c.Child(kSpriteEmitterChunk);
        const uint32_t states = static_cast<uint32_t>(s.blendStates.size());
        sc.U32(1).String(s.name).U32(s.rotationMode).F32(s.initialAngle).U32(static_cast<uint32_t>(s.framesPerTexFrame));
        sc.U32(s.numTexFrames).U32(s.declaredBlendStates < 0 ? states : static_cast<uint32_t>(s.declaredBlendStates));
        sc.Add(PointEmitterChunk(s.point, false));
        for (const SpriteBlendFields& b : s.blendStates) sc.Add(SpriteBlend(b));
        Float(sc, 0x15220, s.sizeLife);
        Float(sc, 0x15223, s.spinLife);
    }
    if (f.transform) c.Add(ParticleMatrixChunk(*f.transform));
    return c;
}

SceneChunk SampleParticleSystemScene() {
    SceneChunk root = SampleParticleScene();
    ParticleSystemFields fountain;
    fountain.name = "fountain";
    fountain.cyclic = 1;
    fountain.numFrames = 60;
    EmitterFields spray = PointEmitter("spray", 0, 2);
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
    return root;
}

}  // namespace zvtools
