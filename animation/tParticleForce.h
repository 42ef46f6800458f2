// Particle forces: named effects with a frame clock and a placement that change the velocity of
// the live particles of every emitter listing them. The point force pulls particles toward its
// centre (or pushes them away) within a range, shaped by a fall-off table indexed by the squared
// distance ratio; the plane force pushes particles on its front side toward the plane, everywhere
// or only over a rectangle, shaped by the table indexed by the distance ratio. Range and strength
// are float channels over the force's frames, scaled by two biases.
//
// A force acts in the frame localMatrix x worldMatrix; worldMatrix is the matrix of its last
// Update (the render context's world matrix when none is given: the identity without a context).
#pragma once
#include <array>
#include <cstddef>
#include <typeinfo>

#include <emmintrin.h>

#include "math/orvMathVector.h"
#include "tEffect.h"
#include "tParticle.h"
#include "tParticleFloatChannel.h"

namespace m3d {
// (1 - i / n) to the power, for i = 0 to n - 1.
template <int N, int Power>
constexpr std::array<float, N> FallOffTable() {
    std::array<float, N> table{};
    for (int i = 0; i < N; ++i) {
        const double base = 1.0 - static_cast<double>(i) / N;
        double value = 1.0;
        for (int k = 0; k < Power; ++k) value *= base;
        table[static_cast<size_t>(i)] = static_cast<float>(value);
    }
    return table;
}
}  // namespace m3d

enum m3dParticleForceBias : int {
    M3D_FORCE_BIAS_STRENGTH = 0,
    M3D_FORCE_BIAS_RANGE = 1,
};

enum m3dParticleForceDistanceFallOffType : int {
    M3D_FALLOFF_NONE = 0,
    M3D_FALLOFF_LINEAR = 1,
    M3D_FALLOFF_SQUARED = 2,
    M3D_FALLOFF_CUBIC = 3,
    M3D_FALLOFF_QUADRIC = 4,
};

// The fall-off entry for a ratio of 0 to 1: (entries - 1) x numerator / denominator, truncated. A
// product that overflows against an infinite denominator (not a number then) takes entry 0, where
// the ratio lies.
inline int m3dFallOffIndex(float steps, float numerator, float denominator) {
    const float x = steps * numerator / denominator;
    return x <= steps ? static_cast<int>(x) : 0;
}

// What one force does to each particle in one call of UpdateParticles, worked out once a call:
// UpdateParticles runs it over the pool, and an emitter instance may run it particle by particle
// between its own steps (each particle only ever sees its own values change).
struct tParticleForceStep {
    typedef OrvanicMathLibrary::Vector4 Vector4;
    enum Kind { NOTHING, PULL_ALL, PULL_IN_RANGE, PLANE };

    // The velocity changes of `count` particles.
    void Run(tParticle* const* particles, int count) const;
    // The velocity change of one particle by a force of kind K.
    template <Kind K>
    void Step(tParticle* p) const;

    Kind kind = NOTHING;
    float x = 0, y = 0, z = 0, w = 0;  // the centre (pulls) or the plane
    float frames = 0, strength = 0;
    float pull = 0;           // frames x strength, for a pull without a range
    float range = 0, r2 = 0;  // the plane's range, the pull's range squared
    float steps = 0;          // fall-off entries - 1
    const float* table = nullptr;
    const Vector4* edgePlanes = nullptr;  // a finite plane's rectangle, else null
};

class tParticleForce : public tEffect {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;
    typedef OrvanicMathLibrary::Vector4 Vector4;

    static constexpr float DEFAULT_FRAME_PERIOD = 1000.0f / 30.0f;

    tParticleForce() = default;
    ~tParticleForce() override = default;

    // Effect operations.
    // Updates under the context's world matrix when there was no update since the last display.
    void Display() override;
    void SetFrame(float f) override { frame = f; }
    float GetFrame() override { return frame; }
    // frame += milliseconds / framePeriod.
    void Advance(float milliseconds) override { frame += milliseconds / framePeriod; }
    // Frame 0, then an update under the context's world matrix.
    void Reset() override;
    void SetVisibility(bool on) override { visible = on; }
    // True when not cyclic and past the last frame.
    bool LastFrameReached() override { return !cyclic && frame > numFrames; }

    // Force operations.
    virtual void SetBias(m3dParticleForceBias, float) {}
    virtual float GetBias(m3dParticleForceBias) { return 0.0f; }
    // A cyclic force's frame wraps into 0 to numFrames; worldMatrix = *world (null: the context's).
    virtual void Update(const Matrix* world);
    // Changes the velocities of the pool's live particles for `frames` elapsed frames.
    virtual void UpdateParticles(tParticleArray*, float) {}
    // The step UpdateParticles(pool, frames) runs on every live particle; false when the force
    // does not work particle by particle (a kind that overrides UpdateParticles alone).
    virtual bool PrepareStep(tParticleForceStep* step, float) const {
        step->kind = tParticleForceStep::NOTHING;
        return typeid(*this) == typeid(tParticleForce);
    }

    bool needsUpdate = true;
    float frame = 0.0f;
    float framePeriod = DEFAULT_FRAME_PERIOD;  // milliseconds per frame
    float numFrames = 0.0f;
    bool cyclic = false;
    bool visible = true;
    Matrix localMatrix = OrvanicMathLibrary::identity;
    Matrix worldMatrix = OrvanicMathLibrary::identity;
};

class tParticlePointForce : public tParticleForce {
public:
    static constexpr int noFallOffTableSize = 1;
    static constexpr int linearFallOffTableSize = 32;
    static constexpr int squaredFallOffTableSize = 16;
    static constexpr int cubicFallOffTableSize = 16;
    static constexpr int quadricFallOffTableSize = 16;
    // Entry i: 1; 1 - i/32; (1 - i/16) squared, cubed and to the fourth. None reaches 0.
    static constexpr std::array<float, noFallOffTableSize> noFallOffTable = {1.0f};
    static constexpr auto linearFallOffTable = m3d::FallOffTable<linearFallOffTableSize, 1>();
    static constexpr auto squaredFallOffTable = m3d::FallOffTable<squaredFallOffTableSize, 2>();
    static constexpr auto cubicFallOffTable = m3d::FallOffTable<cubicFallOffTableSize, 3>();
    static constexpr auto quadricFallOffTable = m3d::FallOffTable<quadricFallOffTableSize, 4>();

    tParticlePointForce() = default;
    ~tParticlePointForce() override;

    // Strength takes any value (negative pushes); range only 0 or more. Others are ignored.
    void SetBias(m3dParticleForceBias bias, float value) override;
    float GetBias(m3dParticleForceBias bias) override;
    // Also range and strength: bias x channel at the frame (0 without a channel).
    void Update(const Matrix* world) override;
    // Range 0: nothing. Negative: every particle pulled by (centre - position) x frames x strength
    // x weight. Positive: those nearer than the range, the pull also x the fall-off entry.
    void UpdateParticles(tParticleArray* pool, float frames) override;
    bool PrepareStep(tParticleForceStep* step, float frames) const override;

    // Types 0 to 4 select their table; another type is stored and keeps the table.
    void SetDistanceFallOffType(int type);
    int GetDistanceFallOffType() const { return fallOffType; }
    const float* GetFallOffTable() const { return fallOffTable; }
    int GetFallOffTableSize() const { return fallOffTableSize; }

    // The force owns the channels it is given.
    void SetRangeChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(rangeChannel, channel); }
    void SetStrengthChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(strengthChannel, channel); }
    const tParticleFloatChannel* GetRangeChannel() const { return rangeChannel; }
    const tParticleFloatChannel* GetStrengthChannel() const { return strengthChannel; }

    float strengthBias = 1.0f;
    float rangeBias = 1.0f;
    float range = 0.0f;
    float strength = 1.0f;

protected:
    // The step of this force's UpdateParticles(pool, frames).
    void FillStep(tParticleForceStep* step, float frames) const;

    static float ChannelValue(const tParticleFloatChannel* channel, float frame) {
        return channel ? channel->GetValueOnFrame(frame) : 0.0f;
    }

    template <size_t N>
    void Select(const std::array<float, N>& table) {
        fallOffTable = table.data();
        fallOffTableSize = static_cast<int>(N);
    }

    int fallOffType = M3D_FALLOFF_NONE;
    const float* fallOffTable = noFallOffTable.data();
    int fallOffTableSize = noFallOffTableSize;
    tParticleFloatChannel* rangeChannel = nullptr;
    tParticleFloatChannel* strengthChannel = nullptr;
};

// The plane is the force's local x-z plane with its normal along local +y; a finite plane acts
// only over the rectangle of half extents halfWidth (x) and halfDepth (z), bounded by four edge
// planes that face inward for a positive range.
class tParticlePlaneForce : public tParticlePointForce {
public:
    tParticlePlaneForce() = default;
    ~tParticlePlaneForce() override;

    // Also the plane and, for a finite plane, halfWidth, halfDepth and the edge planes.
    void Update(const Matrix* world) override;
    // Range 0: nothing. Negative: every particle (inside the rectangle) gets velocity -= normal x
    // frames x strength x weight. Positive: those in front within the range, also x the fall-off
    // entry.
    void UpdateParticles(tParticleArray* pool, float frames) override;
    bool PrepareStep(tParticleForceStep* step, float frames) const override;

    void SetHalfWidthChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(halfWidthChannel, channel); }
    void SetHalfDepthChannel(tParticleFloatChannel* channel) { m3dReplaceChannel(halfDepthChannel, channel); }
    const tParticleFloatChannel* GetHalfWidthChannel() const { return halfWidthChannel; }
    const tParticleFloatChannel* GetHalfDepthChannel() const { return halfDepthChannel; }

    bool infinite = true;
    float halfWidth = 0.5f;
    float halfDepth = 0.5f;
    Vector4 edgePlanes[4] = {{-1, 0, 0, 0.5f}, {0, 0, -1, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}};
    Vector4 plane{0, 1, 0, 0};  // n . p + w is the signed distance

protected:
    void FillStep(tParticleForceStep* step, float frames) const;

private:
    tParticleFloatChannel* halfWidthChannel = nullptr;
    tParticleFloatChannel* halfDepthChannel = nullptr;
};

// ---- The step of one particle ----

// velocity += the x, y and z lanes of change.
inline void AddToVelocity(tParticle* p, __m128 change) {
    const __m128 v = _mm_add_ps(_mm_loadu_ps(&p->velocity.x), change);
    _mm_storel_pi(reinterpret_cast<__m64*>(&p->velocity.x), v);
    _mm_store_ss(&p->velocity.z, _mm_movehl_ps(v, v));
}

template <tParticleForceStep::Kind K>
inline void tParticleForceStep::Step(tParticle* p) const {
    // The pulls work on x, y and z in the lanes of one vector, each lane with the differences,
    // products and sums of its own component in the same order. Each load takes a vector and
    // the field after it in the record (the position: the previous position; the velocity: the
    // velocity before forces; the centre: w); that lane is not used.
    if constexpr (K == PULL_ALL) {
        const float s = pull * p->weight;
        const __m128 d = _mm_sub_ps(_mm_loadu_ps(&x), _mm_loadu_ps(&p->position.x));
        AddToVelocity(p, _mm_mul_ps(d, _mm_set1_ps(s)));
    } else if constexpr (K == PULL_IN_RANGE) {
        const __m128 d = _mm_sub_ps(_mm_loadu_ps(&x), _mm_loadu_ps(&p->position.x));
        const __m128 squares = _mm_mul_ps(d, d);
        // (dx dx + dy dy) + dz dz.
        const __m128 xy = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1)));
        const float q = _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(squares, squares)));
        if (!(q < r2)) return;
        // q / r2 lies below 1: the index stays below the table's size.
        const float s = frames * p->weight * strength * table[m3dFallOffIndex(steps, q, r2)];
        AddToVelocity(p, _mm_mul_ps(d, _mm_set1_ps(s)));
    } else if constexpr (K == PLANE) {
        float s = frames * strength * p->weight;
        if (range > 0.0f) {
            const float d = x * p->position.x + y * p->position.y + z * p->position.z + w;
            if (!(d > 0.0f && d <= range)) return;
            // d / range lies in (0, 1]: the index stays inside the table.
            s *= table[m3dFallOffIndex(steps, d, range)];
        }
        if (edgePlanes && !m3dInsideEdgePlanes(edgePlanes, p->position)) return;
        p->velocity.x -= x * s;
        p->velocity.y -= y * s;
        p->velocity.z -= z * s;
    }
}

inline void tParticleForceStep::Run(tParticle* const* particles, int count) const {
    // One loop per kind, with the kind's step inlined; a local copy of the step, which the
    // particles' stores cannot touch, keeps its values in registers.
    const tParticleForceStep step = *this;
    switch (kind) {
        case PULL_ALL:
            for (int i = 0; i < count; ++i) step.Step<PULL_ALL>(particles[i]);
            return;
        case PULL_IN_RANGE:
            for (int i = 0; i < count; ++i) step.Step<PULL_IN_RANGE>(particles[i]);
            return;
        case PLANE:
            for (int i = 0; i < count; ++i) step.Step<PLANE>(particles[i]);
            return;
        case NOTHING: return;
    }
}
