// The animation layer's loaders in the engine's default-loader table: skeletons (chunk 0x4500),
// pose animations (0x4700), camera animations (0x4900), light animations (0x4980), visibility
// animations (0x4290), texture animations (0x3520), frame controllers (0x4520), multi-controllers
// (0x48A0), skinned meshes (0x10001), compound meshes (0x4510), composite drawables (0x4512),
// particle forces (0x15650 to 0x15652), particle collisions (0x15750, 0x15751), scene graphs
// (0x120100, 0x9100) and scene-graph transform animations (0x9150), and the sequencer text files
// (extension seq).
//
// The engine's table has rows for them but no makers, since the engine cannot call up into this
// layer: whoever sets the loaders up (the shell, tests and fuzz targets) calls
// SetAnimationLoaderMakers once before m3d::InstallDefaultLoaders, which then registers them in
// the table's order. The loaders of this layer that land later add their makers there.
#pragma once

#include "tFrameControllerLoader.h"

namespace m3d {

// Hands the makers of every loader of this layer to the default-loader table, and adds the maker
// of the scene graph's transform-controller handler (type 9) to the frame-controller loader's.
void SetAnimationLoaderMakers();

// Makes a handler for the frame-controller loader (count 0), or null when memory runs out.
typedef tFrameControllerLoader::Handler* (*FrameControllerHandlerMaker)();

// The frame-controller loader that the default-loader table makes is given one handler from each
// maker added here, in the order added, before it is registered. The scene graph's transform
// controllers (type 9) join here through SetAnimationLoaderMakers; tests add handlers of test
// types. A maker already added is not added twice; false, with an error in the debug log, when
// all tFrameControllerLoader::MAX_HANDLERS places are taken.
bool AddFrameControllerHandlerMaker(FrameControllerHandlerMaker maker);
// Takes the maker out again (nothing when it was not added).
void RemoveFrameControllerHandlerMaker(FrameControllerHandlerMaker maker);

}  // namespace m3d
