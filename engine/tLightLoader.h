// Scene-file loaders of lights and light groups. The light type is the file's own code: 1 point,
// 2 directional, 3 spot (the newer chunk only); any other code gives no light and stores nothing.
#pragma once
#include "tFileHandler.h"

// Light chunk 0x2300: name, version, type, a vector (the point light's position or the
// directional light's direction), colour, attenuation (point lights only), enabled.
class tLightLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int LIGHT_ID = 0x2300;

    tLightLoader() : tSimpleChunkHandler(LIGHT_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

// Newer light chunk 0x13000: name, version, type, colour, attenuation, enabled; then the
// sub-chunks direction 0x13001, position 0x13002 and cone and range 0x13003 (a later one of an id
// overrides an earlier one; others are skipped). Without the direction or position sub-chunk the
// light keeps its default (0, 0, 1); without the cone sub-chunk cone and range are 0.
class tNewLightLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int LIGHT_ID = 0x13000;
    static constexpr unsigned int DIRECTION_ID = 0x13001;
    static constexpr unsigned int POSITION_ID = 0x13002;
    static constexpr unsigned int CONE_ID = 0x13003;

    tNewLightLoader() : tSimpleChunkHandler(LIGHT_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

// Light-group chunk 0x2380: name, count, that many light names, each looked up among the lights
// of the store (a name not found leaves an empty entry). A count that the chunk's bytes cannot
// hold (every name takes at least its length byte) is refused with a warning before anything is
// allocated.
class tLightGroupLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int LIGHT_GROUP_ID = 0x2380;

    tLightGroupLoader() : tSimpleChunkHandler(LIGHT_GROUP_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
