#include "tParticleForce.h"

#include <cmath>

#include "tParticle.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Vector4 Vector4;

// The fall-off entry for a ratio of 0 to 1: (entries - 1) x numerator / denominator, truncated. A
// product that overflows against an infinite denominator (not a number then) takes entry 0, where
// the ratio lies.
inline int FallOffIndex(float steps, float numerator, float denominator) {
    const float x = steps * numerator / denominator;
    return x <= steps ? static_cast<int>(x) : 0;
}

}  // namespace

// ---- Base ----

void tParticleForce::Display() {
    if (needsUpdate) Update(nullptr);
    needsUpdate = true;
}

void tParticleForce::Reset() {
    frame = 0.0f;
    Update(nullptr);
}

void tParticleForce::Update(const Matrix* world) {
    // fmod instead of repeated subtraction: the same frame, but a huge one cannot stall. A force
    // without frames does not wrap.
    if (cyclic && numFrames > 0.0f && frame >= numFrames) frame = std::fmod(frame, numFrames);
    worldMatrix = world ? *world : m3dParticleContextWorldMatrix();
    needsUpdate = false;
}

// ---- Point ----

tParticlePointForce::~tParticlePointForce() {
    delete rangeChannel;
    delete strengthChannel;
}

void tParticlePointForce::SetBias(m3dParticleForceBias bias, float value) {
    if (bias == M3D_FORCE_BIAS_STRENGTH) strengthBias = value;
    else if (bias == M3D_FORCE_BIAS_RANGE && value >= 0.0f) rangeBias = value;
}

float tParticlePointForce::GetBias(m3dParticleForceBias bias) {
    if (bias == M3D_FORCE_BIAS_STRENGTH) return strengthBias;
    if (bias == M3D_FORCE_BIAS_RANGE) return rangeBias;
    return 0.0f;
}

void tParticlePointForce::SetDistanceFallOffType(int type) {
    fallOffType = type;
    switch (type) {
        case M3D_FALLOFF_NONE: Select(noFallOffTable); break;
        case M3D_FALLOFF_LINEAR: Select(linearFallOffTable); break;
        case M3D_FALLOFF_SQUARED: Select(squaredFallOffTable); break;
        case M3D_FALLOFF_CUBIC: Select(cubicFallOffTable); break;
        case M3D_FALLOFF_QUADRIC: Select(quadricFallOffTable); break;
        default: break;
    }
}

void tParticlePointForce::Update(const Matrix* world) {
    tParticleForce::Update(world);
    range = rangeBias * ChannelValue(rangeChannel, frame);
    strength = strengthBias * ChannelValue(strengthChannel, frame);
}

void tParticlePointForce::UpdateParticles(tParticleArray* pool, float frames) {
    if (!visible || !pool) return;
    Matrix m;
    m.Mult(localMatrix, worldMatrix);
    const float cx = m.m[12], cy = m.m[13], cz = m.m[14];
    tParticle* const* live = pool->GetActive();
    const int count = pool->GetNumActive();
    if (range < 0.0f) {
        const float k = frames * strength;
        for (int i = 0; i < count; ++i) {
            tParticle* p = live[i];
            const float s = k * p->weight;
            p->velocity.x += (cx - p->position.x) * s;
            p->velocity.y += (cy - p->position.y) * s;
            p->velocity.z += (cz - p->position.z) * s;
        }
    } else if (range > 0.0f) {
        const float r2 = range * range;
        const float steps = static_cast<float>(fallOffTableSize - 1);
        const float* table = fallOffTable;
        for (int i = 0; i < count; ++i) {
            tParticle* p = live[i];
            const float dx = cx - p->position.x, dy = cy - p->position.y, dz = cz - p->position.z;
            const float q = dx * dx + dy * dy + dz * dz;
            if (!(q < r2)) continue;
            // q / r2 lies below 1: the index stays below the table's size.
            const float s = frames * p->weight * strength * table[FallOffIndex(steps, q, r2)];
            p->velocity.x += dx * s;
            p->velocity.y += dy * s;
            p->velocity.z += dz * s;
        }
    }
}

// ---- Plane ----

tParticlePlaneForce::~tParticlePlaneForce() {
    delete halfWidthChannel;
    delete halfDepthChannel;
}

void tParticlePlaneForce::Update(const Matrix* world) {
    tParticlePointForce::Update(world);
    Matrix m;
    m.Mult(localMatrix, worldMatrix);
    plane = m3dLocalXZPlane(m);
    if (infinite) return;
    halfWidth = ChannelValue(halfWidthChannel, frame);
    halfDepth = ChannelValue(halfDepthChannel, frame);
    m3dRectangleEdgePlanes(m, halfWidth, halfDepth, range, edgePlanes);
}

void tParticlePlaneForce::UpdateParticles(tParticleArray* pool, float frames) {
    // Range 0 (or not a number) moves nothing.
    if (!visible || !pool || !(range < 0.0f || range > 0.0f)) return;
    const float nx = plane.x, ny = plane.y, nz = plane.z, w = plane.w;
    tParticle* const* live = pool->GetActive();
    const int count = pool->GetNumActive();
    const float steps = static_cast<float>(fallOffTableSize - 1);
    for (int i = 0; i < count; ++i) {
        tParticle* p = live[i];
        float s = frames * strength * p->weight;
        if (range > 0.0f) {
            const float d = nx * p->position.x + ny * p->position.y + nz * p->position.z + w;
            if (!(d > 0.0f && d <= range)) continue;
            // d / range lies in (0, 1]: the index stays inside the table.
            s *= fallOffTable[FallOffIndex(steps, d, range)];
        }
        if (!infinite && !m3dInsideEdgePlanes(edgePlanes, p->position)) continue;
        p->velocity.x -= nx * s;
        p->velocity.y -= ny * s;
        p->velocity.z -= nz * s;
    }
}
