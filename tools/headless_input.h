// Input for headless games: rows of demo records read from a text file, and a seeded bot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SZynDemoRecord.h"

namespace zvplay {

// Reads input rows in the demo recorder's format: one "{frames,pressed,held}," per line (blanks
// anywhere, the comma after the brace optional). Empty lines, lines starting with "//" and the
// recorder's "const int ...Items = N;" line are skipped. False, with the line and the reason in
// *error, at the first other line, a number out of range (frames above 65535, words above
// 4294967295) or more than `limit` rows.
bool ParseInputRows(const char* text, size_t size, std::vector<SZynDemoRecord>* rows, std::string* error,
                    size_t limit = 1u << 20);
bool ReadInputFile(const char* path, std::vector<SZynDemoRecord>* rows, std::string* error);

// A player that presses buttons without looking at the well: for each piece it turns a few times,
// moves a few columns, and drops it hard or soft, with pauses of a few steps; every choice comes
// from its own seeded generator, so equal seeds press the same buttons at the same steps.
class Bot {
public:
    explicit Bot(uint32_t seed);
    // The input of the next step: true (with the new pressed and held bits) when it changes.
    bool Step(uint32_t* pressed, uint32_t* held);

private:
    uint32_t Next(uint32_t range);
    void Plan();

    uint32_t m_State;
    // The planned presses of this piece, one every other step, each released on the next.
    std::vector<uint32_t> m_Plan;
    size_t m_Index = 0;
    uint32_t m_Wait = 0;
    uint32_t m_Held = 0;
};

}  // namespace zvplay
