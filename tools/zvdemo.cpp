// zvdemo: records the attract demos' input tables with the demo recorder and prints them as the
// source file of the built-in tables.
//
//   zvdemo > rules/BZynDemoData.cpp
//
// The input is the headless runner's bot, seeded with the environment's number plus one, placing
// the pieces of the environment's one-player game dealt from seed 0 (the game the demo replays),
// until the table has its number of records.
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
};
// Environments 0-5 in order.
const Demo kDemos[] = {{"forestData", 177}, {"mountainData", 294}, {"waterData", 252},
                       {"fireData", 214},   {"skyData", 320},      {"iceData", 282}};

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
        options.botSeed = static_cast<uint32_t>(environment + 1);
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
    return 0;
}
