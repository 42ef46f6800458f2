// Small movies for the movie tests: planar pictures whose regions make the encoder use every
// picture kind, block code and macroblock mode, pictures that tell their number by their first
// pixel, and a stereo sound whose every sample differs from its neighbours.
#pragma once
#include <cstdint>
#include <vector>

#include "movie_writer.h"

namespace movie_test {

// Planar pictures of width x height.
struct Planar {
    unsigned width, height;
    std::vector<unsigned char> bytes;
    Planar(unsigned w, unsigned h) : width(w), height(h), bytes(size_t{w} * h / 2 * 3) {}
    unsigned char& Y(unsigned x, unsigned y) { return bytes[size_t{y} * width + x]; }
    unsigned char& U(unsigned x, unsigned y) { return bytes[size_t{width} * height + size_t{y} * (width / 2) + x]; }
    unsigned char& V(unsigned x, unsigned y) {
        return bytes[size_t{width} * height * 5 / 4 + size_t{y} * (width / 2) + x];
    }
};

inline uint32_t Hash(uint32_t a) {
    a ^= a >> 16;
    a *= 0x7feb352d;
    a ^= a >> 15;
    a *= 0x846ca68b;
    a ^= a >> 16;
    return a;
}

// 64 x 48 pictures of groups of `group` (an anchor every third picture and at a group's last)
// whose 16 x 16 regions are: flat and still; noise; a texture moving 2 pixels a picture; a
// texture fading so that every B picture is its anchors' average; one that changes only at
// anchors (a B picture shows its older anchor's) and one that changes only behind them (its newer
// anchor's); a ramp with small noise; the rest still.
inline std::vector<std::vector<unsigned char>> KindsPictures(unsigned count, unsigned group) {
    auto anchorsOf = [group, count](unsigned n, unsigned* a, unsigned* b) {
        const unsigned first = n / group * group, i = n - first;
        *a = first + i / 3 * 3;
        *b = std::min(*a + 3, first + group - 1);
        return i % 3 == 0 || n == first + group - 1 || n == count - 1;
    };
    auto fade = [](unsigned n) { return 40u + 20u * n; };
    std::vector<std::vector<unsigned char>> out;
    for (unsigned n = 0; n < count; ++n) {
        Planar p(64, 48);
        unsigned a = 0, b = 0;
        const bool anchor = anchorsOf(n, &a, &b);
        if (b > count - 1) b = count - 1;
        const unsigned fadeValue = anchor ? fade(n) : (fade(a) + fade(b) + 1) >> 1;
        // The region that changes at anchors shows the pattern of the anchor at or before n;
        // the one that changes behind them that of the anchor at or after n.
        const unsigned olderKey = anchor ? n : a, newerKey = anchor ? n : b;
        for (unsigned y = 0; y < 48; ++y) {
            for (unsigned x = 0; x < 64; ++x) {
                const unsigned mx = x / 16, my = y / 16;
                unsigned v = 90;
                if (my == 0 && mx == 1) v = Hash(n * 7919 + y * 64 + x) & 255;
                if (my == 0 && mx == 2) v = Hash((x + 1000 - 2 * n) * 31 + y) & 255;
                if (my == 0 && mx == 3) v = (Hash(x * 13 + y) & 63) + fadeValue;
                if (my == 1 && mx == 0) v = Hash(olderKey * 104729 + y * 64 + x) & 255;
                if (my == 1 && mx == 1) v = Hash(newerKey * 1299709 + y * 64 + x) & 255;
                if (my == 1 && mx == 2) v = x * 3 + y + (Hash(n * 31 + x * 7 + y) & 3);
                p.Y(x, y) = static_cast<unsigned char>(v);
            }
        }
        for (unsigned y = 0; y < 24; ++y) {
            for (unsigned x = 0; x < 32; ++x) {
                const unsigned mx = x / 8, my = y / 8;
                unsigned u = 128, v = 128;
                if (my == 0 && mx == 1) u = Hash(n * 5 + x * 97 + y) & 255, v = Hash(n * 3 + x + y * 89) & 255;
                if (my == 0 && mx == 2) u = Hash((x + 500 - n) * 17 + y) & 255, v = Hash((x + 500 - n) * 23 + y) & 255;
                if (my == 1 && mx == 0) u = Hash(olderKey * 11 + x * 32 + y) & 255;
                if (my == 1 && mx == 1) v = Hash(newerKey * 13 + x * 32 + y) & 255;
                p.U(x, y) = static_cast<unsigned char>(u);
                p.V(x, y) = static_cast<unsigned char>(v);
            }
        }
        out.push_back(std::move(p.bytes));
    }
    return out;
}

// Pictures whose first luminance pixel is their number (and whose U plane starts with 200 - it).
inline std::vector<std::vector<unsigned char>> NumberedPictures(unsigned count, unsigned width = 64,
                                                                unsigned height = 48) {
    std::vector<std::vector<unsigned char>> out;
    for (unsigned n = 0; n < count; ++n) {
        Planar p(width, height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) p.Y(x, y) = static_cast<unsigned char>((x * 3 + y * 5 + n * 9) & 255);
        for (unsigned y = 0; y < height / 2; ++y)
            for (unsigned x = 0; x < width / 2; ++x) {
                p.U(x, y) = static_cast<unsigned char>((x + 2 * y + n) & 255);
                p.V(x, y) = static_cast<unsigned char>((3 * x + y + 7 * n) & 255);
            }
        p.Y(0, 0) = static_cast<unsigned char>(n);
        p.U(0, 0) = static_cast<unsigned char>(200 - n);
        out.push_back(std::move(p.bytes));
    }
    return out;
}

// 16-bit stereo at `rate`: two saws of different periods, never 0 at the start.
inline zvtools::SoundData Saws(size_t samples, unsigned rate = 32000) {
    zvtools::SoundData s;
    s.channels = 2;
    s.bits = 16;
    s.rate = rate;
    s.bytes.resize(samples * 4);
    for (size_t i = 0; i < samples; ++i) {
        const auto l = static_cast<uint16_t>(static_cast<int>(i % 4001) * 7 - 14000 + 1);
        const auto r = static_cast<uint16_t>(12000 - static_cast<int>(i % 2999) * 8 + 3);
        s.bytes[i * 4] = static_cast<unsigned char>(l);
        s.bytes[i * 4 + 1] = static_cast<unsigned char>(l >> 8);
        s.bytes[i * 4 + 2] = static_cast<unsigned char>(r);
        s.bytes[i * 4 + 3] = static_cast<unsigned char>(r >> 8);
    }
    return s;
}

}  // namespace movie_test
