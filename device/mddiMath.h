// Vector and matrix arithmetic of the device layer, in the row-vector convention of mddiMatrix.
#pragma once

#include "math/orvMath.h"
#include "mddiTypes.h"

// out = a x b with a treated as affine (its last column taken as 0, 0, 0, 1), so a acts first on
// row vectors. out may be a or b.
void mddiMultMatrix(const mddiMatrix* a, const mddiMatrix* b, mddiMatrix* out);
// out = (v, 1) x m: the point v moved by m, translation included. out may be v.
void mddiTransform(const mddiVector* v, const mddiMatrix* m, mddiVector* out);
// The same without the translation (a direction). out may be v.
void mddiTransformRot(const mddiVector* v, const mddiMatrix* m, mddiVector* out);
// Divides v by its length when the length is above 0.000001; leaves it as it is otherwise. The
// length is the squared length times its reciprocal square root, refined by three Newton steps.
void mddiNormalize(mddiVector* v);
