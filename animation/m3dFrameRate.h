// Frame rates read from files, for the loaders that divide by one.
#pragma once

namespace m3d {

// The rate when it is a finite number above 0; otherwise 30 frames per second, with a warning
// naming the chunk.
float CheckFrameRate(float rate, unsigned int chunkID);

}  // namespace m3d
