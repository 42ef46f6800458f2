// Image decoding into 32-bit images through the image builder, each beside a baseline on the same
// bytes, timed in turn in every iteration so that the ratios hold on a noisy machine.
//   BM_PngRgba, BM_PngPalette: 256 x 256 PNG files (RGBA, and 8-bit palette) through the PNG
//   reader, beside libpng's simplified API reading the same file to RGBA. Goal: the reader takes
//   at most 1.2 x the simplified API's time (reader_over_simplified <= 1.2).
//   BM_PngRgbaTexture, BM_PngPaletteTexture: the same files into 32-bit console textures through
//   the texture builder (the texture made, written, swizzled on unlock and released), beside the
//   simplified API. Goal: at most 1.5 x its time (reader_over_simplified <= 1.5).
//   BM_Bmp24, BM_Tga32: 512 x 512 files (24-bit BMP, 32-bit TGA) in MB (10^6 bytes) of file a
//   second, beside a memcpy of the same bytes. Goal: at least 0.1 x the memcpy rate.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image_writer.h"
#include "mddiTexture.h"
#include "tFile.h"
#include "tImage.h"
#include "tImageHandlers.h"
#include "tPlatform.h"
#include "tTexture.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Smooth colours with some noise in the low bits, as a painted texture has.
std::vector<uint32_t> Picture(int w, int h, bool alpha) {
    std::vector<uint32_t> pixels = zvtools::PatternPixels(w, h, 7, !alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = pixels[size_t(y * w + x)];
            const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h),
                           b = uint32_t((x + y) * 127 / (w + h));
            p = (alpha ? (255 - uint32_t(x * 128 / w)) << 24 : 0xFF000000u) | (r ^ (p & 7)) << 16 |
                (g ^ (p >> 8 & 7)) << 8 | (b ^ (p >> 16 & 7));
        }
    return pixels;
}

std::string PngFile(bool palette) {
    zvtools::PngSpec s;
    s.width = s.height = 256;
    if (palette) {
        s.colourType = 3;
        s.palette = Picture(256, 1, false);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                s.indices.push_back(uint8_t((x + y / 2) ^ (zvtools::PatternColour(x, y, 3) & 3)));
    } else {
        s.colourType = 6;
        s.pixels = Picture(256, 256, true);
    }
    return zvtools::WritePng(s);
}

// One decode through a reader into a 32-bit image (or texture); the result is checked once and
// dropped.
struct Reader {
    tImageHandler& handler;
    const std::string& bytes;
    unsigned char* buffer;
    uint64_t checksum = 0;

    Reader(tImageHandler& h, const std::string& b)
        : handler(h), bytes(b), buffer(new unsigned char[b.size()]) {
        std::memcpy(buffer, b.data(), b.size());
    }
    ~Reader() { delete[] buffer; }
    void Decode() {
        tFileMem* file = new tFileMem(buffer, static_cast<unsigned int>(bytes.size()), false);
        file->AddRef();
        tImage* image = handler.DecodeImage(file, 32);
        file->Release();
        if (!image) std::abort();
        checksum += static_cast<tImage32*>(image)->GetColours()[1000];
        image->Release();
    }
    // One decode into a new 32-bit console texture, released again.
    void DecodeTexture() {
        tFileMem* file = new tFileMem(buffer, static_cast<unsigned int>(bytes.size()), false);
        file->AddRef();
        tTexture* texture = nullptr;
        {
            TextureBuilder builder;
            builder.SetRequestedDepth(32);
            if (handler.CreateImage(file, &builder)) texture = builder.TakeTexture();
        }
        file->Release();
        if (!texture || !texture->GetTexture()->GetWidth()) std::abort();
        checksum += static_cast<uint64_t>(texture->GetTexture()->GetPixelFormat());
        texture->Release();
    }
};

// The render context on the console device, once.
void Console() {
    static const bool made = [] {
        tPlatform* platform = tPlatform::Create();
        tContextInitData init;
        return platform && platform->CreateContext(&init);
    }();
    if (!made) std::abort();
}

void PngBenchmark(benchmark::State& state, bool palette, bool texture) {
    if (texture) Console();
    const std::string bytes = PngFile(palette);
    tPNGHandler handler;
    Reader reader(handler, bytes);
    std::vector<unsigned char> rgba(256 * 256 * 4);
    double ours = 0, simplified = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (texture)
            reader.DecodeTexture();
        else
            reader.Decode();
        auto t1 = Clock::now();
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) std::abort();
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) std::abort();
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        simplified += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_us"] = ours / n * 1e6;
    state.counters["simplified_us"] = simplified / n * 1e6;
    state.counters["reader_over_simplified"] = ours / simplified;
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_PngRgba(benchmark::State& state) {
    PngBenchmark(state, false, false);
}
void BM_PngPalette(benchmark::State& state) {
    PngBenchmark(state, true, false);
}
void BM_PngRgbaTexture(benchmark::State& state) {
    PngBenchmark(state, false, true);
}
void BM_PngPaletteTexture(benchmark::State& state) {
    PngBenchmark(state, true, true);
}

void FileBenchmark(benchmark::State& state, tImageHandler& handler, const std::string& bytes) {
    Reader reader(handler, bytes);
    std::vector<unsigned char> copy(bytes.size());
    double ours = 0, memcpyTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reader.Decode();
        auto t1 = Clock::now();
        std::memcpy(copy.data(), reader.buffer, bytes.size());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        memcpyTime += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double mb = static_cast<double>(bytes.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["reader_MBps"] = mb / ours;
    state.counters["memcpy_MBps"] = mb / memcpyTime;
    state.counters["reader_over_memcpy"] = memcpyTime / ours;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Bmp24(benchmark::State& state) {
    zvtools::BmpSpec s;
    s.width = s.height = 512;
    s.pixels = Picture(512, 512, false);
    tBMPHandler handler;
    FileBenchmark(state, handler, zvtools::WriteBmp(s));
}

void BM_Tga32(benchmark::State& state) {
    zvtools::TgaSpec s;
    s.width = s.height = 512;
    s.pixelDepth = 32;
    s.pixels = Picture(512, 512, true);
    tTargaHandler handler;
    FileBenchmark(state, handler, zvtools::WriteTga(s));
}

}  // namespace

BENCHMARK(BM_PngRgba)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngPalette)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngRgbaTexture)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngPaletteTexture)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bmp24)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tga32)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
