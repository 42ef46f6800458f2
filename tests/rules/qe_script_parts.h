// Rule scripts for the parser tests, put together from sections: the smallest valid script by
// default, with any section replaced.
#pragma once
#include <string>

namespace qe_test {

// Holds one string for each section of a rule script and joins them in a fixed order through Text.
// A test assigns the sections it cares about and leaves the rest at their defaults; the two
// functions below do so for a single section. A replacement must bring its own keyword and braces,
// since nothing is checked or added when the parts are joined.
struct ScriptParts {
    std::string general =
        "GeneralInfo { PlayfieldColumns 10 PlayfieldRows 20 MaxMovementsPerSecond 10 MaxRotationsPerSecond 60\n"
        "  GameType Marathon NextPieceQueueSize 6 }\n";
    std::string sticky = "MinoSticky { 0 : 0 }\n";
    std::string minos = "Mino { Name \"A\" Tags 0 }\n";
    // Uses the mino name "A" from the default minos, so a test that renames that mino has to
    // replace this section too if the script is to stay valid.
    std::string pieces =
        "Tetramino { Name \"T\" NumberInBag 1 ID 0 MinoList { \"A\" (0, 0) }\n"
        "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0) }\n";
    // Sections without a default are empty and drop out of the script.
    std::string garbage;
    std::string sequences;
    std::string shapes;
    std::string patterns = "Pattern { Name \"Row\" Method Search SearchType Horizontal SearchCount 10 }\n";
    std::string trash;
    std::string levels;
    std::string generation = "GenerationPhase { GenerationTime 0.5 }\n";
    std::string falling = "FallingPhase { FallSpeed 1 SoftDropSpeed 0.05 HardDropSpeed 0 MoveTolerance 0 }\n";
    std::string lock = "LockPhase { Duration 0.5 }\n";
    std::string patternPhase = "PatternPhase { }\n";
    std::string iterate = "IteratePhase { }\n";
    std::string eliminate = "EliminatePhase { FallSpeed 0.1 }\n";
    std::string solidify = "SolidifyPhase { }\n";
    std::string gravity = "GravityPhase { FallSpeed 0.1 }\n";
    std::string completion = "CompletionPhase { }\n";
    std::string events = "EventScripts { }\n";
    std::string custom;

    std::string Text() const {
        // No separator is put in between; each default ends with its own line break.
        return general + sticky + minos + pieces + garbage + sequences + shapes + patterns + trash + levels +
               generation + falling + lock + patternPhase + iterate + eliminate + solidify + gravity + completion +
               events + custom;
    }
};

// The smallest script with `body` as its game-start script.
inline std::string WithStartScript(const std::string& body) {
    ScriptParts parts;
    parts.events = "EventScripts { GameStartScript {\n" + body + "\n} }\n";
    return parts.Text();
}

// The smallest script with `expression` as its generation time.
inline std::string WithExpression(const std::string& expression) {
    ScriptParts parts;
    // The expression goes in bare: "1 + 2" yields "GenerationTime 1 + 2 }".
    parts.generation = "GenerationPhase { GenerationTime " + expression + " }\n";
    return parts.Text();
}

}  // namespace qe_test
