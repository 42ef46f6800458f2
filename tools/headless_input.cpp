#include "headless_input.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zvplay {

namespace {

void SkipBlanks(const char*& p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
}

bool ReadNumber(const char*& p, const char* end, uint64_t max, uint64_t* value) {
    SkipBlanks(p, end);
    if (p >= end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    uint64_t v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > max) return false;
        ++p;
    }
    *value = v;
    return true;
}

bool Expect(const char*& p, const char* end, char c) {
    SkipBlanks(p, end);
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

bool StartsWith(const char* p, const char* end, const char* word) {
    for (; *word; ++word, ++p)
        if (p >= end || *p != *word) return false;
    return true;
}

}  // namespace

bool ParseInputRows(const char* text, size_t size, std::vector<SZynDemoRecord>* rows, std::string* error,
                    size_t limit) {
    rows->clear();
    const char* p = text;
    const char* const end = text + size;
    int line = 1;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* q = p;
        SkipBlanks(q, lineEnd);
        if (q < lineEnd && !StartsWith(q, lineEnd, "//") && !StartsWith(q, lineEnd, "const int ")) {
            uint64_t frames = 0, pressed = 0, held = 0;
            bool ok = Expect(q, lineEnd, '{') && ReadNumber(q, lineEnd, 0xFFFF, &frames) && Expect(q, lineEnd, ',') &&
                      ReadNumber(q, lineEnd, 0xFFFFFFFFu, &pressed) && Expect(q, lineEnd, ',') &&
                      ReadNumber(q, lineEnd, 0xFFFFFFFFu, &held) && Expect(q, lineEnd, '}');
            if (ok) {
                SkipBlanks(q, lineEnd);
                if (q < lineEnd && *q == ',') ++q;
                SkipBlanks(q, lineEnd);
                ok = q == lineEnd;
            }
            if (!ok) {
                *error = "line " + std::to_string(line) + ": not an input row {frames,pressed,held}";
                return false;
            }
            if (rows->size() >= limit) {
                *error = "line " + std::to_string(line) + ": more than " + std::to_string(limit) + " rows";
                return false;
            }
            rows->push_back({static_cast<uint16_t>(frames), static_cast<uint32_t>(pressed), static_cast<uint32_t>(held)});
        }
        p = lineEnd < end ? lineEnd + 1 : end;
        ++line;
    }
    return true;
}

bool ReadInputFile(const char* path, std::vector<SZynDemoRecord>* rows, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    if (!ParseInputRows(s.data(), s.size(), rows, error)) {
        *error = std::string(path) + ", " + *error;
        return false;
    }
    return true;
}

// ---- Bot ----

namespace {
// Input bits the bot presses.
constexpr uint32_t kLeft = 0x004, kRight = 0x008, kHold = 0x040, kClockwise = 0x100, kCounter = 0x200,
                   kSoft = 0x400, kHard = 0x800;
}  // namespace

Bot::Bot(uint32_t seed) : m_State(seed * 2654435761u + 0x9E3779B9u) {}

uint32_t Bot::Next(uint32_t range) {
    // xorshift32; the state never becomes 0 because it starts odd-mixed and xorshift keeps non-zero.
    if (m_State == 0) m_State = 0x6D2B79F5u;
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return range ? m_State % range : 0;
}

void Bot::Plan() {
    m_Plan.clear();
    m_Index = 0;
    if (Next(12) == 0) m_Plan.push_back(kHold);
    const uint32_t turns = Next(4);
    const uint32_t turn = Next(2) ? kClockwise : kCounter;
    for (uint32_t i = 0; i < turns; ++i) m_Plan.push_back(turn);
    const uint32_t moves = Next(6);
    const uint32_t move = Next(2) ? kLeft : kRight;
    for (uint32_t i = 0; i < moves; ++i) m_Plan.push_back(move);
    // Mostly hard drops; now and then a soft drop held for a while, or a piece left to fall.
    const uint32_t drop = Next(8);
    if (drop < 6) m_Plan.push_back(kHard);
    else if (drop == 6) m_Plan.push_back(kSoft);
    m_Wait = 2 + Next(drop == 6 ? 40 : 12);
}

bool Bot::Step(uint32_t* pressed, uint32_t* held) {
    if (m_Held) {
        // Release what was pressed last step (a soft drop stays down through the wait).
        if (m_Held == kSoft && m_Index >= m_Plan.size() && m_Wait > 0) {
            --m_Wait;
            return false;
        }
        m_Held = 0;
        *pressed = 0;
        *held = 0;
        return true;
    }
    if (m_Index >= m_Plan.size()) {
        if (m_Wait > 0) {
            --m_Wait;
            return false;
        }
        Plan();
        if (m_Plan.empty()) return false;
    }
    m_Held = m_Plan[m_Index++];
    *pressed = m_Held;
    *held = m_Held;
    return true;
}

}  // namespace zvplay
