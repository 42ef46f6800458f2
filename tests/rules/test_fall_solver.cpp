// Which polyminos fall in a gravity step, from what holds them and what they rest on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BZynFallSolver.h"

namespace {

struct FallCase {
    const char* name;
    int count;
    std::vector<int> held;
    std::vector<std::pair<int, int>> supports;  // (body, what it rests on), bodies ascending
    std::string falling;                        // 'f' falls, '.' stays, by body
};

const FallCase kCases[] = {
    {"a body on the floor stays, one on it stays too", 2, {1}, {{0, 1}}, ".."},
    {"a tower over a gap falls together", 3, {}, {{0, 1}, {1, 2}}, "fff"},
    // Listed top first, as the polyminos are formed: every pass settles one more level.
    {"a tall tower on the floor stays, however it is ordered",
     5,
     {4},
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
     "....."},
    {"an antigravity body holds what rests on it", 3, {1}, {{0, 1}, {2, 0}}, "..."},
    {"two bodies resting on each other fall when nothing else holds them", 2, {}, {{0, 1}, {1, 0}}, "ff"},
    {"a cycle with one body on the floor stays", 3, {2}, {{0, 1}, {1, 0}, {1, 2}}, "..."},
    {"one held support of several is enough", 3, {2}, {{0, 1}, {0, 2}}, ".f."},
    {"a support that is no body holds", 2, {}, {{0, 7}, {1, -1}}, ".."},
    {"no bodies", 0, {}, {}, ""},
};

class FallCases : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallCases, FallingBodies) {
    const FallCase& c = GetParam();
    BZynFallSolver solver;
    solver.Reset(c.count);
    for (int b : c.held) solver.Hold(b);
    for (const auto& s : c.supports) solver.AddSupport(s.first, s.second);
    solver.Solve();
    std::string falling;
    for (int b = 0; b < c.count; ++b) falling += solver.IsFalling(b) ? 'f' : '.';
    EXPECT_EQ(falling, c.falling);
    EXPECT_FALSE(solver.IsFalling(c.count));
}

INSTANTIATE_TEST_SUITE_P(Table, FallCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FallCase>& info) {
                             return std::to_string(info.index);
                         });

// The solver is reused from step to step.
TEST(FallSolver, ResetForgetsTheLastStep) {
    BZynFallSolver solver;
    solver.Reset(3);
    solver.Hold(2);
    solver.AddSupport(0, 2);
    solver.Solve();
    solver.Reset(2);
    solver.AddSupport(1, 0);
    solver.Solve();
    EXPECT_TRUE(solver.IsFalling(0));
    EXPECT_TRUE(solver.IsFalling(1));
}

}  // namespace
