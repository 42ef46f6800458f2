// The math library's affine matrix product and point transform, beside a plain full 4 x 4 product
// and a plain homogeneous row-vector transform in the same run. per_op is the time of one
// product or one point.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/orvMath.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

constexpr int kMatrices = 64;
constexpr int kPoints = 1024;

std::vector<Matrix> Matrices() {
    std::vector<Matrix> out(kMatrices);
    OrvanicMathLibrary::Randomizer random(7);
    for (Matrix& m : out) {
        m.Identity();
        m.FillRotateYZX(random.FloatSigned() * 3, random.FloatSigned() * 3, random.FloatSigned() * 3);
        m.FillTranslate(Vector(random.FloatSigned() * 100, random.FloatSigned() * 100, random.FloatSigned() * 100));
    }
    return out;
}

std::vector<Vector> Points() {
    std::vector<Vector> out(kPoints);
    OrvanicMathLibrary::Randomizer random(11);
    for (Vector& v : out) v = Vector(random.FloatSigned() * 50, random.FloatSigned() * 50, random.FloatSigned() * 50);
    return out;
}

void PerOp(benchmark::State& state, int perIteration) {
    state.counters["per_op"] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each product chains onto the next matrix, as a world matrix is built down a hierarchy.
void BM_MatrixMult(benchmark::State& state) {
    std::vector<Matrix> ms = Matrices();
    std::vector<Matrix> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) out[i].Mult(ms[i], ms[(i + 1) % kMatrices]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kMatrices);
}
BENCHMARK(BM_MatrixMult);

// Baseline: the textbook triple loop over all 16 elements.
void PlainMult(const float* a, const float* b, float* r) {
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            float sum = 0.0f;
            for (int j = 0; j < 4; ++j) sum += a[4 * row + j] * b[4 * j + k];
            r[4 * row + k] = sum;
        }
    }
}

void BM_PlainMult4x4(benchmark::State& state) {
    std::vector<Matrix> ms = Matrices();
    std::vector<Matrix> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) PlainMult(ms[i].m, ms[(i + 1) % kMatrices].m, out[i].m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kMatrices);
}
BENCHMARK(BM_PlainMult4x4);

void BM_MatrixTransform(benchmark::State& state) {
    const Matrix m = Matrices()[0];
    std::vector<Vector> in = Points();
    std::vector<Vector> out(kPoints);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) m.Transform(in[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kPoints);
}
BENCHMARK(BM_MatrixTransform);

// Baseline: (x, y, z, 1) times the full matrix, keeping all four components.
void BM_PlainTransform4(benchmark::State& state) {
    const Matrix m = Matrices()[0];
    std::vector<Vector> points = Points();
    std::vector<float> in(kPoints * 4), out(kPoints * 4);
    for (int i = 0; i < kPoints; ++i) {
        in[4 * i] = points[i].x, in[4 * i + 1] = points[i].y, in[4 * i + 2] = points[i].z, in[4 * i + 3] = 1.0f;
    }
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            for (int k = 0; k < 4; ++k) {
                float sum = 0.0f;
                for (int j = 0; j < 4; ++j) sum += in[4 * i + j] * m.m[4 * j + k];
                out[4 * i + k] = sum;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerOp(state, kPoints);
}
BENCHMARK(BM_PlainTransform4);

}  // namespace
