// The headless runner's command line, frame steps, input rows and bot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless_input.h"
#include "headless_options.h"

namespace {

using namespace zvplay;

// A frame's milliseconds become full 22 ms steps plus one shorter step for the rest, and four
// steps is the ceiling. So 70 gives 22, 22, 22 and 4, while 128 stops at 88 ms and its last 40 ms
// appear in no step. A frame of 0 gives no step at all.
TEST(HeadlessFrames, FrameSplitsIntoAtMostFourStepsOf22Ms) {
    struct Case {
        uint32_t frame;
        std::vector<uint32_t> steps;
    };
    const Case cases[] = {{0, {}},          {1, {1}},          {16, {16}},           {22, {22}},
                          {23, {22, 1}},    {33, {22, 11}},    {88, {22, 22, 22, 22}}, {128, {22, 22, 22, 22}},
                          {70, {22, 22, 22, 4}}};
    for (const Case& c : cases) {
        uint32_t steps[kStepsPerFrame] = {};
        const int n = SplitFrame(c.frame, steps);
        // Only the first n entries are compared, because SplitFrame reports by its return value
        // how many it filled.
        EXPECT_EQ(std::vector<uint32_t>(steps, steps + n), c.steps) << c.frame;
    }
}

TEST(HeadlessOptions, CommandLines) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        EZentriEnvironment environment;
        bool alternate;
        int players;
        InputKind input;
    };
    // The accepted rows pin the defaults too: the scripts starting with m, and learning, set
    // alternate and get two players unless --players says otherwise. The script name may stand
    // before or after the options. In the rejected rows the fields after ok are placeholders that
    // are not compared; 4294967296 is one more than a 32-bit seed can hold.
    const Case cases[] = {
        {{"sticky", "--demo"}, true, ENVIRONMENT_STICKY, false, 1, InputKind::Demo},
        {{"--demo", "square"}, true, ENVIRONMENT_SQUARE, false, 1, InputKind::Demo},
        {{"mcascade", "--bot", "7"}, true, ENVIRONMENT_CASCADE, true, 2, InputKind::Bot},
        {{"mhotline", "--players", "4"}, true, ENVIRONMENT_HOTLINE, true, 4, InputKind::Idle},
        {{"learning"}, true, ENVIRONMENT_ORIGINAL, true, 2, InputKind::Idle},
        {{"original", "--input", "f.txt", "--every", "5"}, true, ENVIRONMENT_ORIGINAL, false, 1, InputKind::File},
        {{"original", "--demo"}, false, {}, false, 0, {}},             // no demo table
        {{"msticky", "--demo"}, false, {}, false, 0, {}},              // a demo has one player
        {{"zentri", "--players", "5"}, false, {}, false, 0, {}},
        {{"zentri", "--players", "0"}, false, {}, false, 0, {}},
        {{"zentri", "--steps", "-3"}, false, {}, false, 0, {}},
        {{"zentri", "--seed", "4294967296"}, false, {}, false, 0, {}},
        {{"zentri", "--demo", "--bot", "1"}, false, {}, false, 0, {}},
        {{"zentri", "cascade"}, false, {}, false, 0, {}},
        {{"Zentri"}, false, {}, false, 0, {}},
        {{"zentri.zhs"}, false, {}, false, 0, {}},
        {{"--frame", "16"}, false, {}, false, 0, {}},
        {{"zentri", "--bogus"}, false, {}, false, 0, {}},
        {{"zentri", "--input"}, false, {}, false, 0, {}},
    };
    for (const Case& c : cases) {
        // The arguments are laid out as main receives them, with the program name first.
        std::vector<const char*> argv = {"zvplay"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options options;
        std::string error;
        const bool ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
        SCOPED_TRACE(std::string(c.args[0]) + (c.args.size() > 1 ? std::string(" ") + c.args[1] : ""));
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            // A refused command line must also say why; its options are not looked at.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.environment, c.environment);
        EXPECT_EQ(options.alternate, c.alternate);
        EXPECT_EQ(options.players, c.players);
        EXPECT_EQ(options.input, c.input);
    }
}

TEST(HeadlessInput, RowsInTheRecorderFormat) {
    // Three rows must come out of these six lines: the comment, the blank line and the closing
    // declaration add none. Indentation, spaces inside the braces, a missing trailing comma and a
    // carriage return are all accepted.
    const std::string text =
        "// recorded\n"
        "    {0,8,8},\n"
        "\t{ 12 , 0 , 0 }\r\n"
        "\n"
        "{65535,4294967295,1024},\n"
        "const int fireDataItems = 3;\n";
    InputRows rows;
    std::string error;
    ASSERT_TRUE(ParseInputRows(text.data(), text.size(), &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].frames, 0);
    EXPECT_EQ(rows[0].pressed, 8u);
    EXPECT_EQ(rows[1].frames, 12);
    EXPECT_EQ(rows[2].frames, 65535);
    // 65535 for frames and 4294967295 for buttons are the largest values that pass; the table
    // below has one more than each refused.
    EXPECT_EQ(rows[2].pressed, 4294967295u);
    EXPECT_EQ(rows[2].held, 1024u);

    const struct {
        const char* text;
        const char* line;
    } bad[] = {
        {"{1,2}\n", "line 1"},
        {"{0,0,0}\n{65536,0,0}\n", "line 2"},
        {"{0,0,4294967296}\n", "line 1"},
        {"{0,0,0} x\n", "line 1"},
        {"{-1,0,0}\n", "line 1"},
        {"{0,0,0", "line 1"},
        {"\n\nhello\n", "line 3"},
    };
    for (const auto& b : bad) {
        // Emptied for each text, so that the message checked below comes from this call and not
        // the one before.
        error.clear();
        EXPECT_FALSE(ParseInputRows(b.text, std::strlen(b.text), &rows, &error)) << b.text;
        EXPECT_EQ(error.rfind(b.line, 0), 0u) << error;
    }
    // The last argument caps the number of rows, inclusively: three rows fail with a cap of 2 and
    // pass with 3.
    const std::string many = "{0,0,0}\n{0,0,0}\n{0,0,0}\n";
    EXPECT_FALSE(ParseInputRows(many.data(), many.size(), &rows, &error, 2));
    EXPECT_TRUE(ParseInputRows(many.data(), many.size(), &rows, &error, 3));
}

TEST(HeadlessInput, BotPressesTheSameButtonsForTheSameSeed) {
    // Each run builds a fresh bot and logs only the steps where Step returns true, as
    // step:pressed/held. With the step number in the log, equal logs mean the same buttons at the
    // same times.
    auto run = [](uint32_t seed) {
        Bot bot(seed);
        std::string log;
        for (int step = 0; step < 5000; ++step) {
            uint32_t pressed = 0, held = 0;
            if (bot.Step(&pressed, &held)) log += std::to_string(step) + ":" + std::to_string(pressed) + "/" + std::to_string(held) + " ";
        }
        return log;
    };
    const std::string a = run(1);
    EXPECT_EQ(a, run(1));
    EXPECT_NE(a, run(2));
    // It drops pieces and lets go of every button it pressed.
    EXPECT_NE(a.find(":2048/2048"), std::string::npos);
    // The colon ties the match to the start of the pressed value, so 10/0 would not count as a
    // release.
    EXPECT_NE(a.find(":0/0"), std::string::npos);
}

}  // namespace
