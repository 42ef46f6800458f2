/*
 * Computes how each positional group sounds from where the single listener stands. The setters
 * only store values; UpdatePositionalSettings walks the linked list of groups, writes each group's
 * outputs through CalculatePositionalInformation and then lets the group notify its voices.
 * Volume, pan and pitch are worked out independently from the same difference vector, listener
 * minus source, so its sign matters in every formula.
 */
#include "orvSoundHalListener.h"

#include <cmath>

orvSoundHalListener* orvSoundHalListener::s_pTheOrvSoundSoftwareListener = nullptr;

namespace {

constexpr float kSpeedOfSound = 345.0f;
// Just under the speed of sound, so the Doppler divisor stays above 0 and the receding factor
// stays positive.
constexpr float kFastest = 344.99f;
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kRollOffExponent = -2.053083658218384f;
// The cosine of about 125 degrees from the front; from there to straight behind, the rear factor
// stays at its lowest.
constexpr float kRearCosine = -0.58f;

orvSoundVector Sub(const orvSoundVector& a, const orvSoundVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
orvSoundVector Neg(const orvSoundVector& a) { return {-a.x, -a.y, -a.z}; }
float Dot(const orvSoundVector& a, const orvSoundVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const orvSoundVector& a) { return std::sqrt(Dot(a, a)); }
orvSoundVector Cross(const orvSoundVector& a, const orvSoundVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool Equal(const orvSoundVector& a, const orvSoundVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The cosine of the angle between a and b, within -1 and 1; false when either has no length.
bool Cosine(const orvSoundVector& a, const orvSoundVector& b, float* cosine) {
    float lengths = Length(a) * Length(b);
    // Written as a negated comparison so that a NaN length is refused too. Rounding can carry the
    // quotient slightly past 1, where acos would give NaN, hence the clamp that follows.
    if (!(lengths > 0.0f)) return false;
    float c = Dot(a, b) / lengths;
    *cosine = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    return true;
}

}  // namespace

bool orvSoundHalListener::Initialize(int allocator) {
    // A repeated call keeps the existing listener and ignores the new allocator.
    if (s_pTheOrvSoundSoftwareListener) return true;
    auto* listener = orvSoundObjectCreate<orvSoundHalListener>("orvSoundHalListener", allocator);
    if (!listener) return false;
    listener->AddRef();
    s_pTheOrvSoundSoftwareListener = listener;
    return true;
}

void orvSoundHalListener::Terminate() {
    orvSoundHalListener* listener = s_pTheOrvSoundSoftwareListener;
    // Cleared before the release, so GetInstance never returns a listener that is being destroyed.
    s_pTheOrvSoundSoftwareListener = nullptr;
    if (listener) listener->Release();
}

void orvSoundHalListener::SetPosition(orvSoundVector* position) {
    if (position) m_Position = *position;
}
void orvSoundHalListener::GetPosition(orvSoundVector* position) {
    if (position) *position = m_Position;
}
void orvSoundHalListener::SetVelocity(orvSoundVector* velocity) {
    if (velocity) m_Velocity = *velocity;
}
void orvSoundHalListener::GetVelocity(orvSoundVector* velocity) {
    if (velocity) *velocity = m_Velocity;
}
// Either pointer may be null to leave that vector as it is. Lengths need not be 1, because Cosine
// divides them out.
void orvSoundHalListener::SetOrientation(orvSoundVector* front, orvSoundVector* top) {
    if (front) m_Front = *front;
    if (top) m_Top = *top;
}
void orvSoundHalListener::GetOrientation(orvSoundVector* front, orvSoundVector* top) {
    if (front) *front = m_Front;
    if (top) *top = m_Top;
}

void orvSoundHalListener::UpdatePositionalSettings() {
    orvSoundHalListener* listener = s_pTheOrvSoundSoftwareListener;
    if (!listener) return;
    for (orvSoundHalPositionalGroup* g = orvSoundHalPositionalGroup::GetLinkedClassHead(); g;
         g = g->GetLinkedClassNext()) {
        // The outputs must be written before the group notifies its voices, or they would be told
        // of a change not yet made.
        listener->CalculatePositionalInformation(g->GetPositionalInformation());
        g->UpdatePositionalSettings();
    }
}

void orvSoundHalListener::CalculatePositionalInformation(orvSoundHalPositionalInformation* info) {
    info->volumeFactor = CalculatePositionalVolumeFactor(info);
    CalculatePositionalPanFactor(info, &info->panFactor, &info->frontBackFactor);

    // Doppler: the speed at which source and listener close in on each other.
    orvSoundVector d = Sub(m_Position, info->position);
    float distance = Length(d);
    float v = 0.0f;
    // Positive when closing in. For a still listener at the origin and a source at x = 10 moving
    // at -34.5, d is (-10, 0, 0), the dot product -345 and v 34.5, giving a pitch of 345 / 310.5,
    // about 1.11. At -34.5 the other branch gives 310.5 / 345 = 0.9.
    if (!Equal(m_Position, info->position) && distance > 0.0f)
        v = -Dot(Sub(m_Velocity, info->velocity), d) / distance * m_DistanceFactor * m_DopplerFactor;
    if (v > 0.0f) {
        if (v > kFastest) v = kFastest;
        info->pitchFactor = kSpeedOfSound / (kSpeedOfSound - v);
    } else if (v < 0.0f) {
        if (v < -kFastest) v = -kFastest;
        info->pitchFactor = (kSpeedOfSound + v) / kSpeedOfSound;
    } else {
        info->pitchFactor = 1.0f;
    }
    info->auxSend = m_EnvEffectsEnabled ? m_EnvironmentAuxSend : 0xFFFFFFFFu;
}

float orvSoundHalListener::CalculatePositionalVolumeFactor(const orvSoundHalPositionalInformation* info) {
    orvSoundVector d = Sub(m_Position, info->position);
    bool atListener = Equal(m_Position, info->position);

    // Cone: full inside, the outside volume outside, linear between.
    float cone = 1.0f;
    float cosine = 0.0f;
    float inside = info->coneInsideAngle, outside = info->coneOutsideAngle;
    // The angle lies between the cone's axis and the line from source to listener, 0 to 180
    // degrees. With inside 60, outside 120 and outside volume 0.4, an angle of 90 gives 1 - 0.6 *
    // 30 / 60 = 0.7. Equal angles, as in the defaults, skip the cone and avoid dividing by 0.
    if (!atListener && inside != outside && Cosine(info->coneDirection, d, &cosine)) {
        float angle = kDegreesPerRadian * std::acos(cosine);
        if (angle <= inside) {
            cone = 1.0f;
        } else if (angle >= outside) {
            cone = info->coneOutsideVolume;
        } else {
            cone = 1.0f + (info->coneOutsideVolume - 1.0f) * (angle - inside) / (outside - inside);
        }
    }

    // Distance: roll-off beyond the minimum distance, nothing further beyond the maximum.
    float distance = Length(d);
    // Only the length is limited; d keeps its direction for the rear test.
    if (distance > info->maximumDistance) distance = info->maximumDistance;
    float roll = 1.0f;
    float minimum = info->minimumDistance;
    // A minimum of 0 turns roll-off off, as it is the divisor. With minimum 1 and roll-off factor
    // 1, a distance of 2 gives 2 to the power -2.053, about 0.24.
    if (!atListener && minimum != 0.0f && !(distance < minimum))
        roll = std::pow(1.0f + m_RollOffFactor * (distance - minimum) / minimum, kRollOffExponent);

    // Rear: a source behind the listener is heard at half.
    float rear = 1.0f;
    float q = 0.0f;
    // Neg(d) points from the listener to the source. The factor falls evenly from 1 at the side: q
    // = -0.29 is half of kRearCosine and gives 0.75. This applies with or without surround.
    if (!atListener && distance != 0.0f && Cosine(m_Front, Neg(d), &q) && !(q > 0.0f))
        rear = q <= kRearCosine ? 0.5f : 1.0f - 0.5f * q / kRearCosine;
    return cone * roll * rear;
}

void orvSoundHalListener::CalculatePositionalPanFactor(const orvSoundHalPositionalInformation* info, float* pan,
                                                       float* frontBack) {
    orvSoundVector d = Sub(m_Position, info->position);
    bool atListener = Equal(m_Position, info->position);
    float p = 0.0f;
    // Both vectors are reversed, so the signs cancel: with the default orientation the cross
    // product is (-1, 0, 0), and a source at positive x has d along negative x, giving pan 1.
    if (atListener || !Cosine(d, Cross(m_Front, m_Top), &p)) p = 0.0f;
    float fb = 0.0f;
    if (m_SupportSurround && (atListener || !Cosine(m_Front, Neg(d), &fb))) fb = 0.0f;
    if (pan) *pan = p;
    if (frontBack) *frontBack = fb;
}
