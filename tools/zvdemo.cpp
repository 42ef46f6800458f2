// zvdemo: records the attract demos' input tables with the demo recorder and prints them as the
// source file of the built-in tables.
//
//   zvdemo > rules/BZynDemoData.cpp
//
// The input is the headless runner's bot, with the demo's own seed, placing the pieces of the
// environment's one-player game dealt from seed 0 (the game the demo replays), levels and all,
// until the table has its number of records. The seeds are chosen so that every demo clears rows
// and the hotline demo reaches the stones of its second and third levels.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "BZynGameRecorder.h"
#include "headless_game.h"
#include "orvDebug.h"

namespace {

struct Demo {
    const char* table;
    int records;
    uint32_t botSeed;
};
// Environments 0-5 in order.
const Demo kDemos[] = {{"forestData", 177, 1}, {"mountainData", 294, 2}, {"waterData", 252, 3},
                       {"fireData", 214, 4},   {"skyData", 320, 7},      {"iceData", 282, 6}};

// The recorder's lines: the rows as they are, and before the line with the item count the end of
// the table's braces.
void PrintRecorderLine(const char* text) {
    if (std::strncmp(text, "const int ", 10) == 0) std::fputs("};\n", stdout);
    std::fputs(text, stdout);
}

}  // namespace

int main() {
    std::printf(
        "// The attract demos' input, recorded by zvdemo (tools/zvdemo.cpp) with the demo recorder from\n"
        "// the headless runner's bot; regenerate with: zvdemo > rules/BZynDemoData.cpp\n"
        "#include \"BZynDemoData.h\"\n\n");
    g_pDebugHandler = PrintRecorderLine;
    for (int environment = 0; environment < 6; ++environment) {
        const Demo& demo = kDemos[environment];
        std::printf("const SZynDemoRecord %s[] = {\n", demo.table);
        // The game the demo replays: one player, dealt from seed 0, the bot placing its pieces.
        zvplay::Options options;
        options.variant = kDemos[environment].table;
        options.environment = static_cast<EZentriEnvironment>(environment);
        options.input = zvplay::InputKind::Bot;
        options.botSeed = demo.botSeed;
        options.seed = 0;
        options.record = demo.records;
        options.maxSteps = 200000;
        zvplay::HeadlessGame game;
        std::string error;
        if (!game.Start(options, &error)) {
            std::fprintf(stderr, "zvdemo: %s\n", error.c_str());
            return 1;
        }
        // A game that ends early (won or lost) keeps taking the bot's input until the table is full;
        // the replay ends with the game, so those records change nothing.
        while (game.GetSteps() < options.maxSteps && game.IsRecording()) game.RunFrame();
        if (game.IsRecording()) {
            std::fprintf(stderr, "zvdemo: environment %d gave fewer than %d records\n", environment, demo.records);
            return 1;
        }
        std::printf("\n");
    }
    g_pDebugHandler = rDebuggerString_Implementation;
    std::printf(
        "const SZynDemoRecord* BZynGetDemoTable(int environment, int* count) {\n"
        "    struct Table {\n"
        "        const SZynDemoRecord* records;\n"
        "        const int* count;\n"
        "    };\n"
        "    static const Table kTables[] = {{forestData, &forestDataItems}, {mountainData, &mountainDataItems},\n"
        "                                    {waterData, &waterDataItems},   {fireData, &fireDataItems},\n"
        "                                    {skyData, &skyDataItems},       {iceData, &iceDataItems}};\n"
        "    if (environment < 0 || environment >= static_cast<int>(sizeof kTables / sizeof kTables[0])) {\n"
        "        if (count) *count = 0;\n"
        "        return nullptr;\n"
        "    }\n"
        "    if (count) *count = *kTables[environment].count;\n"
        "    return kTables[environment].records;\n"
        "}\n");
    // A cut source file must not pass for a recorded one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zvdemo: cannot write the tables: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
