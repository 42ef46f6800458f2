// The property table: ranges, the shared properties 81-90 and range writes.
#include <gtest/gtest.h>

#include "BZynPropertyManager.h"

namespace {

EZynExpType P(int n) {
    return static_cast<EZynExpType>(n);
}

// Every property of both managers back to 0.0, the shared ones included.
void ClearBoth(BZynPropertyManager& a, BZynPropertyManager& b) {
    a.ResetAll();
    b.ResetAll();
}

}  // namespace

TEST(Properties, NumbersOutsideTheTableNameNothing) {
    BZynPropertyManager well;
    well.ResetAll();
    for (int n = 1; n <= 90; ++n) EXPECT_EQ(well.GetValue(P(n)), 0.0f) << n;

    const int invalid[] = {0, 91, 95, -1, -2147483647 - 1, 2147483647};
    for (int n : invalid) {
        well.SetValue(5.0f, P(n));
        well.AddValue(5.0f, P(n));
        EXPECT_EQ(well.GetValue(P(n)), 0.0f) << n;
    }
    // Nothing landed anywhere in the table.
    for (int n = 1; n <= 90; ++n) EXPECT_EQ(well.GetValue(P(n)), 0.0f) << n;
}

TEST(Properties, SetAndAddKeepEachNumberApart) {
    BZynPropertyManager well;
    well.ResetAll();
    for (int n = 1; n <= 90; ++n) well.SetValue(static_cast<float>(n) * 0.5f, P(n));
    for (int n = 1; n <= 90; ++n) well.AddValue(1.0f, P(n));
    for (int n = 1; n <= 90; ++n) EXPECT_EQ(well.GetValue(P(n)), static_cast<float>(n) * 0.5f + 1.0f) << n;
    // Result and D 9 are one property.
    well.SetValue(1.0f, EXP_RESULT);
    EXPECT_EQ(well.GetValue(P(EXP_D0 + 9)), 1.0f);
    well.ResetAll();
}

TEST(Properties, SharedPropertiesAreOneTableForEveryWell) {
    BZynPropertyManager first;
    BZynPropertyManager second;
    ClearBoth(first, second);

    first.SetValue(7.0f, P(83));
    second.AddValue(1.5f, P(90));
    EXPECT_EQ(second.GetValue(P(83)), 7.0f);
    EXPECT_EQ(first.GetValue(P(90)), 1.5f);
    // A well that is created later sees them too, and construction does not clear them.
    BZynPropertyManager third;
    EXPECT_EQ(third.GetValue(P(83)), 7.0f);

    // The well's own properties stay its own.
    first.SetValue(3.0f, P(80));
    first.SetValue(4.0f, EXP_SCORE);
    EXPECT_EQ(second.GetValue(P(80)), 0.0f);
    EXPECT_EQ(second.GetValue(EXP_SCORE), 0.0f);

    // Clearing one well (its new game) clears the shared table for all, not the others' values.
    second.SetValue(9.0f, EXP_RANK);
    first.ResetAll();
    EXPECT_EQ(second.GetValue(P(83)), 0.0f);
    EXPECT_EQ(third.GetValue(P(90)), 0.0f);
    EXPECT_EQ(first.GetValue(EXP_SCORE), 0.0f);
    EXPECT_EQ(second.GetValue(EXP_RANK), 9.0f);
    ClearBoth(first, second);
}

TEST(Properties, RangesSkipWhatNamesNoProperty) {
    struct Case {
        int first;
        unsigned int count;
        int lowSet, highSet;  // the numbers that must hold the value; low > high for none
    };
    const Case cases[] = {
        {31, 10, 31, 40},         // the phase variables exactly
        {88, 5, 88, 90},          // 91 and 92 ignored
        {51, 30, 51, 80},         // the statistics blocks
        {-3, 6, 1, 2},            // numbers below 1 skipped
        {5, 0, 1, 0},             // nothing
        {0, 0xFFFFFFFFu, 1, 90},  // a huge count stops at the table's end
        {91, 100, 1, 0},
        {2147483647, 0xFFFFFFFFu, 1, 0},
    };
    BZynPropertyManager well;
    for (const Case& c : cases) {
        well.ResetAll();
        well.SetValueRange(-1.0f, P(c.first), c.count);
        for (int n = 1; n <= 90; ++n) {
            float expected = (n >= c.lowSet && n <= c.highSet) ? -1.0f : 0.0f;
            EXPECT_EQ(well.GetValue(P(n)), expected)
                << "first " << c.first << " count " << c.count << " n " << n;
        }
    }
    well.ResetAll();
}
