// Scene chunks of particle forces and collisions for tests, benchmarks and fuzz seeds, written
// from their fields: the force (0x15650 with the matrix 0x15F00), point force (0x15651 with range
// 0x15600 and strength 0x15601) and plane force (0x15652 with half-width 0x15602 and half-depth
// 0x15603), the collision (0x15750) and the plane collision (0x15751), the float-channel
// sub-chunks they hold (one nested chunk: u32 n, n s32 key frames, n f32 values), forces broken in
// one way each, and a sample scene of them all.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kParticleForceChunk = 0x15650;
inline constexpr uint32_t kParticlePointForceChunk = 0x15651;
inline constexpr uint32_t kParticlePlaneForceChunk = 0x15652;
inline constexpr uint32_t kForceRangeChunk = 0x15600;
inline constexpr uint32_t kForceStrengthChunk = 0x15601;
inline constexpr uint32_t kForceHalfWidthChunk = 0x15602;
inline constexpr uint32_t kForceHalfDepthChunk = 0x15603;
inline constexpr uint32_t kParticleCollisionChunk = 0x15750;
inline constexpr uint32_t kParticlePlaneCollisionChunk = 0x15751;
inline constexpr uint32_t kParticleMatrixChunk = 0x15F00;
// The id written on the nested chunk of a float channel (readers ignore it).
inline constexpr uint32_t kFloatKeysChunk = 0x15FFF;

typedef std::array<float, 16> Matrix16;
inline constexpr Matrix16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct FloatKey {
    int32_t frame;
    float value;
};
typedef std::vector<FloatKey> FloatKeys;

// A float-channel sub-chunk of the id; the count written is the keys' unless one is given.
SceneChunk FloatChannelChunk(uint32_t id, const FloatKeys& keys, int64_t statedCount = -1);
SceneChunk ParticleMatrixChunk(const Matrix16& rows);

struct ForceFields {
    std::string name = "force";
    float frameRate = 30.0f;
    int32_t frames = 30;
    uint16_t cyclic = 0;
    std::optional<Matrix16> matrix;  // the 0x15F00 sub-chunk, when set
};
SceneChunk ForceChunk(const ForceFields& fields);

struct PointForceFields {
    std::string name = "force";
    uint32_t fallOff = 0;
    std::optional<ForceFields> force = ForceFields{};  // the nested 0x15650 chunk
    std::optional<FloatKeys> range = FloatKeys{{0, 10.0f}};
    std::optional<FloatKeys> strength = FloatKeys{{0, 1.0f}};
    int64_t rangeCount = -1;  // the count written for the range channel, when set
};
SceneChunk PointForceChunk(const PointForceFields& fields);

struct PlaneForceFields {
    std::string name = "plane";
    uint16_t infinite = 1;
    std::optional<PointForceFields> point = PointForceFields{};  // the nested 0x15651 chunk
    std::optional<FloatKeys> halfWidth;
    std::optional<FloatKeys> halfDepth;
};
SceneChunk PlaneForceChunk(const PlaneForceFields& fields);

struct CollisionFields {
    std::string name = "collision";
    uint16_t response = 0;
    std::optional<Matrix16> matrix;
};
SceneChunk CollisionChunk(const CollisionFields& fields);

struct PlaneCollisionFields {
    std::string name = "floor";
    uint16_t infinite = 1;
    float halfWidth = 0.5f;
    float halfDepth = 0.5f;
    float bounce = 1.0f;
    float friction = 1.0f;
    std::optional<CollisionFields> collision = CollisionFields{};  // the nested 0x15750 chunk
};
SceneChunk PlaneCollisionChunk(const PlaneCollisionFields& fields);

struct BrokenParticleChunk {
    std::string what;
    SceneChunk chunk;
};
// Point and plane forces named `name`, broken in one way each: without range, strength or size
// channels, a channel whose count is larger than its chunk or 0, cyclic with 0 frames, a frame
// rate of 0 or below, own fields cut short.
std::vector<BrokenParticleChunk> BrokenForces(const std::string& name);

// ---- Particle systems (0x15000) ----
inline constexpr uint32_t kParticleSystemChunk = 0x15000;
inline constexpr uint32_t kPointEmitterChunk = 0x15401;
inline constexpr uint32_t kSpriteEmitterChunk = 0x15402;
inline constexpr uint32_t kEmitterBaseChunk = 0x15400;
inline constexpr uint32_t kPointBlendChunk = 0x15501;
inline constexpr uint32_t kSpriteBlendChunk = 0x15502;
inline constexpr uint32_t kPointGeneratorChunk = 0x15140;
inline constexpr uint32_t kPlaneGeneratorChunk = 0x15141;
inline constexpr uint32_t kSphereGeneratorChunk = 0x15142;

typedef std::optional<FloatKeys> Keys;
inline FloatKeys Key(float value) { return {{0, value}}; }

// A point blend state; every channel the instances read is present by default.
struct PointBlendFields {
    Keys life = Key(10.0f), lifeVariance = Key(0.0f), speed = Key(0.1f), speedVariance = Key(0.0f);
    Keys weight = Key(1.0f), weightVariance = Key(0.0f), maxParticles = Key(100.0f), emissionRate = Key(1.0f);
    Keys gravity = Key(0.0f), drag;
};
struct SpriteBlendFields {
    std::optional<PointBlendFields> point = PointBlendFields{};
    Keys size = Key(0.2f), sizeVariance = Key(0.0f), spin = Key(0.0f), spinVariance = Key(0.0f);
};
struct GeneratorFields {
    uint32_t kind = kPointGeneratorChunk;
    Keys thetaSpread = Key(0.0f), phiSpread = Key(0.0f), distanceSpread;
    std::array<float, 3> uAxis{1, 0, 0}, vAxis{0, 0, 1};  // plane
    Keys width, depth;                                    // plane
    float radius = 1.0f;                                  // sphere
    Keys radiusChannel;                                   // sphere
};
struct EmitterBaseFields {
    std::string name = "emitter";
    uint32_t particleType = 0;
    uint16_t motionMode = 0;
    std::vector<std::string> forces, collisions;  // names; empty: no list
    int64_t forceCount = -1;                      // the count written, when set
};
struct PointEmitterFields {
    std::string name = "emitter";
    std::string shader = "m3d_default";
    int64_t declaredBlendStates = -1;  // the blend states' count unless set
    std::vector<GeneratorFields> generators = {GeneratorFields{}};
    std::optional<uint32_t> colour = 0xFFFFFFFFu;  // 0x15218, one key
    std::optional<std::vector<std::pair<uint16_t, uint32_t>>> colourLife;  // 0x1521a keys
    Keys opacity, colourVariance, opacityVariance, speedLife, weightLife, opacityLife;
    bool translation = true;                // 0x15227, one key at `position`
    std::array<float, 3> position{0, 0, 0};
    std::vector<std::pair<uint16_t, std::array<float, 3>>> path;  // translation keys instead, when set
    bool rotation = true;  // 0x15228, one key of no turn
    std::optional<EmitterBaseFields> base = EmitterBaseFields{};
    std::vector<PointBlendFields> blendStates = {PointBlendFields{}};
};
struct SpriteEmitterFields {
    std::string name = "sprites";
    uint32_t rotationMode = 0;
    float initialAngle = 0.0f;
    int32_t framesPerTexFrame = 1;
    uint32_t numTexFrames = 1;
    int64_t declaredBlendStates = -1;
    PointEmitterFields point;  // its blend states are not written: the sprite's are
    std::vector<SpriteBlendFields> blendStates = {SpriteBlendFields{}};
    Keys sizeLife, spinLife;
};
struct EmitterFields {
    bool sprite = false;
    PointEmitterFields point;   // a point emitter, when not a sprite
    SpriteEmitterFields sprites;
};
struct ParticleSystemFields {
    std::string name = "system";
    int64_t declaredEmitters = -1;  // the emitters' count unless set
    float frameRate = 30.0f;
    int32_t numFrames = 100, lifeFrames = 30, preloadFrames = 0;
    uint16_t cyclic = 0, sortEmitters = 0;
    std::vector<EmitterFields> emitters;
    std::optional<Matrix16> transform;
};
SceneChunk ParticleSystemChunk(const ParticleSystemFields& fields);
// A point emitter of the type and mode, a sprite emitter, both fully written.
EmitterFields PointEmitter(const std::string& name, uint32_t type, uint16_t mode);
EmitterFields SpriteEmitter(const std::string& name);

// ---- Older particle systems (0x2100) ----
inline constexpr uint32_t kParticleSystemV13Chunk = 0x2100;
inline constexpr uint32_t kEmitterV13Chunk = 0x2102;
inline constexpr uint32_t kEmissionV13Chunk = 0x2101;

// One emitter chunk 0x2102 with its emission chunk 0x2101; every channel an instance reads is
// present by default. Generators take the kinds of the current layout and are written as
// 0x2128-0x212a (angle spreads 0x212e and 0x212f; a sphere's radiusChannel, when set, as a
// 0x212e sub-chunk that readers skip); their distance, width and depth channels are not written.
struct EmitterV13Fields {
    std::string name = "emitter";
    uint32_t particleType = 0;
    uint32_t rotationMode = 0;
    float initialAngle = 0.0f;
    float framesPerTexFrame = 1.0f;
    uint32_t numTexFrames = 1;
    std::string shader = "m3d_default";
    bool emission = true;  // the 0x2101 chunk
    std::string emissionName = "emitter";
    uint16_t motionMode = 0;
    Keys life = Key(10.0f), speed = Key(0.1f), weight = Key(1.0f), lifeVariance = Key(0.0f);
    Keys speedVariance = Key(0.0f), weightVariance = Key(0.0f), speedLife, weightLife;
    Keys maxParticles = Key(100.0f), emissionRate = Key(1.0f), gravity = Key(0.0f);
    std::vector<GeneratorFields> generators = {GeneratorFields{}};
    bool translation = true;  // 0x2130, one key at `position` (or the `path` keys)
    std::array<float, 3> position{0, 0, 0};
    std::vector<std::pair<uint16_t, std::array<float, 3>>> path;
    bool rotation = true;  // 0x2131, one key of no turn
    Keys size = Key(0.2f), spin, opacity = Key(1.0f), sizeVariance = Key(0.0f), spinVariance;
    Keys opacityVariance = Key(0.0f), colourVariance = Key(0.0f), sizeLife, spinLife, opacityLife;
    std::optional<uint32_t> colour = 0xFFFFFFFFu;                          // 0x211e, one key
    std::optional<std::vector<std::pair<uint16_t, uint32_t>>> colourLife;  // 0x2126 keys
    // Written after the others, in the emission chunk and in the emitter chunk.
    std::vector<SceneChunk> emissionExtra, emitterExtra;
};
struct ParticleSystemV13Fields {
    std::string name = "system";
    int64_t declaredEmitters = -1;  // the emitters' count unless set
    float frameRate = 30.0f;
    int32_t numFrames = 100, lifeFrames = 30, preloadFrames = 0;
    uint16_t cyclic = 0, sortEmitters = 0;
    std::vector<EmitterV13Fields> emitters;
};
SceneChunk ParticleSystemV13Chunk(const ParticleSystemV13Fields& fields);
// An older emitter of the type and mode; type 2 is a sprite emitter.
EmitterV13Fields EmitterV13(const std::string& name, uint32_t type, uint16_t mode);
// The same system in the current layout: the emission chunk's name and fields, the last
// generator, drag 0, no forces or collisions, no transform, framesPerTexFrame truncated and
// numFrames 0 written as lifeFrames.
ParticleSystemFields CurrentLayoutTwin(const ParticleSystemV13Fields& fields);

struct BrokenParticleSystemV13 {
    std::string what;
    ParticleSystemV13Fields fields;
    bool dropped;  // whether its one emitter is dropped
    bool warns;    // whether the loader warns
};
// One-emitter systems named `name` + a number, broken in one way each: every sub-chunk the
// emitters need left out in turn (the sprite ones from a sprite), no generator, no placement, no
// emission chunk, particle types 3 and 5, a frame rate of 0, repeated channel, colour and
// generator sub-chunks.
std::vector<BrokenParticleSystemV13> BrokenParticleSystemsV13(const std::string& name);

// Point forces of every fall-off type, plane forces infinite and finite (one cyclic, one placed by
// a matrix), kill and bounce plane collisions (one finite, one placed), a plain force and
// collision, and the broken forces.
SceneChunk SampleParticleScene();
// The sample scene of forces and collisions, then particle systems that use them: point emitters
// of each motion mode (mode 2 with two forces and a collision) on point, plane and sphere
// generators, a line emitter with two blend states, and sprite emitters of each rotation mode
// with several texture frames; one system cyclic, one sorting its emitters, one preloaded. Then
// older systems: points, lines and sprites on the three generators, and a few broken ones.
SceneChunk SampleParticleSystemScene();

}  // namespace zvtools
