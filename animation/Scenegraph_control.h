// Test and benchmark view of the scene graph's work. Game code never includes this.
#pragma once
#include <cstdint>

// Matrix products made so far by transform updates (UpdateTransform and the recomputation in
// GetWorldTransform), counted over the whole process.
uint64_t ScenegraphControlUpdateProducts();
