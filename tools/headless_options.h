// The command line of zvplay, the headless game runner.
#pragma once
#include <cstdint>
#include <string>

#include "EZentriEnvironment.h"

namespace zvplay {

// The rule engine's time per frame: at most kStepsPerFrame steps of at most kMaxStepMs each;
// the rest of a longer frame is dropped.
constexpr uint32_t kMaxStepMs = 22;
constexpr int kStepsPerFrame = 4;
// Splits a frame's milliseconds into steps; returns their count (0 for a frame of 0 ms).
int SplitFrame(uint32_t frameMs, uint32_t steps[kStepsPerFrame]);

enum class InputKind { Idle, Demo, File, Bot };

struct Options {
    std::string variant;  // script name without ".zhs"
    EZentriEnvironment environment = ENVIRONMENT_ZENTRI;
    bool alternate = false;  // the script comes from the multi-player list
    int players = 1;
    InputKind input = InputKind::Idle;
    std::string inputFile;
    uint32_t botSeed = 0;
    uint32_t seed = 0;            // the game's seed (demos seed with 0 whatever it is)
    uint32_t frameMs = 16;        // simulated frame time
    uint64_t maxSteps = 0;        // 0: the default of the input kind
    uint64_t printEvery = 0;      // 0: print only at the end
    bool restart = false;         // a game that ends starts again until the steps are used up
    bool knockOut = false;        // several players: knock-out instead of a race
    std::string disc;             // the disc folder; empty: the default
    bool trace = false;           // print every message delivered
    int record = 0;               // record player 0's first inputs as a demo table (0: none)
    std::string wav;              // the game's sound is mixed into this WAV file (empty: none)
};

// Variant name (as the script's file name without ".zhs") to environment and list; false for
// an unknown name.
bool FindVariant(const std::string& name, EZentriEnvironment* environment, bool* alternate);

// Reads the command line; false with a message in *error when it is not valid.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);
const char* Usage();

}  // namespace zvplay
