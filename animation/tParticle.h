// Particle records and the pools that hold them, and the small helpers every part of the particle
// code shares: the random draws and the plane equation of three points.
//
// A pool keeps a fixed number of records with a live list (in birth order) and a free list; births
// take the last free record and deaths hand records back, so a running system never allocates.
// All pools together take at most tParticleArray::maxGlobalNumParticles records (0: no limit).
#pragma once
#include <cstdint>

#include "math/orvMath.h"
#include "mddiTypes.h"
#include "tRefCounted.h"

class tParticle {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    static inline const Vector DEFAULT_VELOCITY{0.0f, 1.0f, 0.0f};
    static inline const Vector DEFAULT_POSITION{0.0f, 0.0f, 0.0f};
    static inline const Vector DEFAULT_ROTATION{0.0f, 0.0f, 0.0f};
    static constexpr uint32_t DEFAULT_COLOUR = 0xFFFFFFFFu;

    tParticle() = default;
    virtual ~tParticle() = default;

    virtual float GetFrame() { return age; }
    virtual void SetFrame(float frame) { age = frame; }

    float age = 0.0f;             // frames lived
    float life = 30.0f;           // it dies once age exceeds life
    float weight = 1.0f;          // scales gravity
    float baseWeight = 1.0f;      // drawn at birth
    float size = 0.005f;          // sprites; also the collision radius
    float baseSize = 0.005f;      // drawn at birth
    Vector velocity = DEFAULT_VELOCITY;  // units per frame
    Vector velocityBeforeForces;         // velocity before forces act (or the gravity drop)
    Vector birthVelocity;                // emission direction times birth speed
    Vector position = DEFAULT_POSITION;
    Vector previousPosition = DEFAULT_POSITION;
    Vector rotation = DEFAULT_ROTATION;  // sprites turn by z (radians)
};

class tPointParticle : public tParticle {
public:
    mddiColour colour{DEFAULT_COLOUR};
    mddiColour baseColour{DEFAULT_COLOUR};
    int32_t colourOffset = 0;  // added to red, green and blue
    float opacity = 1.0f;      // 0 to 1
};

class tSpriteParticle : public tPointParticle {
public:
    int32_t texFrame = 0;
    float spin = 0.0f;  // radians per frame
    float baseSpin = 0.0f;
};

class tParticleArray : public tRefCounted {
public:
    static constexpr int TYPE_NONE = 4;

    // Records allocated by all pools, and the limit on them (0: none).
    static int globalNumParticles;
    static int maxGlobalNumParticles;

    tParticleArray() = default;
    ~tParticleArray() override = default;

    // Storage record `index` (not the live list's); null outside the storage.
    virtual tParticle* operator[](int index) const = 0;
    // Replaces the storage by `count` fresh records, all free (fewer when the global limit leaves
    // less room; none when the memory cannot be had). Births then take records from the front of
    // storage.
    virtual void CreateParticles(int count) = 0;
    // Frees the records and both lists; every count becomes 0.
    virtual void ReleaseParticles() = 0;
    // Every live particle's age becomes its life; all records are free again, in the order
    // CreateParticles leaves them.
    virtual void KillAllParticles() = 0;

    // Every live particle ages by `frames`; those past their life are freed (RefreshParticleArray).
    void UpdateParticleLife(float frames);
    // The same, handing the particles kept to `survivors(first, count)` as soon as each stretch of
    // at most `stretch` live entries is sorted, while their records are fresh in the cache. The
    // pool's counts change only at the end: `survivors` works on the records alone.
    template <class Survivors>
    void UpdateParticleLife(float frames, int stretch, Survivors survivors) {
        SortLive<true>(frames, stretch, survivors);
    }
    // Keeps the live particles whose age is at most their life, in order, and appends the others
    // to the free list.
    void RefreshParticleArray();

    // A birth: the last free record, appended to the live list; null when none is free. The
    // record keeps what its last life left in it.
    tParticle* BirthParticle() {
        const int freeCount = numFree, liveCount = numActive;
        if (freeCount <= 0) return nullptr;
        tParticle* particle = free[freeCount - 1];
        numFree = freeCount - 1;
        numActive = liveCount + 1;
        active[liveCount] = particle;
        return particle;
    }

    int GetCapacity() const { return capacity; }
    int GetNumActive() const { return numActive; }
    int GetNumFree() const { return numFree; }
    // The live particles, in birth order: GetNumActive() entries.
    tParticle* const* GetActive() const { return active; }
    int GetParticleType() const { return particleType; }
    void SetParticleType(int type) { particleType = type; }

protected:
    // Keeps the live particles whose age (after `frames` more, with Age) is at most their life, in
    // order, and appends the others to the free list: one pass over the live list, a stretch at a
    // time, each stretch's survivors handed over.
    template <bool Age, class Survivors>
    void SortLive(float frames, int stretch, Survivors survivors) {
        tParticle** const live = active;
        tParticle** const freeList = free;
        int kept = 0, freed = numFree;
        const int count = numActive;
        for (int first = 0; first < count; first += stretch) {
            const int end = count - first < stretch ? count : first + stretch;
            const int from = kept;
            for (int i = first; i < end; ++i) {
                tParticle* particle = live[i];
                if constexpr (Age) particle->age += frames;
                if (particle->age <= particle->life) live[kept++] = particle;
                else freeList[freed++] = particle;
            }
            if (kept > from) survivors(live + from, kept - from);
        }
        numActive = kept;
        numFree = freed;
    }
    // Takes `count` records from the storage the derived pool made (the global limit applied by
    // the caller) with both lists; false, and nothing kept, when the lists cannot be had.
    bool AdoptStorage(int count);
    void DropLists();
    // The free list as CreateParticles leaves it: record count - 1 first, record 0 last.
    void ResetFreeList();
    // The number of records a new storage may hold under the global limit.
    static int AllowedCapacity(int count);

    int capacity = 0;
    int numActive = 0;
    int numFree = 0;
    tParticle** active = nullptr;
    tParticle** free = nullptr;
    int particleType = TYPE_NONE;
};

// A pool of records of one class.
template <class Particle>
class tTypedParticleArray : public tParticleArray {
public:
    ~tTypedParticleArray() override { ReleaseParticles(); }

    tParticle* operator[](int index) const override {
        return index >= 0 && index < capacity ? &storage[index] : nullptr;
    }
    void CreateParticles(int count) override;
    void ReleaseParticles() override;
    void KillAllParticles() override;

private:
    Particle* storage = nullptr;
};

class tPointParticleArray final : public tTypedParticleArray<tPointParticle> {
public:
    tPointParticleArray() { particleType = 0; }
};

class tSpriteParticleArray final : public tTypedParticleArray<tSpriteParticle> {
public:
    tSpriteParticleArray() { particleType = 2; }
};

// The generators behind m3dRandomSampleFloat and m3dRandomSampleInt, one each, seed 0 at start-up
// (tParticle_control.h reseeds them). Defined here and set up at compile time, so that the draws
// are inlined where particles are born.
inline constinit OrvanicMathLibrary::Randomizer m3dParticleFloatDraws{0};
inline constinit OrvanicMathLibrary::Randomizer m3dParticleIntDraws{0};
// mean + variance x a signed random number from -1 to 1.
inline float m3dRandomSampleFloat(float mean, float variance) {
    return mean + variance * m3dParticleFloatDraws.FloatSigned();
}
// base to base + range - 1; 0 without a draw for a range of 0 or less.
inline int m3dRandomSampleInt(int base, int range) {
    if (range <= 0) return 0;
    const unsigned draw = m3dParticleIntDraws.IntRanged(2u * static_cast<unsigned>(range)) >> 1;
    // Unsigned arithmetic: a base near the top of the range wraps instead of overflowing.
    return static_cast<int>(static_cast<unsigned>(base) + draw);
}
// The plane through the three points transformed by m: the normalised cross product n of
// (p2 - p1) and (p3 - p1), and w = -(n . p1), so that n . q + w is the signed distance of q.
OrvanicMathLibrary::Vector4 m3dCalcPlaneEqn(const OrvanicMathLibrary::Matrix& m, const OrvanicMathLibrary::Vector& p1,
                                            const OrvanicMathLibrary::Vector& p2, const OrvanicMathLibrary::Vector& p3);

// The world matrix a force or collision takes when updated without one: the render context's, or
// the identity when there is no context.
const OrvanicMathLibrary::Matrix& m3dParticleContextWorldMatrix();
// The plane of the x-z square of half extents 0.5 under m, normal along local +y.
OrvanicMathLibrary::Vector4 m3dLocalXZPlane(const OrvanicMathLibrary::Matrix& m);
// The four inward planes of the rectangle of half extents a (x) and b (z) under m, for the sides
// x = a, z = b, x = -a and z = -b in that order, each through a third point `height` above its
// side (a negative height turns them outward).
void m3dRectangleEdgePlanes(const OrvanicMathLibrary::Matrix& m, float a, float b, float height,
                            OrvanicMathLibrary::Vector4 out[4]);
// True when the point has a distance of 0 or more to all four planes.
inline bool m3dInsideEdgePlanes(const OrvanicMathLibrary::Vector4 planes[4], const OrvanicMathLibrary::Vector& p) {
    for (int i = 0; i < 4; ++i)
        if (!(planes[i].x * p.x + planes[i].y * p.y + planes[i].z * p.z + planes[i].w >= 0.0f)) return false;
    return true;
}
