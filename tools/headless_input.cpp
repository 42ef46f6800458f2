/*
 * Turns the text of an input file into rows of frames, pressed and held bits. ReadInputFile
 * gathers the whole file in memory and gives it to ParseInputRows, which takes it line by line.
 * The small readers at the top share one cursor, moved forward by reference, and never look past
 * the end of the line they are given. A failure comes back as false with its reason in *error, to
 * which ReadInputFile adds the path.
 */
#include "headless_input.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zvplay {

namespace {

// Counting '\r' as a blank lets files with CRLF line ends parse, since the file is opened in
// binary mode.
void SkipBlanks(const char*& p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
}

bool ReadNumber(const char*& p, const char* end, uint64_t max, uint64_t* value) {
    SkipBlanks(p, end);
    if (p >= end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    uint64_t v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        // The check against max after each digit also keeps v from overflowing: max is at most 32
        // bits here, so one more digit still fits in 64. With max 65535, "65536" fails at its last
        // digit.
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

// Rows read before a bad line stay in *rows, so on false the caller must not take them for a
// complete input.
bool ParseInputRows(const char* text, size_t size, InputRows* rows, std::string* error, size_t limit) {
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
                // Anything left after the closing brace and its optional comma spoils the row:
                // "{3,16,0}, x" is refused.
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

bool ReadInputFile(const char* path, InputRows* rows, std::string* error) {
    std::error_code ec;
    // Opening a folder can succeed on some platforms and fail only when read, so it is caught
    // here. A missing path gives false here and is reported by fopen below.
    if (std::filesystem::is_directory(path, ec)) {
        *error = std::string("cannot read ") + path + ": it is a folder";
        return false;
    }
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Read into host memory: a long file of rows would not fit the game's heaps.
    zvtool::HostString text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    const int reason = errno;
    std::fclose(in);
    if (failed) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(reason);
        return false;
    }
    if (!ParseInputRows(text.data(), text.size(), rows, error)) {
        *error = std::string(path) + ", " + *error;
        return false;
    }
    return true;
}

}  // namespace zvplay
