// Loading 50 texture chunks (64 x 64 PNGs, 3 levels each) and 200 shader chunks that use them
// through the load manager's synchronous Load on the console device, beside decoding the same 150
// PNGs straight into console textures with an image factory (timed in turn in every iteration):
// load_over_decodes, goal at most 1.10 (the chunk handling adds at most a tenth).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "m3dDefaultLoaders.h"
#include "mddiTexture.h"
#include "orvMemory.h"
#include "scene_writer.h"
#include "shader_scenes.h"
#include "tContext.h"
#include "tFile.h"
#include "tImageFactory.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tTexture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTextures = 50;
constexpr int kLevels = 3;
constexpr int kShaders = 200;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Each file gets its own heap copy, so the fixture's strings stay as they are and serve every
// iteration.
tFile* InMemory(const std::string& bytes) {
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
}

struct Fixture {
    Fixture() {
        zvtools::SceneChunk root;
        for (int t = 0; t < kTextures; ++t) {
            zvtools::TextureFields texture;
            texture.name = "texture_" + std::to_string(t);
            texture.mipmaps = kLevels;
            texture.images = zvtools::MipmapPngs(64, kLevels, uint32_t(t) * 7);
            // The same PNG bytes go into the scene and into this flat list, so both timed halves
            // decode equal data. Decode finds a level at t * kLevels + level (texture 2, level 1
            // is entry 7), which needs exactly kLevels images from each texture.
            for (const zvtools::TextureImage& image : texture.images) pngs.push_back(image.data);
            root.Add(zvtools::TextureChunk(texture));
        }
        // The modulo shares each texture among four shaders: shader_0, shader_50, shader_100 and
        // shader_150 all name texture_0.
        for (int s = 0; s < kShaders; ++s)
            root.Add(zvtools::ShaderChunk(
                "shader_" + std::to_string(s), "simple",
                {zvtools::ShaderTexture("TEX", "texture_" + std::to_string(s % kTextures)),
                 zvtools::ShaderInt("BLMD", 1), zvtools::ShaderInt("LIT", 1),
                 zvtools::ShaderColour("DIFF", 0xFF808080u | uint32_t(s))}));
        bytes = zvtools::WriteScene(root);
        orvMemoryInitialize();
        tPlatform* platform = tPlatform::Create();
        tContextInitData init;
        context = platform ? platform->CreateContext(&init) : nullptr;
        if (!context) std::abort();
        m3d::InstallDefaultLoaders();
        inventory = context->GetInventory();
        // The section is added once here; each iteration then fills it, counts it and empties it.
        inventory->AddSection("scene");
    }

    std::string bytes;
    std::vector<std::string> pngs;  // every level of every texture, in file order
    tContext* context = nullptr;
    tInventory* inventory = nullptr;
};

// Built on the first call and kept, since the benchmark library may run the function several times
// while it settles the iteration count.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The bare decodes: each texture's first level into a new texture, the others into its levels.
void Decode(const Fixture& f, tImageFactory& factory, std::vector<tTexture*>* made) {
    for (int t = 0; t < kTextures; ++t) {
        tTexture* texture = nullptr;
        // Level 0 has to come first: it makes the texture that the later levels are parsed into.
        for (int level = 0; level < kLevels; ++level) {
            tFile* file = InMemory(f.pngs[size_t(t * kLevels + level)]);
            // This reference holds the file through the parse, and the Release below gives it up.
            file->AddRef();
            if (!level)
                texture =
                    factory.ParseAsTexture(file, "texture", int(file->GetSize()), tImageHandler::FORMAT_PNG);
            else
                factory.ParseIntoTexture(file, texture, tImageHandler::FORMAT_PNG, level);
            file->Release();
        }
        if (!texture) std::abort();
        // The list holds one reference to each texture, which the benchmark loop releases after
        // its clock has stopped.
        texture->AddRef();
        made->push_back(texture);
    }
}

void BM_TextureAndShaderLoad(benchmark::State& state) {
    Fixture& f = TheFixture();
    tImageFactory factory;
    // The hint counts the levels beyond the first, so three levels give 2, the same number the
    // check after Decode expects.
    factory.SetTextureHints(8, kLevels - 1, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT);
    double loadSeconds = 0, decodeSeconds = 0;
    std::vector<tTexture*> made;
    for (auto _ : state) {
        tFile* load = InMemory(f.bytes);
        // Pushed before the clock starts and popped after it stops, so that the load's entities
        // land in the section counted below.
        f.inventory->PushSection("scene");
        auto t0 = Clock::now();
        if (f.context->GetLoadManager()->Load(load) != LOAD_OK) std::abort();
        auto t1 = Clock::now();
        f.inventory->PopSection();
        loadSeconds += Seconds(t0, t1);
        tEntityTable* section = f.inventory->GetSection(f.inventory->FindSection(tEntity::MakeUID("scene")));
        // All 250 entities (50 textures and 200 shaders) must be there, so a load that returns
        // LOAD_OK but stores fewer stops the run instead of giving a flattering time.
        if (!section || section->GetCount() != kTextures + kShaders) std::abort();
        // Emptied outside the timed spans, so that the next iteration's count starts from nothing.
        f.inventory->RemoveSectionElements("scene");

        t0 = Clock::now();
        Decode(f, factory, &made);
        t1 = Clock::now();
        decodeSeconds += Seconds(t0, t1);
        if (made.back()->GetTexture()->GetNumMipMaps() != kLevels - 1) std::abort();
        for (tTexture* texture : made) texture->Release();
        // Without this the next Decode would append to pointers already released, and the loop
        // above would release them a second time.
        made.clear();
    }
    state.counters["load_ms"] = loadSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decodeSeconds * 1000.0 / static_cast<double>(state.iterations());
    // Both sums cover the same iterations, so the count cancels: over 5 iterations, 0.22 s of
    // loading and 0.20 s of decoding give 44 ms, 40 ms and a ratio of 1.10.
    state.counters["load_over_decodes"] = loadSeconds / decodeSeconds;
}
BENCHMARK(BM_TextureAndShaderLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
