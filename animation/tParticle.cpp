/*
 * Keeps a shared total of the records that pools allocate, and splits each pool into a live and a
 * free list. CreateParticles releases the old storage, asks AllowedCapacity for its share, and
 * lets AdoptStorage build the lists and raise the total; ReleaseParticles undoes this. The plane
 * helpers turn three transformed points into a plane.
 */
#include "tParticle.h"

#include <new>

#include "tContext.h"
#include "tParticle_control.h"
#include "tPlatform.h"

int tParticleArray::globalNumParticles = 0;
int tParticleArray::maxGlobalNumParticles = 0;

void tParticleControlReset() {
    m3dParticleFloatDraws.Seed(0);
    m3dParticleIntDraws.Seed(0);
    tParticleArray::globalNumParticles = 0;
}

OrvanicMathLibrary::Vector4 m3dCalcPlaneEqn(const OrvanicMathLibrary::Matrix& m, const OrvanicMathLibrary::Vector& p1,
                                            const OrvanicMathLibrary::Vector& p2, const OrvanicMathLibrary::Vector& p3) {
    using OrvanicMathLibrary::Vector;
    Vector a, b, c;
    m.Transform(p1, &a);
    m.Transform(p2, &b);
    m.Transform(p3, &c);
    Vector n;
    // The order of the points sets the side the normal faces: for m3dLocalXZPlane under the
    // identity the edges are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0); swapping
    // p2 and p3 would give -y.
    n.CrossProduct(Vector(b.x - a.x, b.y - a.y, b.z - a.z), Vector(c.x - a.x, c.y - a.y, c.z - a.z));
    n.Normalize();
    return {n.x, n.y, n.z, -(n.x * a.x + n.y * a.y + n.z * a.z)};
}

namespace {
typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Vector4 Vector4;
}  // namespace

const OrvanicMathLibrary::Matrix& m3dParticleContextWorldMatrix() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetWorldMatrix() : OrvanicMathLibrary::identity;
}

Vector4 m3dLocalXZPlane(const OrvanicMathLibrary::Matrix& m) {
    return m3dCalcPlaneEqn(m, Vector(-0.5f, 0.0f, -0.5f), Vector(-0.5f, 0.0f, 0.5f), Vector(0.5f, 0.0f, -0.5f));
}

void m3dRectangleEdgePlanes(const OrvanicMathLibrary::Matrix& m, float a, float b, float h, Vector4 out[4]) {
    // Under the identity with a = 0.5, b = 0.5 and h = 1 this is (-1, 0, 0, 0.5), so a point at x
    // = 0.2 lies 0.3 inside.
    out[0] = m3dCalcPlaneEqn(m, Vector(a, 0, -b), Vector(a, 0, b), Vector(a, h, -b));
    out[1] = m3dCalcPlaneEqn(m, Vector(a, 0, b), Vector(-a, 0, b), Vector(a, h, b));
    out[2] = m3dCalcPlaneEqn(m, Vector(-a, 0, b), Vector(-a, 0, -b), Vector(-a, h, b));
    out[3] = m3dCalcPlaneEqn(m, Vector(-a, 0, -b), Vector(a, 0, -b), Vector(-a, h, -b));
}

int tParticleArray::AllowedCapacity(int count) {
    if (count <= 0) return 0;
    if (maxGlobalNumParticles <= 0) return count;
    const long long room = static_cast<long long>(maxGlobalNumParticles) - globalNumParticles;
    if (room <= 0) return 0;
    return room < count ? static_cast<int>(room) : count;
}

bool tParticleArray::AdoptStorage(int count) {
    active = new (std::nothrow) tParticle*[static_cast<unsigned>(count)];
    free = new (std::nothrow) tParticle*[static_cast<unsigned>(count)];
    if (!active || !free) {
        DropLists();
        return false;
    }
    capacity = count;
    // Raised only once both lists exist, so a failed call leaves the total alone.
    globalNumParticles += count;
    numActive = 0;
    ResetFreeList();
    return true;
}

void tParticleArray::DropLists() {
    delete[] active;
    delete[] free;
    active = nullptr;
    free = nullptr;
    capacity = 0;
    numActive = 0;
    numFree = 0;
}

void tParticleArray::ResetFreeList() {
    // With a capacity of 3 the list reads 2, 1, 0, and BirthParticle, taking from the end, hands
    // out record 0 first.
    for (int i = 0; i < capacity; ++i) free[i] = (*this)[capacity - 1 - i];
    numFree = capacity;
}

namespace {
void Nothing(tParticle* const*, int) {}
}  // namespace

void tParticleArray::UpdateParticleLife(float frames) {
    SortLive<true>(frames, numActive > 0 ? numActive : 1, Nothing);
}

void tParticleArray::RefreshParticleArray() {
    SortLive<false>(0.0f, numActive > 0 ? numActive : 1, Nothing);
}

template <class Particle>
void tTypedParticleArray<Particle>::CreateParticles(int count) {
    // Giving back this pool's records first lets them count as room: at a limit of 100 with 80
    // held here and none elsewhere, a request for 100 gets 100, not 20.
    ReleaseParticles();
    const int allowed = AllowedCapacity(count);
    if (allowed == 0) return;
    storage = new (std::nothrow) Particle[static_cast<unsigned>(allowed)];
    if (!storage) return;
    if (!AdoptStorage(allowed)) {
        delete[] storage;
        storage = nullptr;
    }
}

template <class Particle>
void tTypedParticleArray<Particle>::ReleaseParticles() {
    // Must come before DropLists zeroes capacity; a repeated release then subtracts 0.
    globalNumParticles -= capacity;
    delete[] storage;
    storage = nullptr;
    DropLists();
}

template <class Particle>
void tTypedParticleArray<Particle>::KillAllParticles() {
    // An age equal to life still passes SortLive's test, so the lists are emptied directly.
    for (int i = 0; i < numActive; ++i) active[i]->age = active[i]->life;
    numActive = 0;
    ResetFreeList();
}

template class tTypedParticleArray<tPointParticle>;
template class tTypedParticleArray<tSpriteParticle>;
