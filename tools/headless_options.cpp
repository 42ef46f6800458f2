/*
 * Reads the command line into Options and holds the small rules that go with it: how a frame's
 * time is cut into steps and which script a variant name stands for. ParseOptions first takes the
 * arguments in any order, then looks up the variant, and only then checks the combinations,
 * because the default player count and the demo check depend on what FindVariant found. Errors
 * come back as false with a message, and *options may by then be partly filled.
 */
#include "headless_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "BZynZHSParser.h"

namespace zvplay {

// Full steps come first and the remainder last: 16 ms gives 16; 50 ms gives 22, 22 and 6; 100 ms
// gives four steps of 22 and drops 12. Entries from the returned count on are not written, so
// callers must stop at the count.
int SplitFrame(uint32_t frameMs, uint32_t steps[kStepsPerFrame]) {
    int count = 0;
    while (frameMs > 0 && count < kStepsPerFrame) {
        const uint32_t step = frameMs < kMaxStepMs ? frameMs : kMaxStepMs;
        steps[count++] = step;
        frameMs -= step;
    }
    return count;
}

// The first list is searched before the alternate one, so a name found in both would mean the
// first. Both outputs are left alone when nothing matches.
bool FindVariant(const std::string& name, EZentriEnvironment* environment, bool* alternate) {
    for (int list = 0; list < 2; ++list) {
        const char* const* names = list ? BZynZHSParser::s_AlternateList : BZynZHSParser::s_FirstList;
        for (int env = 0; env < ENVIRONMENT_COUNT; ++env) {
            // The tables have their own order, so the environment number has to go through
            // GetTableIndex before it can pick a name.
            const char* script = names[BZynZHSParser::GetTableIndex(env)];
            // Every table entry must have at least four characters, or the unsigned length would
            // wrap. An entry of ten characters leaves a name of six, such as "zentri".
            const size_t length = std::strlen(script) - 4;  // without ".zhs"
            // Comparing the sizes first keeps a mere beginning from matching: "zen" is not
            // "zentri". Case counts.
            if (name.size() == length && name.compare(0, length, script, length) == 0) {
                *environment = static_cast<EZentriEnvironment>(env);
                *alternate = list != 0;
                return true;
            }
        }
    }
    return false;
}

namespace {

bool ReadCount(const char* text, uint64_t min, uint64_t max, uint64_t* value) {
    // The minus sign is refused here because strtoull would accept it and wrap the number around
    // to a large positive one.
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an older error would otherwise
    // look like a failure of this number.
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // *end catches both trailing characters, as in "12x", and text without any digits, where end
    // stays at the start.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

// The text is written by hand and must be kept in step with ParseOptions. The default step counts
// are not applied in ParseOptions, which leaves maxSteps at 0 when --steps is missing.
const char* Usage() {
    return "usage: zvplay [options] VARIANT\n"
           "  VARIANT         a rule script of the disc: zentri square cascade sticky hotline fusion\n"
           "                  original (one-player), mzentri msquare mcascade msticky mhotline\n"
           "                  mfusion learning (multi-player)\n"
           "  --players N     players 1-4 (default 1, 2 for a multi-player script)\n"
           "  --demo          play the variant's attract demo (zentri to fusion, one player)\n"
           "  --input FILE    play the input rows of FILE for player 0 ({frames,pressed,held} a line,\n"
           "                  frames counted in rule-engine steps since the previous row)\n"
           "  --bot SEED      every player is a bot that places its pieces; SEED and the player's\n"
           "                  number drive its choice among places of about equal worth and its\n"
           "                  pauses (the pieces dealt come from --seed, not from SEED)\n"
           "  --seed S        the game's seed, which deals the pieces, the same for every player\n"
           "                  (default 0; a demo is always dealt from 0)\n"
           "  --steps N       stop after N rule-engine steps (default: 10000; a demo: its end)\n"
           "  --restart       start a new game when one ends, until the steps are used up\n"
           "  --ko            several players play knock-out: the last one still playing wins\n"
           "                  (default: a race, won by the first player to finish a level)\n"
           "  --every N       also print the wells every N steps ('@' the falling piece, the hold\n"
           "                  and next pieces beside)\n"
           "  --frame MS      simulated frame time in milliseconds (default 16)\n"
           "  --disc DIR      the disc folder (default: $ZV_DISC, else the sample disc)\n"
           "  --trace         print every message delivered: class, player and fields\n"
           "  --record N      print player 0's first N inputs as a demo table\n"
           "  --wav FILE      play the game's sound through the sound manager on the disc's sound\n"
           "                  files and write the mix (16-bit stereo, 32,000 Hz) to FILE\n";
}

// Expects *options with its default values, since only what the arguments name is written. The
// error returns use the comma operator: the message is assigned first, then false is returned.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    bool playersGiven = false;
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only a look ahead, null at the last argument. The options that take a value step over it
        // with their own ++i; the others leave it to be read as the next argument.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        if (arg == "--players") {
            if (!ReadCount(value, 1, 4, &n)) return *error = "--players takes 1 to 4", false;
            options->players = static_cast<int>(n);
            playersGiven = true;
            ++i;
        } else if (arg == "--demo") {
            options->input = InputKind::Demo;
            // Shared by --demo, --input and --bot and checked after the loop, so their order does
            // not matter.
            ++inputs;
        } else if (arg == "--input") {
            if (!value || !*value) return *error = "--input takes a file name", false;
            options->input = InputKind::File;
            options->inputFile = value;
            ++inputs;
            ++i;
        } else if (arg == "--bot") {
            if (!ReadCount(value, 0, 0xFFFFFFFFu, &n)) return *error = "--bot takes a seed", false;
            options->input = InputKind::Bot;
            options->botSeed = static_cast<uint32_t>(n);
            ++inputs;
            ++i;
        } else if (arg == "--seed") {
            if (!ReadCount(value, 0, 0xFFFFFFFFu, &n)) return *error = "--seed takes 0 to 4294967295", false;
            options->seed = static_cast<uint32_t>(n);
            ++i;
        } else if (arg == "--steps") {
            // The minimum is 1 because 0 in maxSteps means that no count was given. The same goes
            // for printEvery and record, where 0 turns the feature off.
            if (!ReadCount(value, 1, 1000000000000ull, &n)) return *error = "--steps takes a positive count", false;
            options->maxSteps = n;
            ++i;
        } else if (arg == "--every") {
            if (!ReadCount(value, 1, 1000000000000ull, &n)) return *error = "--every takes a positive count", false;
            options->printEvery = n;
            ++i;
        } else if (arg == "--frame") {
            if (!ReadCount(value, 1, 1000, &n)) return *error = "--frame takes 1 to 1000 ms", false;
            options->frameMs = static_cast<uint32_t>(n);
            ++i;
        } else if (arg == "--disc") {
            if (!value || !*value) return *error = "--disc takes a folder name", false;
            options->disc = value;
            ++i;
        } else if (arg == "--restart") {
            options->restart = true;
        } else if (arg == "--record") {
            if (!ReadCount(value, 1, 2000, &n)) return *error = "--record takes 1 to 2000 records", false;
            options->record = static_cast<int>(n);
            ++i;
        } else if (arg == "--wav") {
            if (!value || !*value) return *error = "--wav takes a file name", false;
            options->wav = value;
            ++i;
        } else if (arg == "--ko") {
            options->knockOut = true;
        } else if (arg == "--trace") {
            options->trace = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Has to stay behind all known options and ahead of the variant, so that a mistyped
            // option is not taken for a variant name.
            return *error = "unknown option " + arg, false;
        } else if (!options->variant.empty()) {
            return *error = "more than one variant", false;
        } else {
            options->variant = arg;
        }
    }
    if (options->variant.empty()) return *error = "no variant given", false;
    if (!FindVariant(options->variant, &options->environment, &options->alternate))
        return *error = "unknown variant " + options->variant, false;
    if (inputs > 1) return *error = "--demo, --input and --bot exclude each other", false;
    // Needs the list that FindVariant has just reported. An explicit --players 1 is kept even for
    // a multi-player script.
    if (!playersGiven && options->alternate) options->players = 2;
    if (options->input == InputKind::Demo) {
        // Relies on the order of the enum: the environments up to ENVIRONMENT_FUSION are the ones
        // accepted for a demo.
        if (options->environment > ENVIRONMENT_FUSION) return *error = options->variant + " has no demo", false;
        // A multi-player script given without --players was set to two players above, so with
        // --demo it is refused as well.
        if (options->players != 1) return *error = "a demo has one player", false;
    }
    return true;
}

}  // namespace zvplay
