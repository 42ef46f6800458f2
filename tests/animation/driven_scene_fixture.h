// A scene in which one multi-controller drives a camera, a point light, the ambient light, a
// flipbook and two visibility switches of a scene graph, each track in its own window; for tests
// and fuzz seeds. The scene graph holds boxes of the file's own geometry, so each change shows in
// a picture: a textured box under the first visibility switch (its shader's texture is the
// flipbook's), a vertex-coloured box under the second, and between them a lit white box, always
// shown, for the point light and the ambient light.
#pragma once
#include <array>
#include <string>

#include "anim_chunks.h"
#include "geometry_scenes.h"
#include "image_writer.h"
#include "lighting_scenes.h"
#include "math/orvMathVector.h"
#include "scenegraph_scenes.h"
#include "shader_scenes.h"

namespace driven_scene {

using zvtools::SceneChunk;

// An 8 x 8 checker of 2 x 2 squares of the colour and of its half.
inline SceneChunk Texture(const std::string& name, uint32_t colour) {
    zvtools::PngSpec png;
    png.width = png.height = 8;
    const uint32_t half = 0xFF000000u | ((colour >> 1) & 0x7F7F7Fu);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) png.pixels.push_back(((x / 2 + y / 2) & 1) ? half : colour);
    zvtools::TextureFields fields;
    fields.name = name;
    fields.images = {{"checker", 1, zvtools::WritePng(png), "", -1}};
    return zvtools::TextureChunk(fields);
}

// A Transform's matrix: turned by the angles about x then y, then moved to (x, y, z).
inline zvtools::NodeMatrix Placed(float x, float y, float z, float tip, float turn) {
    OrvanicMathLibrary::Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(tip, turn, 0.0f);
    m.FillTranslate(OrvanicMathLibrary::Vector(x, y, z));
    zvtools::NodeMatrix out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = m.m[i];
    return out;
}

// A box geometry of edge 1.2 in the vertex format (0x01 texture set, 0x10 normals, 0x20
// colours), its colours white unless coloured.
inline SceneChunk BoxGeometry(const std::string& name, uint32_t format, const std::string& shader, bool coloured) {
    zvtools::QuadMesh box = zvtools::Box(1.2f, {0, 0, 0});
    if (!coloured)
        for (uint32_t& c : box.colours) c = 0xFFFFFFFFu;
    const zvtools::Bounds bounds{{-0.6f, -0.6f, -0.6f, 0.6f, 0.6f, 0.6f}, {0, 0, 0, 1.04f}};
    return zvtools::GeometryChunk(name, 2, {zvtools::QuadPrimGroup(box, format, true, shader)}, bounds);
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
    root.Add(Texture("red", 0xFFE03020u));
    root.Add(Texture("green", 0xFF30D040u));
    root.Add(zvtools::ShaderChunk("paint", "simple", {zvtools::ShaderTexture("TEX", "red")}));
    root.Add(zvtools::ShaderChunk("plain", "simple"));
    root.Add(zvtools::ShaderChunk("matte", "simple", {zvtools::ShaderInt("LIT", 1)}));
    root.Add(BoxGeometry("crate", 0x21, "paint", false));
    root.Add(BoxGeometry("cube", 0x20, "plain", true));
    root.Add(BoxGeometry("block", 0x10, "matte", false));
    zvtools::SceneGraphFields graph;
    graph.name = "stage";
    using zvtools::DrawableNode, zvtools::TransformNode, zvtools::VisibilityNode;
    graph.roots = {zvtools::BranchNode(
        "root", {VisibilityNode("left", 1, {TransformNode("leftPlace", Placed(-1.8f, 0, 2, -0.5f, 0.6f), {DrawableNode("leftBox", "crate")})}),
                 VisibilityNode("right", 0, {TransformNode("rightPlace", Placed(1.8f, 0, 2, -0.5f, -0.6f), {DrawableNode("rightBox", "cube")})}),
                 TransformNode("middle", Placed(0, 0, 2, -0.5f, 0.3f), {DrawableNode("middleBox", "block")})})};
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
