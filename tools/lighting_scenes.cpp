// Camera, light and light-group chunks and their faulty variants.
#include "lighting_scenes.h"

#include <limits>

namespace zvtools {

namespace {

// Turns plain field structs into scene chunks in memory. A builder opens a chunk with its id and
// appends the fields in file order, using Floats for runs of floats, which go in without a count;
// optional parts become child chunks. LightingScenes fills the structs, calls the builders and
// hangs the results under root chunks. Its faulty scenes come from odd field values, from optional
// parts left unset, or from fields shortened after building.
void Floats(SceneChunk& chunk, const float* values, int count) {
    for (int i = 0; i < count; ++i) chunk.F32(values[i]);
}

}  // namespace

SceneChunk CameraChunk(const CameraFields& c) {
    SceneChunk chunk(kCameraChunk);
    chunk.String(c.name).U32(c.version).F32(c.fov).F32(c.aspect).F32(c.nearPlane).F32(c.farPlane);
    Floats(chunk, c.position.data(), 3);
    Floats(chunk, c.direction.data(), 3);
    Floats(chunk, c.up.data(), 3);
    return chunk;
}

// The vector stands between type and colour. NewLightChunk has no such field, so the two layouts
// differ from the third field on and cannot share one writer.
SceneChunk LightChunk(const LightFields& l) {
    SceneChunk chunk(kLightChunk);
    chunk.String(l.name).U32(l.version).U32(l.type);
    Floats(chunk, l.vector.data(), 3);
    chunk.U32(l.colour);
    Floats(chunk, l.attenuation.data(), 3);
    chunk.U32(l.enabled);
    return chunk;
}

SceneChunk NewLightChunk(const LightFields& l) {
    SceneChunk chunk(kNewLightChunk);
    chunk.String(l.name).U32(l.version).U32(l.type).U32(l.colour);
    Floats(chunk, l.attenuation.data(), 3);
    chunk.U32(l.enabled);
    // The type is not looked at here: a spot with a part unset is written without it, which is how
    // the scenes lacking sub-chunks are made.
    if (l.direction) Floats(chunk.Child(kLightDirectionChunk), l.direction->data(), 3);
    if (l.position) Floats(chunk.Child(kLightPositionChunk), l.position->data(), 3);
    if (l.coneAndRange) Floats(chunk.Child(kLightConeChunk), l.coneAndRange->data(), 4);
    return chunk;
}

SceneChunk LightGroupChunk(const std::string& name, const std::vector<std::string>& lights, int64_t count) {
    SceneChunk chunk(kLightGroupChunk);
    // The count is 64 bits wide so that a negative value can mean the list's size while 0xFFFFFFFF
    // still goes through as 4294967295.
    chunk.String(name).U32(static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(lights.size()) : count));
    for (const std::string& light : lights) chunk.String(light);
    return chunk;
}

std::vector<NamedScene> LightingScenes() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto one = [](SceneChunk chunk) {
        SceneChunk root;
        root.Add(std::move(chunk));
        return root;
    };
    auto camera = [&](float fov, float aspect, float nearPlane, float farPlane) {
        CameraFields c;
        c.fov = fov, c.aspect = aspect, c.nearPlane = nearPlane, c.farPlane = farPlane;
        return one(CameraChunk(c));
    };
    LightFields point, directional, spot;
    point.name = "point";
    point.vector = {1, 2, 3};
    directional.name = "sun";
    directional.type = kFileDirectionalLight;
    // LightChunk reads vector and NewLightChunk reads direction, so this light sets both and can
    // go through either writer.
    directional.vector = {0, -2, 0};
    directional.direction = {{0, -1, 0}};
    spot.name = "spot";
    spot.type = kFileSpotLight;
    spot.direction = {{0, 0, 5}};
    spot.position = {{0, 4, 0}};
    spot.coneAndRange = {{1.0f, 0.5f, 2.0f, 50.0f}};
    LightFields pointNew = point;
    pointNew.position = {{1, 2, 3}};

    SceneChunk lit;
    lit.Add(CameraChunk({}));
    lit.Add(LightChunk(point));
    lit.Add(LightChunk(directional));
    lit.Add(NewLightChunk(pointNew));
    lit.Add(NewLightChunk(directional));
    lit.Add(NewLightChunk(spot));
    lit.Add(LightGroupChunk("group", {"point", "sun", "spot", "missing"}));

    LightFields unknown = point, bare = spot, bareSun = directional, barePoint = pointNew;
    // 3 is also the spot code, which the 0x2300 scene uses as its unknown type; 0x13000 chunks are
    // written with real spots, so their unknown type is 7.
    unknown.type = 3;
    bare.direction.reset(), bare.position.reset(), bare.coneAndRange.reset();
    bareSun.direction.reset();
    barePoint.position.reset();
    LightFields unknownNew = spot;
    unknownNew.type = 7;

    SceneChunk cutCamera = one(CameraChunk({}));
    // Cut after building, so the fields begin as a valid camera's and then stop short.
    cutCamera.children[0].fields.resize(5);
    SceneChunk cutGroup = one(LightGroupChunk("cut", {"point", "sun"}));
    cutGroup.children[0].fields.resize(3);

    return {
        {"lighting.m3d", lit},
        {"camera_zero_fov.m3d", camera(0.0f, 4.0f / 3.0f, 1.0f, 1000.0f)},
        {"camera_negative_fov.m3d", camera(-1.0f, 4.0f / 3.0f, 1.0f, 1000.0f)},
        {"camera_nan_fov.m3d", camera(nan, 4.0f / 3.0f, 1.0f, 1000.0f)},
        {"camera_planes_out_of_order.m3d", camera(1.0f, 1.0f, 10.0f, 5.0f)},
        {"camera_zero_aspect.m3d", camera(1.0f, 0.0f, 0.0f, 1000.0f)},
        {"camera_cut.m3d", cutCamera},
        {"light_unknown_type.m3d", one(LightChunk(unknown))},
        {"new_light_unknown_type.m3d", one(NewLightChunk(unknownNew))},
        {"new_spot_without_sub_chunks.m3d", one(NewLightChunk(bare))},
        {"new_directional_without_direction.m3d", one(NewLightChunk(bareSun))},
        {"new_point_without_position.m3d", one(NewLightChunk(barePoint))},
        {"light_group_missing_light.m3d", one(LightGroupChunk("lonely", {"nobody"}))},
        {"light_group_count_past_chunk.m3d", one(LightGroupChunk("huge", {"point"}, 0xFFFFFFFFll))},
        {"light_group_cut.m3d", cutGroup},
    };
}

}  // namespace zvtools
