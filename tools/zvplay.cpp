// zvplay: plays a game of the rule engine without a screen, on the disc folder's rule scripts,
// and prints the wells as text with score, lines, level and a digest of the final state.
//
//   zvplay [options] VARIANT        (zvplay --help lists the options)
//
// With --wav FILE the game is also heard: the sound manager plays it on the disc's sound files
// and the mix goes to FILE.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "headless_game.h"
#include "orvDebug.h"

namespace {

// Diagnostics and recorded demo tables go to the standard output with the game.
void PrintDebugText(const char* text) { std::fputs(text ? text : "NULL", stdout); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(zvplay::Usage(), stdout);
            return 0;
        }
    zvplay::Options options;
    std::string error;
    if (!zvplay::ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zvplay: %s\n%s", error.c_str(), zvplay::Usage());
        return 2;
    }
    g_pDebugHandler = PrintDebugText;
    zvplay::HeadlessGame game;
    if (!game.Start(options, &error)) {
        std::fprintf(stderr, "zvplay: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s, %d player%s, %s\n", options.variant.c_str(), options.players, options.players > 1 ? "s" : "",
                options.input == zvplay::InputKind::Demo   ? "attract demo"
                : options.input == zvplay::InputKind::File ? options.inputFile.c_str()
                : options.input == zvplay::InputKind::Bot  ? "bots"
                                                           : "no input");
    game.Run(stdout);
    game.Print(stdout);
    if (!options.wav.empty()) {
        uint64_t pairs = 0, digest = 0;
        if (!game.FinishSound(&pairs, &digest, &error)) {
            std::fprintf(stderr, "zvplay: %s\n", error.c_str());
            return 1;
        }
        std::printf("sound %s: %" PRIu64 " sample pairs at 32000 Hz  mix digest %016" PRIx64 "\n", options.wav.c_str(),
                    pairs, digest);
    }
    // A full disk or a closed pipe must not pass for a complete game record.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zvplay: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
