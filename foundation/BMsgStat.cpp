/*
 * Resets, serialises and describes the statistics messages. Each WriteTo puts the base fields
 * first and then its own, and the matching ReadFrom takes them in the same order; the concrete
 * timer messages go through BMsgTimer, so the timer byte precedes their own field. The small
 * helpers check the boid before and after a read, so a field whose bytes did not come keeps its
 * old value. Timer floats travel as integers in units of 1/256.
 */
#include "BMsgStat.h"

#include <cmath>

#include "BUtlBoid.h"

namespace {

// One byte of a body read into an int field: the field changes only when the byte came.
template <class Byte>
void ReadByteInto(BUtlBoid& boid, int32_t& field) {
    if (boid.IsBroken()) return;
    Byte value = 0;
    boid >> value;
    if (!boid.IsBroken()) field = value;
}

}  // namespace

void BMsgStat::Clear() {
    BMsgMessage::Clear();
    // Must follow the base Clear, which leaves the flag at 0.
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgGoal::Clear() {
    goal = 0;
    BMsgStat::Clear();
}

void BMsgGoal::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    // Only the low 8 bits travel: 300 arrives as 44, and -1 as 255.
    boid << static_cast<unsigned char>(goal);
}

void BMsgGoal::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    ReadByteInto<unsigned char>(boid, goal);
}

BUtlString BMsgGoal::ToHumanString() const {
    BUtlString text;
    text.Format("Goal (%d)", static_cast<int>(goal));
    return text;
}

void BMsgRank::Clear() {
    rank = 0;
    BMsgStat::Clear();
}

void BMsgRank::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << static_cast<unsigned char>(rank);
}

void BMsgRank::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    ReadByteInto<unsigned char>(boid, rank);
}

BUtlString BMsgRank::ToHumanString() const {
    BUtlString text;
    text.Format("Rank (%d)", static_cast<int>(rank));
    return text;
}

void BMsgTimer::Clear() {
    timer = TIMER_MARATHON;
    BMsgStat::Clear();
}

void BMsgTimer::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    boid << static_cast<unsigned char>(timer);
}

void BMsgTimer::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    ReadByteInto<unsigned char>(boid, timer);
}

BUtlString BMsgTimer::ToHumanString() const {
    return BUtlString(timer == TIMER_MARATHON ? "Marathon Timer" : "Level Timer");
}

int32_t BMsgTimer::ToFixed(float value) {
    // 1.5 becomes 384, and -0.3 becomes -76 (from -76.8). The product is formed in double, so
    // scaling adds no rounding of its own.
    const double scaled = std::trunc(static_cast<double>(value) * 256.0);
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(scaled)) return 0;
    // Values from 8388608 up, infinity included, stop here, as 8388608 x 256 is one past
    // INT32_MAX.
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

namespace {

void WriteFixed(BUtlBoid& boid, float value) {
    boid << static_cast<int>(BMsgTimer::ToFixed(value));
}

void ReadFixed(BUtlBoid& boid, float& field) {
    if (boid.IsBroken()) return;
    int fixed = 0;
    boid >> fixed;
    // 384 reads back as 1.5; a fraction finer than 1/256 was already lost in writing.
    if (!boid.IsBroken()) field = BMsgTimer::FromFixed(fixed);
}

}  // namespace

void BMsgStartTimer::Clear() {
    BMsgTimer::Clear();
    direction = 0;
}

void BMsgStartTimer::WriteTo(BUtlBoid& boid) const {
    BMsgTimer::WriteTo(boid);
    boid << static_cast<unsigned char>(direction);
}

void BMsgStartTimer::ReadFrom(BUtlBoid& boid) {
    BMsgTimer::ReadFrom(boid);
    ReadByteInto<unsigned char>(boid, direction);
}

BUtlString BMsgStartTimer::ToHumanString() const {
    BUtlString text;
    // The temporary timer string lives until the whole Format call ends, so its character pointer
    // stays valid there.
    text.Format("Start Timer %s (%s)", BMsgTimer::ToHumanString().GetChars(), direction == 0 ? "Up" : "Down");
    return text;
}

void BMsgSetTimer::Clear() {
    BMsgTimer::Clear();
    value = 0.0f;
}

void BMsgSetTimer::WriteTo(BUtlBoid& boid) const {
    BMsgTimer::WriteTo(boid);
    WriteFixed(boid, value);
}

void BMsgSetTimer::ReadFrom(BUtlBoid& boid) {
    BMsgTimer::ReadFrom(boid);
    ReadFixed(boid, value);
}

BUtlString BMsgSetTimer::ToHumanString() const {
    BUtlString text;
    text.Format("Set Timer %s to %0.2f", BMsgTimer::ToHumanString().GetChars(), static_cast<double>(value));
    return text;
}

void BMsgEndTimer::Clear() {
    BMsgTimer::Clear();
    stopTime = 0.0f;
}

void BMsgEndTimer::WriteTo(BUtlBoid& boid) const {
    BMsgTimer::WriteTo(boid);
    WriteFixed(boid, stopTime);
}

void BMsgEndTimer::ReadFrom(BUtlBoid& boid) {
    BMsgTimer::ReadFrom(boid);
    ReadFixed(boid, stopTime);
}

BUtlString BMsgEndTimer::ToHumanString() const {
    BUtlString text;
    // %f prints six decimals, so 90.5 shows as 90.500000.
    text.Format("End Timer %s (stop at %f)", BMsgTimer::ToHumanString().GetChars(),
                static_cast<double>(stopTime));
    return text;
}
