#include "tEmitterInstance.h"

#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <emmintrin.h>

#include "gcPrimStream.h"
#include "mddiRenderContext.h"
#include "math/orvMath.h"
#include "tCamera.h"
#include "tColourChannel.h"
#include "tContext.h"
#include "tEmitter.h"
#include "tGenerator.h"
#include "tMatrixStack.h"
#include "tParticleCollision.h"
#include "tParticleForce.h"
#include "tParticleSystem.h"
#include "tPlatform.h"
#include "tRotationChannel.h"
#include "tShader.h"
#include "tVectorChannel.h"
#include "tView.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

namespace {

// Preloads stop after this many steps, and when a step no longer moves the frame on.
constexpr int kMaxPreloadSteps = 100000;
constexpr float kPi = std::numbers::pi_v<float>;

// The value limited to lo to hi; lo for no number.
float Limit(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// Red, green and blue each raised by offset and held at 255 at most (alpha kept). Each sum is
// 0 to 510 for offsets up to 255: bit 8 says it overflowed, and the mask table picks either the sum
// or 255 without a branch; a negative sum (its sign bit) is held at 0.
// Offsets of 0 to 255 (every offset a birth draws) take all three channels at once, each in a
// 16-bit lane of one word: the sums stay below 511, so bit 8 of a lane is its overflow, spread to
// 255 by the same rule.
inline uint32_t Saturate(uint32_t argb, int offset) {
    static const int32_t masks[4] = {-1, 0, 0, 0};   // keep the sum, or nothing
    static const int32_t fills[4] = {0, 255, 0, 0};  // or 255 on overflow, or 0 below 0
    if (offset == 0) return argb;  // every channel keeps its value
    if (static_cast<uint32_t>(offset) <= 255u) {
        constexpr uint64_t kLanes = 0x0000000100010001ull;
        uint64_t sums = (uint64_t{(argb >> 16) & 0xFFu} << 32 | uint64_t{(argb >> 8) & 0xFFu} << 16 | (argb & 0xFFu)) +
                        kLanes * static_cast<uint32_t>(offset);
        sums |= ((sums >> 8) & kLanes) * 0xFFu;
        return (argb & 0xFF000000u) | static_cast<uint32_t>((sums >> 16) & 0xFF0000u) |
               static_cast<uint32_t>((sums >> 8) & 0xFF00u) | static_cast<uint32_t>(sums & 0xFFu);
    }
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t sum = static_cast<int32_t>((argb >> shift) & 0xFFu) + offset;
        const int index = ((sum >> 8) & 1) | (static_cast<int>(static_cast<uint32_t>(sum) >> 31) << 1);
        out |= static_cast<uint32_t>((sum & masks[index]) | fills[index]) << shift;
    }
    return out;
}

// Vertices are built a run of particles at a time and handed to the stream whole: position and
// colour (points and lines), and also one texture-coordinate pair (sprites, stored four values
// and two at a time).
constexpr int kRun = 64;
constexpr int kPointValues = 4;
constexpr int kSpriteValues = 6;

// The rows of a matrix for taking points through it four lanes at a time (the fourth lane unused).
struct Rows {
    explicit Rows(const Matrix& m)
        : x(_mm_setr_ps(m.m[0], m.m[1], m.m[2], 0.0f)), y(_mm_setr_ps(m.m[4], m.m[5], m.m[6], 0.0f)),
          z(_mm_setr_ps(m.m[8], m.m[9], m.m[10], 0.0f)), w(_mm_setr_ps(m.m[12], m.m[13], m.m[14], 0.0f)) {}
    // Matrix::Transform of the point in lanes 0 to 2, the same sums in the same order.
    __m128 Transform(const Vector& p) const {
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), x), _mm_mul_ps(_mm_set1_ps(p.y), y)),
                       _mm_mul_ps(_mm_set1_ps(p.z), z)),
            w);
    }
    __m128 x, y, z, w;
};

// Lane 2 of a and the word as lanes 0 and 1.
inline __m128 ZAndWord(__m128 a, uint32_t word) {
    return _mm_unpacklo_ps(_mm_movehl_ps(a, a), _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(word))));
}

// A point vertex: the position in lanes 0 to 2 of `at`, then the colour word.
inline uint32_t* PutVertex(uint32_t* out, __m128 at, uint32_t colour) {
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_movelh_ps(at, ZAndWord(at, colour)));
    return out + kPointValues;
}

struct DrawTarget {
    mddiRenderContext* device = nullptr;
    tContext* context = nullptr;
    tCamera* camera = nullptr;
    tMatrixStack* stack = nullptr;
};

bool Target(DrawTarget* t) {
    tPlatform* platform = tPlatform::GetPlatform();
    t->context = platform ? platform->GetContext() : nullptr;
    t->device = platform ? platform->GetRenderDevice() : nullptr;
    tView* view = t->context ? t->context->GetView() : nullptr;
    t->camera = view ? view->GetCamera() : nullptr;
    t->stack = t->context ? t->context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
    return t->device && t->camera && t->stack;
}

}  // namespace

// ---- Base ----

tEmitterInstance::tEmitterInstance(tEmitter* e, tParticleSystemInstance* system) : emitter(e), systemInstance(system) {
    if (emitter) emitter->AddRef();
    age = 0.0f;
    velocity = Vector();
}

tEmitterInstance::~tEmitterInstance() {
    if (particles) particles->Release();
    if (emitter) emitter->Release();
}

void tEmitterInstance::MakePool(tParticleArray* pool) {
    if (!pool) return;
    pool->AddRef();
    particles = pool;
    if (!tParticleSystem::dynamicParticleAllocation) pool->CreateParticles(emitter->maxParticles);
    pool->SetParticleType(emitter->particleType);
}

void tEmitterInstance::SetBlendRatio(float ratio) {
    ratio = Limit(ratio, 0.0f, 1.0f);
    const int states = emitter ? emitter->GetNumBlendStates() : 0;
    if (states <= 0) return;
    const float x = ratio * static_cast<float>(states - 1);
    blendIndex = static_cast<int>(std::floor(x));
    blendFraction = x - static_cast<float>(blendIndex);
}

void tEmitterInstance::UpdateParticleForces(float frames) {
    if (!particles || !emitter) return;
    for (int i = 0; i < emitter->GetNumForces(); ++i)
        if (tParticleForce* force = emitter->GetForce(i)) force->UpdateParticles(particles, frames);
}

void tEmitterInstance::UpdateParticleCollisions(float frames) {
    if (!particles || !emitter) return;
    for (int i = 0; i < emitter->GetNumCollisions(); ++i)
        if (tParticleCollision* collision = emitter->GetCollision(i)) collision->UpdateParticles(particles, frames);
}

void tEmitterInstance::UpdateParticlePositions(float frames) {
    if (!particles) return;
    tParticle* const* live = particles->GetActive();
    for (int i = 0, n = particles->GetNumActive(); i < n; ++i) {
        tParticle* p = live[i];
        p->previousPosition = p->position;
        p->position.x += p->velocity.x * frames;
        p->position.y += p->velocity.y * frames;
        p->position.z += p->velocity.z * frames;
    }
}

void tEmitterInstance::Update(float frames, const Matrix* world) {
    worldMatrix = world ? *world : m3dParticleContextWorldMatrix();
    if (!(frames > 0.0f)) return;
    UpdateEmitter(frames);
    if (!particles || UpdateParticlesTogether(frames)) return;
    particles->UpdateParticleLife(frames);
    AddParticles();
    if (particles->GetNumActive() > 0) {
        UpdateLiveParticles(frames);
    } else if (tParticleSystem::dynamicParticleAllocation && particles->GetCapacity() > 0) {
        particles->ReleaseParticles();
    }
}

void tEmitterInstance::UpdateLiveParticles(float frames) {
    UpdateParticles(frames);
    if (emitter->motionMode == 2) {
        UpdateParticleForces(frames);
        UpdateParticlePositions(frames);
        UpdateParticleCollisions(frames);
    } else {
        UpdateParticlePositions(frames);
    }
}

void tEmitterInstance::Display() {
    if (GetNumLive() <= 0) return;
    worldMatrix = m3dParticleContextWorldMatrix();
    DisplayParticles();
}

void tEmitterInstance::PreLoad(float frames) {
    for (int step = 0; step < kMaxPreloadSteps && age < frames; ++step) {
        const float before = age;
        UpdateEmitter(1.0f);
        if (particles) particles->UpdateParticleLife(1.0f);
        AddParticles();
        UpdateParticles(1.0f);
        UpdateParticlePositions(1.0f);
        if (!(age > before)) break;
    }
}

void tEmitterInstance::ResetParticles() {
    if (particles) particles->KillAllParticles();
}

void tEmitterInstance::ResetAnimation() {
    age = 0.0f;
    position = Vector(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14]);
    UpdateEmitter(0.0f);
}

// ---- Point ----

tPointEmitterInstance::tPointEmitterInstance(tPointEmitter* e, tParticleSystemInstance* system)
    : tEmitterInstance(e, system), point(e) {
    if (e->particleType == 0 || e->particleType == 1) MakePool(new (std::nothrow) tPointParticleArray());
    UpdateEmitter(0.0f);
}

void tPointEmitterInstance::SetBias(m3dParticleBias which, float value) {
    switch (which) {
        case M3D_BIAS_SPEED:
        case M3D_BIAS_GRAVITY: bias[which] = value; break;
        case M3D_BIAS_LIFE:
        case M3D_BIAS_WEIGHT:
        case M3D_BIAS_DRAG:
        case M3D_BIAS_EMISSION:
            if (value >= 0.0f) bias[which] = value;
            break;
        default: break;
    }
}

float tPointEmitterInstance::GetBias(m3dParticleBias which) {
    return which >= M3D_BIAS_LIFE && which <= M3D_BIAS_EMISSION ? bias[which] : 0.0f;
}

template <class State>
tPointEmitterInstance::BlendStates<State> tPointEmitterInstance::FindBlendStates() const {
    const auto* a = dynamic_cast<const State*>(emitter->GetBlendState(blendIndex));
    if (blendFraction == 0.0f) return {a, nullptr};
    return {a, dynamic_cast<const State*>(emitter->GetBlendState(blendIndex + 1))};
}

template <class State>
float tPointEmitterInstance::Blend(const BlendStates<State>& states, tParticleFloatChannel* State::*channel,
                                   float fallback) const {
    const float frame = age;
    const tParticleFloatChannel* ca = states.a ? states.a->*channel : nullptr;
    const float va = ca ? ca->GetValueOnFrame(frame) : fallback;
    if (blendFraction == 0.0f) return va;
    const tParticleFloatChannel* cb = states.b ? states.b->*channel : nullptr;
    const float vb = cb ? cb->GetValueOnFrame(frame) : va;
    return va + blendFraction * (vb - va);
}

void tPointEmitterInstance::UpdateEmitter(float frames) {
    age += frames;
    typedef tPointEmitterBlendData S;
    // Without a blend state there is nothing to give birth by.
    const bool states = emitter->GetBlendState(blendIndex) != nullptr;
    const BlendStates<S> blend = FindBlendStates<S>();
    emitCount = states ? frames * bias[M3D_BIAS_EMISSION] * Blend(blend, &S::emissionRate, 0.0f) : 0.0f;
    maxAlive = static_cast<int>(Limit(Blend(blend, &S::maxParticles, 100.0f), 0.0f, 1.0e9f));
    life = bias[M3D_BIAS_LIFE] * Blend(blend, &S::life, 30.0f);
    lifeVariance = bias[M3D_BIAS_LIFE] * Blend(blend, &S::lifeVariance, 0.0f);
    speed = bias[M3D_BIAS_SPEED] * Blend(blend, &S::speed, 1.0f);
    speedVariance = bias[M3D_BIAS_SPEED] * Blend(blend, &S::speedVariance, 0.0f);
    weight = bias[M3D_BIAS_WEIGHT] * Blend(blend, &S::weight, 1.0f);
    weightVariance = bias[M3D_BIAS_WEIGHT] * Blend(blend, &S::weightVariance, 0.0f);
    gravity = emitter->motionMode == 1 ? 0.0f : bias[M3D_BIAS_GRAVITY] * Blend(blend, &S::gravity, 0.0f);
    damping = 1.0f - Limit(bias[M3D_BIAS_DRAG] * Blend(blend, &S::drag, 0.0f), 0.0f, 1.0f);

    if (colourOverride) {
        colour = overrideColour;
        opacity = static_cast<float>(static_cast<uint32_t>(overrideColour) >> 24);
    } else {
        mddiColour c(0xFFFFFFFFu);
        if (tColourChannel* channel = point->GetColourChannel()) channel->GetValue(age, &c);
        colour = c;
        const tParticleFloatChannel* o = point->GetOpacityChannel();
        opacity = o ? o->GetValueOnFrame(age) : 1.0f;
    }
    const tParticleFloatChannel* cv = point->GetColourVarianceChannel();
    colourVariance = static_cast<int>(Limit(cv ? cv->GetValueOnFrame(age) : 0.0f, 0.0f, 255.0f));
    const tParticleFloatChannel* ov = point->GetOpacityVarianceChannel();
    opacityVariance = ov ? ov->GetValueOnFrame(age) : 0.0f;

    localMatrix = OrvanicMathLibrary::identity;
    if (tEulerChannel3DOF* rotation = point->GetRotationChannel()) rotation->GetMatrix(age, &localMatrix);
    if (tVectorChannel3DOF* translation = point->GetTranslationChannel()) {
        float t[3] = {localMatrix.m[12], localMatrix.m[13], localMatrix.m[14]};
        translation->GetValue(age, t);
        localMatrix.m[12] = t[0], localMatrix.m[13] = t[1], localMatrix.m[14] = t[2];
    }
    Matrix emitterMatrix;
    GetEmitterMatrix(&emitterMatrix);
    previousPosition = position;
    position = Vector(emitterMatrix.m[12], emitterMatrix.m[13], emitterMatrix.m[14]);
    if (emitter->motionMode == 2 && frames > 0.0f && life < 1e38f) {
        velocity.x = (position.x - previousPosition.x) / frames;
        velocity.y = (position.y - previousPosition.y) / frames;
        velocity.z = (position.z - previousPosition.z) / frames;
    }
}

void tPointEmitterInstance::AddParticles() {
    if (!particles) return;
    const int live = particles->GetNumActive();
    if (maxAlive <= live) return;
    if (emitCount > 0.0f && particles->GetCapacity() == 0 && tParticleSystem::dynamicParticleAllocation)
        particles->CreateParticles(emitter->maxParticles);
    if (particles->GetNumFree() <= 0) return;
    emitAccumulator += emitCount;
    if (!(emitAccumulator > 1.0f)) {
        if (!(emitAccumulator >= 0.0f)) emitAccumulator = 0.0f;  // no number, or a negative rate
        return;
    }
    const int room = maxAlive - live;
    const int n = emitAccumulator >= static_cast<float>(room) ? room : static_cast<int>(emitAccumulator);
    emitAccumulator = 0.0f;
    tGenerator* generator = point->GetGenerator();
    if (!generator) return;
    generator->SetFrame(age);
    const bool local = emitter->motionMode == 1;
    // The emitter matrix stays the same over the births: worked out once for all of them.
    Matrix emitterMatrix;
    GetEmitterMatrix(&emitterMatrix);
    generator->birthMatrix = &emitterMatrix;
    for (int i = 0; i < n && particles->GetNumFree() > 0; ++i) {
        tParticle* p = particles->BirthParticle();
        if (local)
            generator->GenerateLocal(this, p);
        else
            generator->GenerateWorld(this, p);
        InitParticle(p);
    }
    generator->birthMatrix = nullptr;
}

void tPointEmitterInstance::InitParticle(tParticle* particle) {
    auto* p = static_cast<tPointParticle*>(particle);
    p->age = 0.0f;
    p->life = m3dRandomSampleFloat(life, lifeVariance);
    if (p->life < 0.0f) p->life = 0.0f;
    p->baseColour = colour;
    p->colourOffset = m3dRandomSampleInt(0, colourVariance);
    p->opacity = Limit(m3dRandomSampleFloat(opacity, opacityVariance), 0.0f, 1.0f);
    p->colour = Saturate(colour, p->colourOffset);
    p->baseWeight = p->weight = m3dRandomSampleFloat(weight, weightVariance);
    if (p->weight < 0.0f) p->baseWeight = p->weight = 0.0f;
    const float s = m3dRandomSampleFloat(speed, speedVariance);
    p->birthVelocity.x *= s, p->birthVelocity.y *= s, p->birthVelocity.z *= s;
    p->velocity = velocity;
    p->velocityBeforeForces = Vector();
}

void tPointEmitterInstance::UpdateParticles(float frames) {
    if (!particles) return;
    tParticle* const* live = particles->GetActive();
    for (int i = 0, n = particles->GetNumActive(); i < n; ++i) CalcParticle(live[i], LifeIndex(live[i]), frames);
}

void tPointEmitterInstance::CalcParticle(tParticle* particle, int i, float) {
    CalcPoint(static_cast<tPointParticle*>(particle), i);
}

inline void tPointEmitterInstance::CalcPoint(tPointParticle* p, int i) const {
    p->weight = p->baseWeight * point->weightLife[i];
    // Limit(v, 0, 255) without branches: max takes 0 for no number, as the limit does.
    const __m128 v = _mm_set_ss(p->opacity * point->opacityLife[i] * 255.0f);
    const uint32_t alpha = static_cast<uint32_t>(_mm_cvttss_si32(_mm_min_ss(_mm_max_ss(v, _mm_setzero_ps()), _mm_set_ss(255.0f))));
    if (!colourOverride) {
        const uint32_t rgb = Saturate(static_cast<uint32_t>(p->baseColour) & point->colourLife[i], p->colourOffset);
        p->colour = (rgb & 0x00FFFFFFu) | (alpha << 24);
    } else {
        p->colour = (static_cast<uint32_t>(p->colour) & 0x00FFFFFFu) | (alpha << 24);
    }
}

void tPointEmitterInstance::UpdateParticleForces(float frames) {
    if (!particles) return;
    tParticle* const* live = particles->GetActive();
    for (int i = 0, n = particles->GetNumActive(); i < n; ++i) live[i]->velocityBeforeForces = live[i]->velocity;
    tEmitterInstance::UpdateParticleForces(frames);
}

namespace {
// The x, y and z lanes into a vector of three floats.
inline void Store3(OrvanicMathLibrary::Vector* to, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&to->x), v);
    _mm_store_ss(&to->z, _mm_movehl_ps(v, v));
}
// (-0, y, -0, -0): adding it changes the y lane alone (x + -0 is x, also for -0).
inline __m128 OnlyY(float y) { return _mm_setr_ps(-0.0f, y, -0.0f, -0.0f); }
}  // namespace

template <int Mode>
inline void tPointEmitterInstance::Move(tParticle* p, float s, float frames, float damping, float gravity) {
    // x, y and z in the lanes of one vector, each lane with the products and sums of its own
    // component in the same order. Each load takes a vector and the field after it in the record
    // (velocity: the velocity before forces; it: the birth velocity; the birth velocity: the
    // position; the position: the previous position); that lane is not used.
    const __m128 speed = _mm_set1_ps(s), drag = _mm_set1_ps(damping), b = _mm_loadu_ps(&p->birthVelocity.x);
    __m128 v;
    if constexpr (Mode == 0) {
        const __m128 before = _mm_add_ps(_mm_loadu_ps(&p->velocityBeforeForces.x), OnlyY(frames * p->weight * gravity));
        _mm_store_ss(&p->velocityBeforeForces.y, _mm_shuffle_ps(before, before, _MM_SHUFFLE(1, 1, 1, 1)));
        v = _mm_mul_ps(drag, _mm_add_ps(before, _mm_mul_ps(b, speed)));
    } else if constexpr (Mode == 1) {
        v = _mm_mul_ps(_mm_mul_ps(drag, b), speed);
    } else {
        const __m128 step = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(frames), b), speed);
        v = _mm_mul_ps(drag, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(&p->velocity.x), step), OnlyY(frames * p->weight * gravity)));
    }
    Store3(&p->velocity, v);
    const __m128 position = _mm_loadu_ps(&p->position.x);
    // The new position as one store: its fourth lane lands on the previous position's x, which
    // the next store writes.
    _mm_storeu_ps(&p->position.x, _mm_add_ps(position, _mm_mul_ps(v, _mm_set1_ps(frames))));
    Store3(&p->previousPosition, position);
}

void tPointEmitterInstance::UpdateParticlePositions(float frames) {
    if (!particles) return;
    const int mode = emitter->motionMode;
    tParticle* const* live = particles->GetActive();
    const int n = particles->GetNumActive();
    const float* speedLife = point->speedLife;
    switch (mode) {
        case 0: for (int i = 0; i < n; ++i) Move<0>(live[i], speedLife[LifeIndex(live[i])], frames, damping, gravity); break;
        case 1: for (int i = 0; i < n; ++i) Move<1>(live[i], speedLife[LifeIndex(live[i])], frames, damping, gravity); break;
        case 2: for (int i = 0; i < n; ++i) Move<2>(live[i], speedLife[LifeIndex(live[i])], frames, damping, gravity); break;
        default: break;  // other modes move nothing
    }
}

bool tEmitterInstance::LifeIndices(tParticle* const* particles, int count, int* out) {
    const __m128 fifty = _mm_set1_ps(50.0f), zero = _mm_setzero_ps(), last = _mm_set1_ps(49.0f);
    const __m128i lastIndex = _mm_set1_epi32(49);
    int i = 0, alive = 0xF;
    for (; i + 4 <= count; i += 4) {
        tParticle* const* p = particles + i;
        const __m128 age = _mm_setr_ps(p[0]->age, p[1]->age, p[2]->age, p[3]->age);
        const __m128 life = _mm_setr_ps(p[0]->life, p[1]->life, p[2]->life, p[3]->life);
        // max(x, 0) takes 0 for no number, as the scalar limit does; the lanes of a life of 0 or
        // less (any quotient) take 49.
        const __m128 x = _mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_mul_ps(fifty, age), life), zero), last);
        const __m128i lives = _mm_castps_si128(_mm_cmpgt_ps(life, zero));
        const __m128i index = _mm_or_si128(_mm_and_si128(lives, _mm_cvttps_epi32(x)), _mm_andnot_si128(lives, lastIndex));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), index);
        alive &= _mm_movemask_ps(_mm_cmple_ps(age, life));
    }
    bool all = alive == 0xF;
    for (; i < count; ++i) {
        out[i] = LifeIndex(particles[i]);
        all = all && particles[i]->age <= particles[i]->life;
    }
    return all;
}

namespace {
constexpr int kMaxSteps = 8;
// 128 records (about 17 KB of sprites) stay in the first-level cache over a tile's steps; smaller
// tiles pay each step's set-up more often.
constexpr int kTile = 128;
}  // namespace

template <int Mode, class Calc>
bool tPointEmitterInstance::RunTogether(tParticle* const* live, int n, float frames, Calc calc,
                                        const tParticleForceStep* forces, int numForces,
                                        const tParticleCollisionStep* collisions, int numCollisions) {
    const float* speedLife = point->speedLife;
    const float drag = damping, fall = gravity;  // locals: the particles' stores cannot touch them
    // A tile of particles at a time goes through every step, each step over the whole tile: the
    // tile's records stay in the cache, and each step's loop is short enough for the processor to
    // work on several particles at once.
    int index[kTile];
    bool freed[kTile];
    bool gone = false;
    for (int first = 0; first < n; first += kTile) {
        tParticle* const* tile = live + first;
        const int count = n - first < kTile ? n - first : kTile;
        gone |= !LifeIndices(tile, count, index);
        if constexpr (Mode == 2) {
            for (int k = 0; k < count; ++k) {
                calc(tile[k], index[k], frames);
                tile[k]->velocityBeforeForces = tile[k]->velocity;
            }
            for (int f = 0; f < numForces; ++f) forces[f].Run(tile, count);
            for (int k = 0; k < count; ++k) Move<Mode>(tile[k], speedLife[index[k]], frames, drag, fall);
        } else {
            for (int k = 0; k < count; ++k) {
                calc(tile[k], index[k], frames);
                if constexpr (Mode >= 0 && Mode <= 2) Move<Mode>(tile[k], speedLife[index[k]], frames, drag, fall);
            }
        }
        if constexpr (Mode == 2) {
            for (int k = 0; k < count; ++k) freed[k] = false;
            // A particle a collision frees is no longer seen by the later ones.
            for (int c = 0; c < numCollisions; ++c) gone |= collisions[c].Run(tile, count, freed);
        }
    }
    return gone;
}

template <class Calc>
bool tPointEmitterInstance::UpdateTogether(float frames, Calc calc) {
    if (!particles) return true;
    const int mode = emitter->motionMode;
    tParticleForceStep forces[kMaxSteps];
    tParticleCollisionStep collisions[kMaxSteps];
    int numForces = 0, numCollisions = 0, kills = 0;
    if (mode == 2) {
        if (emitter->GetNumForces() > kMaxSteps || emitter->GetNumCollisions() > kMaxSteps) return false;
        for (int i = 0; i < emitter->GetNumForces(); ++i)
            if (const tParticleForce* force = emitter->GetForce(i)) {
                if (!force->PrepareStep(&forces[numForces], frames)) return false;
                if (forces[numForces].kind != tParticleForceStep::NOTHING) ++numForces;
            }
        for (int i = 0; i < emitter->GetNumCollisions(); ++i)
            if (const tParticleCollision* collision = emitter->GetCollision(i)) {
                if (!collision->PrepareStep(&collisions[numCollisions])) return false;
                if (collisions[numCollisions].active) kills += collisions[numCollisions++].kill;
            }
        if (kills > 1) return false;
    }
    const auto run = [&](tParticle* const* live, int n) {
        switch (mode) {
            case 0: return RunTogether<0>(live, n, frames, calc, forces, 0, collisions, 0);
            case 1: return RunTogether<1>(live, n, frames, calc, forces, 0, collisions, 0);
            case 2: return RunTogether<2>(live, n, frames, calc, forces, numForces, collisions,
                                          numCollisions);
            default: return RunTogether<-1>(live, n, frames, calc, forces, 0, collisions, 0);
        }
    };
    // A particle's steps read and write its own record alone, and births only take free records,
    // so the survivors may go through their steps before the births.
    bool gone = false;
    particles->UpdateParticleLife(frames, kTile,
                                  [&](tParticle* const* live, int n) { gone |= run(live, n); });
    const int survivors = particles->GetNumActive();
    AddParticles();
    const int n = particles->GetNumActive();
    if (n == 0) {
        if (tParticleSystem::dynamicParticleAllocation && particles->GetCapacity() > 0)
            particles->ReleaseParticles();
        return true;
    }
    if (n > survivors) gone |= run(particles->GetActive() + survivors, n - survivors);
    // The refresh keeps every particle in its place when none was freed and none is past its life.
    if (kills && gone) particles->RefreshParticleArray();
    return true;
}

bool tPointEmitterInstance::UpdateParticlesTogether(float frames) {
    return UpdateTogether(
        frames, [this](tParticle* p, int i, float) { CalcPoint(static_cast<tPointParticle*>(p), i); });
}

bool tPointEmitterInstance::CameraMatrix(Matrix* out) const {
    DrawTarget t;
    if (!Target(&t)) return false;
    *out = *t.camera->GetWorldToCameraMatrix();
    if (emitter->motionMode == 1) {
        Matrix emitterMatrix;
        GetEmitterMatrix(&emitterMatrix);
        out->Mult(emitterMatrix, *out);
    }
    return true;
}

void tPointEmitterInstance::DisplayParticles() {
    DrawTarget t;
    tShader* shader = point->GetShader();
    mddiShader* deviceShader = shader ? shader->GetShader() : nullptr;
    Matrix v;
    if (!particles || !deviceShader || !Target(&t) || !CameraMatrix(&v)) return;
    const int n = particles->GetNumActive();
    const bool lines = particles->GetParticleType() == 1;
    t.stack->Push();
    t.stack->LoadIdentity();
    gcPrimStream* stream = t.device->BeginPrims(deviceShader, lines ? PRIM_LINES : PRIM_POINTS, MDDI_VERTEX_COLOUR,
                                                lines ? 2 * n : n);
    if (stream && stream->Values() == kPointValues) {
        tParticle* const* live = particles->GetActive();
        uint32_t block[kRun * 2 * kPointValues];
        const Rows rows(v);
        // A loop for lines (from the previous position to the position) and one for points.
        const auto put = [&]<bool Lines>() {
            for (int first = 0; first < n; first += kRun) {
                const int end = n - first < kRun ? n : first + kRun;
                uint32_t* out = block;
                for (int i = first; i < end; ++i) {
                    const auto* p = static_cast<const tPointParticle*>(live[i]);
                    const uint32_t colour = gcPrimStream::Hardware(p->colour);
                    if constexpr (Lines) out = PutVertex(out, rows.Transform(p->previousPosition), colour);
                    out = PutVertex(out, rows.Transform(p->position), colour);
                }
                stream->Vertices(block, static_cast<int>(out - block) / kPointValues);
            }
        };
        if (lines) put.template operator()<true>();
        else put.template operator()<false>();
    }
    t.device->EndPrims(stream);
    t.stack->Pop();
}

// ---- Sprite ----

tSpriteEmitterInstance::tSpriteEmitterInstance(tSpriteEmitter* e, tParticleSystemInstance* system)
    : tPointEmitterInstance(e, system), sprite(e) {
    if (e->particleType == 2 || e->particleType == 3) MakePool(new (std::nothrow) tSpriteParticleArray());
    UpdateEmitter(0.0f);
}

void tSpriteEmitterInstance::SetBias(m3dParticleBias which, float value) {
    if (which == M3D_BIAS_SIZE) {
        if (value >= 0.0f) sizeBias = value * 0.5f;
    } else if (which == M3D_BIAS_SPIN) {
        spinBias = value;
    } else {
        tPointEmitterInstance::SetBias(which, value);
    }
}

float tSpriteEmitterInstance::GetBias(m3dParticleBias which) {
    if (which == M3D_BIAS_SIZE) return sizeBias;
    if (which == M3D_BIAS_SPIN) return spinBias;
    return tPointEmitterInstance::GetBias(which);
}

void tSpriteEmitterInstance::UpdateEmitter(float frames) {
    tPointEmitterInstance::UpdateEmitter(frames);
    typedef tSpriteEmitterBlendData S;
    const BlendStates<S> blend = FindBlendStates<S>();
    size = sizeBias * Blend(blend, &S::size, 0.005f);
    sizeVariance = sizeBias * Blend(blend, &S::sizeVariance, 0.0f);
    spin = spinBias * Blend(blend, &S::spin, 0.0f);
    spinVariance = spinBias * Blend(blend, &S::spinVariance, 0.0f);
}

void tSpriteEmitterInstance::InitParticle(tParticle* particle) {
    tPointEmitterInstance::InitParticle(particle);
    auto* p = static_cast<tSpriteParticle*>(particle);
    p->baseSize = p->size = m3dRandomSampleFloat(size, sizeVariance);
    if (p->size < 0.0f) p->baseSize = p->size = 0.0f;
    switch (sprite->rotationMode) {
        case 0:
        case 1:
            p->baseSpin = p->spin = m3dRandomSampleFloat(spin, spinVariance);
            p->rotation.z = sprite->rotationMode == 0 ? sprite->initialAngle : m3dRandomSampleFloat(0.0f, kPi);
            break;
        case 2:
            p->baseSpin = p->spin = 0.0f;
            p->rotation.z = sprite->initialAngle;
            break;
        default: break;
    }
}

void tSpriteEmitterInstance::UpdateParticles(float frames) {
    tPointEmitterInstance::UpdateParticles(frames);
    if (!particles || sprite->rotationMode == 2) return;
    tParticle* const* live = particles->GetActive();
    for (int i = 0, n = particles->GetNumActive(); i < n; ++i)
        live[i]->rotation.z += static_cast<tSpriteParticle*>(live[i])->spin * frames;
}

bool tSpriteEmitterInstance::UpdateParticlesTogether(float frames) {
    const bool spins = sprite->rotationMode != 2;
    return UpdateTogether(frames, [this, spins](tParticle* particle, int i, float frames) {
        auto* p = static_cast<tSpriteParticle*>(particle);
        CalcPoint(p, i);
        CalcSprite(p, i);
        if (spins) p->rotation.z += p->spin * frames;
    });
}

void tSpriteEmitterInstance::CalcParticle(tParticle* particle, int i, float frames) {
    tPointEmitterInstance::CalcParticle(particle, i, frames);
    CalcSprite(static_cast<tSpriteParticle*>(particle), i);
}

inline void tSpriteEmitterInstance::CalcSprite(tSpriteParticle* p, int i) const {
    const int count = sprite->GetNumTexFrames();
    if (count <= 1) {
        p->texFrame = 0;  // one frame or none: frame 0 at any age
    } else {
        const int per = sprite->framesPerTexFrame > 0 ? sprite->framesPerTexFrame : 1;
        const float shown = per == 1 ? p->age : p->age / static_cast<float>(per);  // x / 1 is x
        if (shown >= 0.0f && shown < 2.0e9f) {
            p->texFrame = static_cast<int>(shown) % count;
        } else {
            // Ages beyond any integer: in doubles, so that any age still gives a frame in range.
            const double wrapped = shown >= 0.0f ? std::fmod(std::floor(static_cast<double>(shown)), count) : 0.0;
            p->texFrame = wrapped >= 0.0 && wrapped < count ? static_cast<int>(wrapped) : 0;
        }
    }
    p->size = p->baseSize * sprite->sizeLife[i];
    p->spin = p->baseSpin * sprite->spinLife[i];
}

void tSpriteEmitterInstance::DisplayParticles() {
    const int type = particles ? particles->GetParticleType() : -1;
    if (type == 3) return;
    if (type != 2) {
        tPointEmitterInstance::DisplayParticles();
        return;
    }
    DrawTarget t;
    tShader* shader = point->GetShader();
    mddiShader* deviceShader = shader ? shader->GetShader() : nullptr;
    const float* bounds = sprite->GetTexFrameBounds();
    Matrix v;
    if (!deviceShader || !bounds || !Target(&t) || !CameraMatrix(&v)) return;
    const int n = particles->GetNumActive();
    tParticle* const* live = particles->GetActive();
    if (sprite->rotationMode == 2)
        for (int i = 0; i < n; ++i) {
            Vector a, b;
            t.context->WorldToView(live[i]->position, &a);
            t.context->WorldToView(live[i]->previousPosition, &b);
            const Vector d(a.x - b.x, a.y - b.y, a.z - b.z);
            const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
            float dx = 0.0f, dy = 0.0f;
            if (length2 > 1e-7f) {
                const float length = std::sqrt(length2);
                dx = d.x / length, dy = d.y / length;
            }
            live[i]->rotation.z = sprite->initialAngle + OrvanicMathLibrary::ATanCoords(dx, dy);
        }
    t.stack->Push();
    t.stack->LoadIdentity();
    gcPrimStream* stream = t.device->BeginPrims(deviceShader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1u, 6 * n);
    const int frames = sprite->GetNumTexFrames();
    if (stream && stream->Values() == kSpriteValues && n > 0) {
        uint32_t block[kRun * 6 * kSpriteValues];
        const Rows rows(v);
        // (cosine, sine, sine, cosine) of the last particle's angle, and the texture coordinates of
        // its frame: worked out again when the angle's bits or the frame number change, first for
        // the first particle.
        uint32_t angleBits = 0;
        __m128 turn;
        const auto turnTo = [&](float a) {
            const float cosine = std::cos(a), sine = std::sin(a);
            turn = _mm_setr_ps(cosine, sine, sine, cosine);
            angleBits = std::bit_cast<uint32_t>(a);
        };
        int32_t shown = 0;
        __m128 t, s;
        const auto show = [&](int32_t frame) {
            const int f = frame >= 0 && frame < frames ? frame : 0;
            const float u0 = bounds[f], u1 = bounds[f + 1];
            t = _mm_setr_ps(u1, 1.0f, u0, 0.0f), s = _mm_setr_ps(u0, 1.0f, u1, 0.0f);
            shown = frame;
        };
        turnTo(live[0]->rotation.z + kPi / 4.0f);
        show(static_cast<const tSpriteParticle*>(live[0])->texFrame);
        const __m128 negateZ = _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f), negate = _mm_set1_ps(-0.0f);
        for (int first = 0; first < n; first += kRun) {
            const int end = n - first < kRun ? n : first + kRun;
            uint32_t* out = block;
            for (int i = first; i < end; ++i) {
                const auto* p = static_cast<const tSpriteParticle*>(live[i]);
                const __m128 c = rows.Transform(p->position);
                const float a = p->rotation.z + kPi / 4.0f;
                // Particles born together with the same spin turn alike and follow one another in
                // the live list: the previous particle's cosine and sine serve an angle of the
                // same bits.
                if (std::bit_cast<uint32_t>(a) != angleBits) turnTo(a);
                // (h, k, -k, h) with h = cosine x size and k = sine x size; negation flips the sign
                // bit alone, so the corners' lanes are those of the sums with -h and -k.
                const __m128 hk = _mm_xor_ps(_mm_mul_ps(turn, _mm_set1_ps(p->size)), negateZ);
                // The corners' x and y two corners at a time: P1 and P2, P3 and P4.
                const __m128 centre = _mm_movelh_ps(c, c);
                const __m128 p12 = _mm_add_ps(centre, hk);
                const __m128 p34 = _mm_add_ps(centre, _mm_xor_ps(hk, negate));
                if (p->texFrame != shown) show(p->texFrame);
                // z and the colour word, the same for every corner.
                const __m128 zc = ZAndWord(c, gcPrimStream::Hardware(p->colour));
                const __m128 v1 = _mm_movelh_ps(p12, zc), v2 = _mm_shuffle_ps(p12, zc, _MM_SHUFFLE(1, 0, 3, 2));
                const __m128 v3 = _mm_movelh_ps(p34, zc), v4 = _mm_shuffle_ps(p34, zc, _MM_SHUFFLE(1, 0, 3, 2));
                // (P1, u1, 1), (P3, u0, 0), (P2, u0, 1), (P1, u1, 1), (P4, u1, 0), (P3, u0, 0).
                _mm_storeu_ps(reinterpret_cast<float*>(out), v1);
                _mm_storel_pi(reinterpret_cast<__m64*>(out + 4), t);
                _mm_storeu_ps(reinterpret_cast<float*>(out + 6), v3);
                _mm_storeh_pi(reinterpret_cast<__m64*>(out + 10), t);
                _mm_storeu_ps(reinterpret_cast<float*>(out + 12), v2);
                _mm_storel_pi(reinterpret_cast<__m64*>(out + 16), s);
                _mm_storeu_ps(reinterpret_cast<float*>(out + 18), v1);
                _mm_storel_pi(reinterpret_cast<__m64*>(out + 22), t);
                _mm_storeu_ps(reinterpret_cast<float*>(out + 24), v4);
                _mm_storeh_pi(reinterpret_cast<__m64*>(out + 28), s);
                _mm_storeu_ps(reinterpret_cast<float*>(out + 30), v3);
                _mm_storeh_pi(reinterpret_cast<__m64*>(out + 34), t);
                out += 6 * kSpriteValues;
            }
            stream->Vertices(block, static_cast<int>(out - block) / kSpriteValues);
        }
    }
    t.device->EndPrims(stream);
    t.stack->Pop();
}
