// Sequencer text files (extension seq) for tests, benchmarks and fuzz seeds: a few small samples
// that reach every block and entry, and generated texts of a chosen size.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace zvtools {

struct NamedText {
    std::string name;
    std::string text;
};

// Small texts: a sequencer with states and transitions of every kind, an event animation with
// typed data, comments and errors of each block.
std::vector<NamedText> SequencerSamples();

// At least `bytes` bytes of alternating event animations and sequencers, each sequencer using the
// event animation written before it; no errors.
std::string GenerateSequencerText(size_t bytes);

}  // namespace zvtools
