// The project's ADPCM encoder. The 8 predictor pairs are fitted to the sound: every 14-sample
// frame has the second-order predictor that leaves it the least residual, and the pairs are the
// centres of those frames grouped by Lloyd's method (each frame joins the pair that predicts it
// best, each pair becomes the best predictor of its frames). Then each frame is encoded with every
// pair and scale, choosing each value by the real decoder, and the choice of least error is kept.
#include <cmath>
#include <cstring>

#include "adpcm.h"
#include "sound_writer.h"

namespace zvtools {

namespace {

constexpr int kPairs = 8;
constexpr int kScales = 16;
constexpr int kRounds = 12;
constexpr double kOne = 2048.0;  // coefficients carry 11 fractional bits

// Sums of one frame (or a group of frames) that give the residual energy of any predictor
// (a, b) for x[n] from x[n-1] and x[n-2]: r0 - 2(a r1 + b r2) + a^2 r11 + 2ab r12 + b^2 r22.
struct Moments {
    double r0 = 0, r1 = 0, r2 = 0, r11 = 0, r12 = 0, r22 = 0;

    void Add(const Moments& m) {
        r0 += m.r0;
        r1 += m.r1;
        r2 += m.r2;
        r11 += m.r11;
        r12 += m.r12;
        r22 += m.r22;
    }
    double Residual(double a, double b) const {
        return r0 - 2 * (a * r1 + b * r2) + a * a * r11 + 2 * a * b * r12 + b * b * r22;
    }
    // The predictor of least residual, kept within the range where the decoder stays stable.
    bool Solve(double* a, double* b) const {
        const double ridge = 1e-6 * (r11 + r22) + 1e-9;
        double m11 = r11 + ridge, m22 = r22 + ridge;
        double det = m11 * m22 - r12 * r12;
        if (!(det > 0)) return false;
        double x = (r1 * m22 - r2 * r12) / det;
        double y = (r2 * m11 - r1 * r12) / det;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        *b = y < -1.0 ? -1.0 : y > 0.999 ? 0.999 : y;
        *a = x < -1.999 ? -1.999 : x > 1.999 ? 1.999 : x;
        return true;
    }
};

// Pairs the grouping starts from: none, first-order and resonant second-order predictors.
const double kStart[kPairs][2] = {{0.0, 0.0},       {0.9375, 0.0},     {1.796875, -0.8125}, {1.53125, -0.859375},
                                  {1.90625, -0.9375}, {1.0, -0.5},       {0.5, 0.0},          {1.96875, -0.984375}};

int16_t Fixed(double v) {
    double r = std::floor(v * kOne + 0.5);
    return static_cast<int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

// Chooses every pair for the sound's frames.
void FitPairs(const std::vector<int32_t>& x, size_t frames, int16_t coefficients[16]) {
    std::vector<Moments> moments(frames);
    for (size_t f = 0; f < frames; ++f) {
        Moments& m = moments[f];
        for (size_t i = 0; i < HOST_ADPCM_FRAME_SAMPLES; ++i) {
            size_t n = f * HOST_ADPCM_FRAME_SAMPLES + i + 2;  // x holds two samples of history first
            double x0 = x[n], x1 = x[n - 1], x2 = x[n - 2];
            m.r0 += x0 * x0;
            m.r1 += x0 * x1;
            m.r2 += x0 * x2;
            m.r11 += x1 * x1;
            m.r12 += x1 * x2;
            m.r22 += x2 * x2;
        }
    }
    double pairs[kPairs][2];
    std::memcpy(pairs, kStart, sizeof pairs);
    for (int round = 0; round < kRounds; ++round) {
        Moments sums[kPairs];
        size_t members[kPairs] = {};
        for (size_t f = 0; f < frames; ++f) {
            int best = 0;
            double least = moments[f].Residual(pairs[0][0], pairs[0][1]);
            for (int p = 1; p < kPairs; ++p) {
                double e = moments[f].Residual(pairs[p][0], pairs[p][1]);
                if (e < least) {
                    least = e;
                    best = p;
                }
            }
            sums[best].Add(moments[f]);
            ++members[best];
        }
        // Pair 0 stays "no prediction", for silence and sudden onsets; a pair without frames
        // stays where it is.
        for (int p = 1; p < kPairs; ++p)
            if (members[p]) sums[p].Solve(&pairs[p][0], &pairs[p][1]);
    }
    for (int p = 0; p < kPairs; ++p) {
        coefficients[2 * p] = Fixed(pairs[p][0]);
        coefficients[2 * p + 1] = Fixed(pairs[p][1]);
    }
}

// Encodes one frame with one pair and scale from the history; returns the squared error and
// leaves the values and the history it ends with.
int64_t TryFrame(const int32_t* x, const int16_t coefficients[16], uint8_t header, int16_t yn1, int16_t yn2,
                 uint8_t values[HOST_ADPCM_FRAME_SAMPLES], int16_t* end1, int16_t* end2) {
    const int pair = header >> 4;
    const int scale = header & 15;
    const int64_t c1 = coefficients[2 * pair], c2 = coefficients[2 * pair + 1];
    const int64_t step = int64_t{2048} << scale;
    int64_t error = 0;
    for (size_t i = 0; i < HOST_ADPCM_FRAME_SAMPLES; ++i) {
        int64_t predicted = c1 * yn1 + c2 * yn2 + 1024;
        int64_t wanted = int64_t{x[i]} * 2048 - predicted;
        int64_t guess = wanted >= 0 ? (wanted + step / 2) / step : -((-wanted + step / 2) / step);
        int bestValue = 0;
        int64_t bestError = -1;
        int16_t bestSample = 0;
        for (int64_t n = guess - 1; n <= guess + 1; ++n) {
            if (n < -8 || n > 7) continue;
            int16_t h1 = yn1, h2 = yn2;
            int16_t sample = hostAdpcmDecodeSample(coefficients, header, static_cast<uint32_t>(n & 15), &h1, &h2);
            int64_t e = int64_t{x[i]} - sample;
            if (bestError < 0 || e * e < bestError) {
                bestError = e * e;
                bestValue = static_cast<int>(n);
                bestSample = sample;
            }
        }
        if (bestError < 0) {  // the guess lies beyond the values: the nearest end
            bestValue = guess < -8 ? -8 : 7;
            int16_t h1 = yn1, h2 = yn2;
            bestSample = hostAdpcmDecodeSample(coefficients, header, static_cast<uint32_t>(bestValue & 15), &h1, &h2);
            int64_t e = int64_t{x[i]} - bestSample;
            bestError = e * e;
        }
        values[i] = static_cast<uint8_t>(bestValue & 15);
        error += bestError;
        yn2 = yn1;
        yn1 = bestSample;
    }
    *end1 = yn1;
    *end2 = yn2;
    return error;
}

}  // namespace

AdpcmChannel EncodeAdpcm(const int16_t* samples, size_t count, size_t stride) {
    AdpcmChannel out;
    const size_t frames = (count + HOST_ADPCM_FRAME_SAMPLES - 1) / HOST_ADPCM_FRAME_SAMPLES;
    std::vector<int32_t> x(2 + frames * HOST_ADPCM_FRAME_SAMPLES, 0);
    for (size_t i = 0; i < count; ++i) x[2 + i] = samples[i * stride];
    FitPairs(x, frames, out.coefficients);

    out.frames.resize(frames * HOST_ADPCM_FRAME_BYTES);
    int16_t yn1 = 0, yn2 = 0;
    for (size_t f = 0; f < frames; ++f) {
        const int32_t* frame = &x[2 + f * HOST_ADPCM_FRAME_SAMPLES];
        int64_t least = -1;
        uint8_t bestHeader = 0;
        uint8_t best[HOST_ADPCM_FRAME_SAMPLES] = {};
        int16_t best1 = 0, best2 = 0;
        for (int p = 0; p < kPairs; ++p) {
            for (int s = 0; s < kScales; ++s) {
                uint8_t header = static_cast<uint8_t>((p << 4) | s);
                uint8_t values[HOST_ADPCM_FRAME_SAMPLES];
                int16_t end1, end2;
                int64_t e = TryFrame(frame, out.coefficients, header, yn1, yn2, values, &end1, &end2);
                if (least < 0 || e < least) {
                    least = e;
                    bestHeader = header;
                    std::memcpy(best, values, sizeof best);
                    best1 = end1;
                    best2 = end2;
                }
                if (least == 0) break;
            }
            if (least == 0) break;
        }
        unsigned char* bytes = &out.frames[f * HOST_ADPCM_FRAME_BYTES];
        bytes[0] = bestHeader;
        for (size_t i = 0; i < HOST_ADPCM_FRAME_SAMPLES; i += 2)
            bytes[1 + i / 2] = static_cast<unsigned char>((best[i] << 4) | best[i + 1]);
        yn1 = best1;
        yn2 = best2;
    }
    return out;
}

}  // namespace zvtools
