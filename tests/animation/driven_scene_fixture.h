// A scene in which one multi-controller drives a camera, a point light, the ambient light, a
// flipbook and two visibility switches of a scene graph, each track in its own window; for tests
// and fuzz seeds.
#pragma once
#include <string>

#include "anim_chunks.h"
#include "lighting_scenes.h"
#include "scenegraph_scenes.h"
#include "shader_scenes.h"

namespace driven_scene {

using zvtools::SceneChunk;

inline SceneChunk Texture(const std::string& name, uint32_t seed) {
    zvtools::TextureFields fields;
    fields.name = name;
    fields.images = zvtools::MipmapPngs(4, 1, seed);
    return zvtools::TextureChunk(fields);
}

// 60 frames at 30 a second: camera frames 0-30, light 10-40, ambient 0-60, flipbook 20-60,
// visibility 0-60.
inline SceneChunk DrivenScene() {
    using namespace chunk_test;
    SceneChunk root;
    zvtools::CameraFields camera;
    camera.name = "eye";
    camera.position = {0, 0, -10};
    root.Add(zvtools::CameraChunk(camera));
    zvtools::LightFields light;
    light.name = "lamp";
    root.Add(zvtools::LightChunk(light));
    root.Add(Texture("red", 1));
    root.Add(Texture("green", 2));
    root.Add(zvtools::ShaderChunk("paint", "simple", {zvtools::ShaderTexture("TEX", "red")}));
    zvtools::SceneGraphFields graph;
    graph.name = "stage";
    graph.roots = {zvtools::BranchNode("root", {zvtools::VisibilityNode("left", 1), zvtools::VisibilityNode("right", 0)})};
    root.Add(zvtools::SceneGraphChunk(graph));

    root.Add(CameraAnimationChunk("dolly", {{0x4902, Vector3DOF({{0, {0, 0, -10}}, {30, {0, 0, -5}}})},
                                            {0x4903, Floats(0x4804, {0, 0, 1})},
                                            {0x4904, Floats(0x4804, {0, 1, 0})},
                                            {0x4905, Vector1DOF(0, 0, {0, 0, 0}, {{0, 1.2f}, {30, 0.8f}})}},
                                  30, 30.0f, 0));
    root.Add(LightAnimationChunk("flash", {{0x4982, Colours({{0, 0xFFFFFFFFu}, {30, 0xFFFF0000u}})},
                                           {0x4983, Floats(0x4804, {0, 5, 0})},
                                           {0x4985, Vector1DOF(0, 0, {0, 0, 0}, {{0, 1}, {19, 1}, {20, 0}})}}));
    root.Add(LightAnimationChunk("dusk", {{0x4982, Colours({{0, 0xFF404040u}, {60, 0xFF000010u}})}}, 60));
    root.Add(TextureAnimationChunk("flip", "paint", {{0, "red"}, {10, "green"}, {20, "red"}}, 40));
    root.Add(VisibilityAnimationChunk("blink", "stage", 2, {{"left", 1, {15, 45}}, {"right", 0, {30}}}, 60));

    root.Add(Controller("dollyCtl", 1, "eye", "dolly"));
    root.Add(Controller("flashCtl", 3, "lamp", "flash"));
    root.Add(Controller("duskCtl", 3, "sky", "dusk"));  // no such light: the ambient light
    root.Add(Controller("flipCtl", 8, "", "flip"));
    root.Add(Controller("blinkCtl", 6, "", "blink"));

    SceneChunk multi = MultiControllerChunk("show", 60.0f, 30.0f, 5);
    SceneChunk list(0x48A1);
    list.U32(4);
    TrackRecord(list, "dollyCtl", 0, 30);
    TrackRecord(list, "flashCtl", 10, 40);
    TrackRecord(list, "duskCtl", 0, 60);
    TrackRecord(list, "flipCtl", 20, 60);
    multi.Add(std::move(list));
    SceneChunk single(0x48A2);
    TrackRecord(single, "blinkCtl", 0, 60);
    multi.Add(std::move(single));
    root.Add(std::move(multi));
    return root;
}

}  // namespace driven_scene
