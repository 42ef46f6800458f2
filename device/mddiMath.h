// Vector and matrix arithmetic of the device layer, in the row-vector convention of mddiMatrix.
#pragma once

#include "math/orvMath.h"
#include "mddiTypes.h"

// out = a x b with a treated as affine (its last column taken as 0, 0, 0, 1), so a acts first on
// row vectors. out may be a or b.
void mddiMultMatrix(const mddiMatrix* a, const mddiMatrix* b, mddiMatrix* out);
