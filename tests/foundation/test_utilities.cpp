// Random sequence, stopwatch, dynamic vector, signature and the math vector.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BUtlDynamicVector.h"
#include "BUtlRandomSequence.h"
#include "BUtlSignature.h"
#include "BUtlTime.h"
#include "math/orvMathVector.h"
#include "os_control.h"

// Checks small independent helpers against values worked out in advance: a repeatable random
// generator, a millisecond stopwatch, a vector that moves to a target, vector normalizing and a
// four-byte signature. There is no fixture, so most tests build their own objects. The stopwatch
// tests are the exception: they work on the process-wide virtual clock and on a single global
// instance, so their settings and order can affect other tests.
TEST(RandomSequence, CheckValues) {
    struct Case {
        unsigned int seed;
        unsigned int range;
        int n;
        unsigned int expected;
    };
    // Rand(n) with n of 0 or more gives the nth value after the seed, reduced modulo the range.
    // From seed 0 the second value is 115509215, and modulo 7 that is 3. With n of 0 the seed
    // itself is reduced: 5 modulo 3 is 2.
    const Case cases[] = {
        {0, 0xFFFFFFFFu, 1, 408360806u}, {0, 0xFFFFFFFFu, 2, 115509215u}, {0, 0xFFFFFFFFu, 3, 911304891u},
        {0, 0xFFFFFFFFu, 4, 843616196u}, {1, 0xFFFFFFFFu, 1, 408344269u}, {0, 7, 1, 0},
        {0, 7, 2, 3},                    {0, 7, 3, 0},                    {0, 7, 4, 3},
        {5, 3, 0, 2},                    {123459876u, 0xFFFFFFFFu, 1000, 123459876u},
    };
    for (const Case& c : cases) {
        BUtlRandomSequence r;
        r.Seed(c.seed, c.range);
        EXPECT_EQ(r.Rand(c.n), c.expected) << "seed " << c.seed << " range " << c.range << " n " << c.n;
        // Asking for a value by number must not move the sequence, so the state is still the seed.
        EXPECT_EQ(r.GetState(), c.seed);
    }
    BUtlRandomSequence fresh;
    EXPECT_EQ(fresh.GetSeed(), 0u);
    EXPECT_EQ(fresh.GetState(), 0u);
    EXPECT_EQ(fresh.GetRange(), 0xFFFFFFFFu);
}

TEST(RandomSequence, RandomAccessMatchesTheRunningSequence) {
    // Seeds whose masked value is 0, 2^31 - 1 (both fixed points of the generator), above
    // 2^31 - 1 and ordinary ones.
    const unsigned int seeds[] = {0, 1, 5, 123459876u, 2147483647u ^ 123459876u, 0xFFFFFFFFu, 0x80000000u, 987654321u};
    for (unsigned int seed : seeds) {
        BUtlRandomSequence running;
        BUtlRandomSequence access;
        running.Seed(seed, 0xFFFFFFFFu);
        access.Seed(seed, 0xFFFFFFFFu);
        std::vector<unsigned int> values;  // the running sequence so far
        for (int k = 1; k <= 3000; ++k) {
            // -1 steps the sequence and changes its state; the value for k is stored at values[k -
            // 1].
            unsigned int next = running.Rand(-1);
            values.push_back(next);
            ASSERT_EQ(access.Rand(k), next) << "seed " << seed << " k " << k;
            // Random access on the running sequence itself gives one of its earlier values and
            // leaves its state alone (the next round checks that the sequence goes on undisturbed).
            for (int earlier : {1, k < 4 ? k : 4, (k + 1) / 2, k}) {
                ASSERT_EQ(running.Rand(earlier), values[earlier - 1]) << "seed " << seed << " k " << k;
                ASSERT_EQ(running.GetState(), next);
            }
        }
    }
}

TEST(RandomSequence, RangeOfZeroAndFixedPoint) {
    BUtlRandomSequence r;
    r.Seed(77, 0);
    // A range of 0 is raised to 1, so the reduction never divides by zero and every result is 0.
    EXPECT_EQ(r.GetRange(), 1u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.Rand(-1), 0u);
    EXPECT_EQ(r.Rand(12), 0u);

    // The mask turns this seed into 0, and multiplying 0 gives 0, so unmasking returns the seed
    // each time.
    r.Seed(123459876u, 0xFFFFFFFFu);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.Rand(-1), 123459876u);
}

TEST(Time, StopwatchAcrossTheClockWrap) {
    const uint64_t ticksPerMs = HOST_OS_TIMER_CLOCK / 1000u;
    hostOsControlSetVirtualTime(true);
    // Reading the clock must not advance it here, or the exact times below would drift. The last
    // line of the test sets the step to 1 again, because the setting outlives the test.
    hostOsControlSetTicksPerRead(0);
    hostOsControlSetTime((0xFFFFFFFFull - 4) * ticksPerMs);
    EXPECT_EQ(BUtlTime::GetSystemTime(), 0xFFFFFFFBu);
    BUtlTime watch;
    EXPECT_EQ(watch.GetElapsedTime(), 0u);
    // 0xFFFFFFFB plus 12 wraps to 7 in 32 bits, and the unsigned difference 7 - 0xFFFFFFFB is 12
    // again.
    hostOsControlAdvanceTime(12 * ticksPerMs);
    EXPECT_EQ(BUtlTime::GetSystemTime(), 7u);
    EXPECT_EQ(watch.GetElapsedTime(), 12u);
    watch.ResetStartTime();
    // Three and a half milliseconds count as 3: the part below one is cut off.
    hostOsControlAdvanceTime(3 * ticksPerMs + ticksPerMs / 2);
    EXPECT_EQ(watch.GetElapsedTime(), 3u);
    hostOsControlSetTicksPerRead(1);
}

TEST(Time, OneGlobalStopwatch) {
    // Holds only if nothing earlier in the same process has created the instance.
    EXPECT_EQ(BUtlTime::GetStaticInstance(), nullptr);
    BUtlTime* first = BUtlTime::CreateStaticInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BUtlTime::CreateStaticInstance(), first);
    EXPECT_EQ(BUtlTime::GetStaticInstance(), first);
}

TEST(DynamicVector, MovesTowardTheTargetWithoutOvershoot) {
    typedef OrvanicMathLibrary::Vector Vector;
    BUtlDynamicVector d;
    d.Set(0, 10, 5);
    EXPECT_FALSE(d.IsMoving());
    EXPECT_FALSE(d.Update(1));

    d.SetTarget(Vector(3, 4, 5));
    // x moves toward the target, y's velocity points away from it, z is already there.
    d.SetVelocity(Vector(1, 1, 1));
    // x goes 0 + 1 * 2 = 2. y is put on its target of 4 at once, since its velocity would only
    // lead away from it.
    EXPECT_TRUE(d.Update(2));
    EXPECT_FLOAT_EQ(d.GetValue().x, 2);
    EXPECT_FLOAT_EQ(d.GetValue().y, 4);
    EXPECT_FLOAT_EQ(d.GetValue().z, 5);
    EXPECT_TRUE(d.Update(2));  // lands on 3 instead of passing to 4
    EXPECT_FLOAT_EQ(d.GetValue().x, 3);
    // The step that landed on the target still returned true; false comes with the first one that
    // changes nothing.
    EXPECT_FALSE(d.Update(2));
    EXPECT_FALSE(d.IsMoving());

    d.SetVelocity(Vector(0, 0, 0));
    EXPECT_FALSE(d.IsMoving());
    d.SetTarget(Vector(0, 0, 0));
    d.SetVelocity(Vector(0, 0, 0));
    EXPECT_FALSE(d.Update(1));
    EXPECT_FLOAT_EQ(d.GetValue().x, 3);
}

TEST(DynamicVector, SpeedAlongTheDirection) {
    typedef OrvanicMathLibrary::Vector Vector;
    BUtlDynamicVector d;
    d.Set(1, 1, 1);
    d.SetTarget(Vector(4, 5, 1));
    // The way to go is (3, 4, 0) with length 5, so a speed of 10 gives (6, 8, 0).
    d.SetSpeed(10);
    EXPECT_TRUE(d.IsMoving());
    EXPECT_FLOAT_EQ(d.GetVelocity().x, 6);
    EXPECT_FLOAT_EQ(d.GetVelocity().y, 8);
    EXPECT_FLOAT_EQ(d.GetVelocity().z, 0);
    EXPECT_TRUE(d.Update(0.25f));
    EXPECT_FLOAT_EQ(d.GetValue().x, 2.5f);
    EXPECT_FLOAT_EQ(d.GetValue().y, 3);
    // A full second would lead to 8.5 and 11, so both axes stop at their targets.
    EXPECT_TRUE(d.Update(1));
    EXPECT_FLOAT_EQ(d.GetValue().x, 4);
    EXPECT_FLOAT_EQ(d.GetValue().y, 5);
    EXPECT_FALSE(d.Update(1));

    // On the target already: the direction is zero, nothing moves.
    d.SetTarget(Vector(4, 5, 1));
    d.SetSpeed(3);
    EXPECT_FLOAT_EQ(d.GetVelocity().x, 0);
    EXPECT_FALSE(d.Update(1));

    d.SetTarget(Vector(0, 0, 0));
    d.SetSpeed(0);
    EXPECT_FALSE(d.IsMoving());
    EXPECT_FALSE(d.Update(1));
}

TEST(MathVector, NormalizeAndZeroVector) {
    OrvanicMathLibrary::Vector v(3, 0, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    OrvanicMathLibrary::Vector zero;
    // A length of zero must not be divided by, or the parts would become NaN.
    zero.Normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
}

TEST(Signature, SetGetReset) {
    BUtlSignature s;
    // Filled with 9 so that bytes Get leaves untouched would show; a new signature reads as zeros.
    unsigned char out[4] = {9, 9, 9, 9};
    s.Get(out);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
    const unsigned char in[4] = {'Z', 'H', 0x80, 1};
    s.Set(in);
    s.Get(out);
    EXPECT_EQ(0, memcmp(in, out, 4));
    s.Reset();
    s.Get(out);
    EXPECT_EQ(out[2], 0);
}
