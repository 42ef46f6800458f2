// Writes the seeds of fuzz_anim_chunks into a folder: the animation fixture scene (every chunk
// the animation loaders read so far, anim_scene_fixture.h) in both byte orders, plain and packed,
// scenes of its parts, the scene of a multi-controller driving camera, light, texture and
// visibility animations (driven_scene_fixture.h), the sample scene of optic effects
// (optic_scenes.h) and the sample character with a visibility animation of its composite's
// elements (type 15); lists them, comma-separated, in DIR/list.txt.
//
//   anim_chunks_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "animation/anim_scene_fixture.h"
#include "animation/driven_scene_fixture.h"
#include "character_drawables.h"
#include "optic_scenes.h"

namespace {

using namespace zvtools;

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "anim_chunks_seeds: cannot write %s\n", path.c_str());
    return false;
}

SceneChunk Scene(std::vector<SceneChunk> chunks) {
    SceneChunk root;
    for (SceneChunk& chunk : chunks) root.Add(std::move(chunk));
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: anim_chunks_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    using chunk_test::Controller;
    const SceneChunk skeleton = SkeletonChunk("mino", SymmetricCharacter());
    const std::vector<std::pair<std::string, SceneChunk>> scenes = {
        {"scene", anim_scene::AnimationScene()},
        {"posed", Scene({skeleton, anim_scene::EveryChannelAnimation("every", "mino", 0),
                         Controller("posed", anim_scene::kPosedType, "mino", "every")})},
        {"sampled", Scene({anim_scene::EveryChannelSet("set", "", "", 0),
                           Controller("sampled", anim_scene::kSampledType, "", "set")})},
        {"wave", Scene({skeleton, WaveAnimationChunk("wave", "mino", 8, 60, 1),
                        Controller("waving", anim_scene::kPosedType, "mino", "wave")})},
        {"driven", driven_scene::DrivenScene()},
        {"optics", SampleOpticScene()},
        {"composite", [] {
             SceneChunk character = SampleCharacter();
             character.Add(chunk_test::VisibilityAnimationChunk(
                 "blink", "mino_character", 3, {{"hat", 1, {0, 10, 20}}, {"mino_skin", 0, {5}}, {"nobody", 1, {}}}, 30));
             character.Add(chunk_test::Controller("blinker", 15, "", "blink"));
             return character;
         }()},
    };
    std::string list;
    for (const auto& [name, scene] : scenes) {
        for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
            const std::string bytes = WriteScene(scene, {.order = order});
            const std::string stem = dir + "/" + name + (order == ByteOrder::Big ? "_big" : "_little");
            for (const auto& [path, data] : {std::pair{stem + ".m3d", bytes}, std::pair{stem + "_packed.m3d", PackScene(bytes, order)}}) {
                if (!WriteFile(path, data)) return 1;
                list += (list.empty() ? "" : ",") + path;
            }
        }
    }
    return WriteFile(dir + "/list.txt", list) ? 0 : 1;
}
