// Golden pictures: the project's one PNG helper. A test reads back a rectangle of the host
// graphics processor's last display copy (at most 320 x 240) and compares it, pixel for pixel
// after decoding, with tests/golden/<name>.png. On a mismatch, or when the golden is missing,
// the actual picture and a difference picture go into the build folder's golden/ folder
// (<name>.actual.png, <name>.diff.png: matching pixels dimmed, differing ones magenta), where
// `zvgolden` takes them from when a golden is recorded again.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

constexpr uint32_t kMaxWidth = 320;
constexpr uint32_t kMaxHeight = 240;

// An 8-bit RGB picture, row by row.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(uint32_t x, uint32_t y) const { return rgb.data() + (size_t{y} * width + x) * 3; }
};

// Writes the picture as a PNG file; false when it cannot be written.
bool WritePng(const std::string& path, const Image& image);
// Reads a PNG file as 8-bit RGB; false when it cannot be read.
bool ReadPng(const std::string& path, Image* image);
// A rectangle of the last display copy; false when there is none or the rectangle leaves it.
bool ReadDisplayCopy(uint32_t left, uint32_t top, uint32_t width, uint32_t height, Image* image);

// Where goldens are kept and where actual and difference pictures are written.
std::string GoldenPath(const std::string& name);
std::string OutputPath(const std::string& name, const char* kind);

// Success when the picture equals the golden `name` exactly (and is no larger than 320 x 240).
::testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual);
// The same against the PNG at `goldenPath`, the pictures written under `name`.
::testing::AssertionResult MatchesPicture(const std::string& goldenPath, const std::string& name, const Image& actual);

}  // namespace golden
