// zvscene: writes scene files.
//
//   zvscene sample [--little] [--compress] [--literals] [--seed N] OUT
//   zvscene pack [--little | --big] [--literals] IN OUT
//   zvscene seeds DIR
//
// sample writes a generated scene holding every chunk the field tables know; pack wraps a scene
// file into the compressed form (in the scene's own byte order unless one is given); --literals
// packs without matches. seeds writes the chunk reader's fuzz seeds into DIR (plain, packed, both
// byte orders and a few broken ones, and camera, light, font and sprite scenes, sound and faulty) and lists them,
// comma-separated, in DIR/list.txt.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "font_scenes.h"
#include "game_data_scenes.h"
#include "lighting_scenes.h"
#include "scene_tables.h"
#include "scene_writer.h"
#include "shader_scenes.h"

namespace {

using namespace zvtools;

int Usage() {
    std::fprintf(stderr,
                 "usage: zvscene sample [--little] [--compress] [--literals] [--seed N] OUT\n"
                 "       zvscene pack [--little | --big] [--literals] IN OUT\n"
                 "       zvscene seeds DIR\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "zvscene: cannot write %s\n", path.c_str());
    return false;
}

int Seeds(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct Seed {
        const char* name;
        std::string bytes;
    };
    const SceneChunk scene = SampleScene(1);
    const std::string big = WriteScene(scene);
    const std::string little = WriteScene(scene, {.order = ByteOrder::Little});
    SceneWriteOptions shortData{.lengths = {{.chunk = 2, .field = LengthField::Data, .delta = -5}}};
    SceneWriteOptions longChunk{.lengths = {{.chunk = 1, .field = LengthField::Chunk, .delta = 40}}};
    std::vector<Seed> seeds = {
        {"big.m3d", big},
        {"little.m3d", little},
        {"big_packed.m3d", PackScene(big, ByteOrder::Big)},
        {"little_packed.m3d", PackScene(little, ByteOrder::Little)},
        {"literals_packed.m3d", PackScene(big, ByteOrder::Big, LzqMode::LiteralsOnly)},
        {"short_data.m3d", WriteScene(scene, shortData)},
        {"long_chunk.m3d", WriteScene(scene, longChunk)},
        {"truncated.m3d", WriteScene(scene, {.truncateAt = big.size() / 2})},
        {"nested.m3d", WriteScene(scene, {.extraNesting = 31})},
    };
    // Cameras, lights and light groups, sound and faulty, for the loaders behind the chunk reader.
    const std::vector<NamedScene> lightingScenes = LightingScenes();
    for (const NamedScene& lighting : lightingScenes) seeds.push_back({lighting.name.c_str(), WriteScene(lighting.root)});
    seeds.push_back({"lighting_little.m3d", WriteScene(lightingScenes[0].root, {.order = ByteOrder::Little})});
    // Shaders, materials and textures of both generations with embedded PNGs and sky names.
    const std::vector<NamedScene> shaderScenes = ShaderScenes();
    for (const NamedScene& shaded : shaderScenes) seeds.push_back({shaded.name.c_str(), WriteScene(shaded.root)});
    seeds.push_back({"shaders_little.m3d", WriteScene(shaderScenes[0].root, {.order = ByteOrder::Little})});
    // Locators and game-attribute sets, sound and faulty.
    const std::vector<NamedScene> gameDataScenes = GameDataScenes();
    for (const NamedScene& data : gameDataScenes) seeds.push_back({data.name.c_str(), WriteScene(data.root)});
    seeds.push_back({"game_data_little.m3d", WriteScene(gameDataScenes[0].root, {.order = ByteOrder::Little})});
    // Texture fonts, image fonts and sprites, sound and faulty.
    const std::vector<NamedScene> fontScenes = FontScenes();
    for (const NamedScene& font : fontScenes) seeds.push_back({font.name.c_str(), WriteScene(font.root)});
    seeds.push_back({"font_little.m3d", WriteScene(fontScenes[1].root, {.order = ByteOrder::Little})});
    std::string list;
    for (const Seed& seed : seeds) {
        const std::string path = dir + "/" + seed.name;
        if (!WriteFile(path, seed.bytes)) return 1;
        list += (list.empty() ? "" : ",") + path;
    }
    return WriteFile(dir + "/list.txt", list) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "seeds") return argc == 3 ? Seeds(argv[2]) : Usage();

    bool little = false, big = false, compress = false, literals = false;
    uint32_t seed = 1;
    std::vector<const char*> paths;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--little") == 0) little = true;
        else if (std::strcmp(argv[i], "--big") == 0) big = true;
        else if (std::strcmp(argv[i], "--compress") == 0) compress = true;
        else if (std::strcmp(argv[i], "--literals") == 0) literals = true;
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (argv[i][0] == '-') return Usage();
        else paths.push_back(argv[i]);
    }
    if (little && big) return Usage();
    const LzqMode mode = literals ? LzqMode::LiteralsOnly : LzqMode::Greedy;

    if (command == "sample") {
        if (paths.size() != 1) return Usage();
        const ByteOrder order = little ? ByteOrder::Little : ByteOrder::Big;
        std::string bytes = WriteScene(SampleScene(seed), {.order = order});
        if (compress) bytes = PackScene(bytes, order, mode);
        return WriteFile(paths[0], bytes) ? 0 : 1;
    }
    if (command == "pack") {
        if (paths.size() != 2 || compress) return Usage();
        std::ifstream in(paths[0], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "zvscene: cannot read %s\n", paths[0]);
            return 1;
        }
        const std::string bytes = text.str();
        // The scene's own order: a little-endian file starts with the root id's last byte.
        ByteOrder order = !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x4D ? ByteOrder::Little : ByteOrder::Big;
        if (little) order = ByteOrder::Little;
        if (big) order = ByteOrder::Big;
        return WriteFile(paths[1], PackScene(bytes, order, mode)) ? 0 : 1;
    }
    return Usage();
}
