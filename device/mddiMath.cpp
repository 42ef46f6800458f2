// Device math.
#include "mddiMath.h"

#include <cmath>

// Matrices are read as rows of four with the translation in elements 12 to 14, and the two
// transforms ignore the fourth column, so there is no divide by w. Inputs that out may alias are
// copied, or results gathered in locals, before anything is written.
void mddiMultMatrix(const mddiMatrix* a, const mddiMatrix* b, mddiMatrix* out) {
    const float* x = a->m;
    const float* y = b->m;
    float r[16];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j];
    // Only this row of a has a last element of 1, hence the added y[12 + j]: an x translation of
    // 5, then a scale of 2 and translation of 3, gives 13.
    for (int j = 0; j < 4; ++j) r[12 + j] = x[12] * y[j] + x[13] * y[4 + j] + x[14] * y[8 + j] + y[12 + j];
    for (int k = 0; k < 16; ++k) out->m[k] = r[k];
}

void mddiTransform(const mddiVector* v, const mddiMatrix* m, mddiVector* out) {
    const float* a = m->m;
    const float x = v->x, y = v->y, z = v->z;
    out->x = x * a[0] + y * a[4] + z * a[8] + a[12];
    out->y = x * a[1] + y * a[5] + z * a[9] + a[13];
    out->z = x * a[2] + y * a[6] + z * a[10] + a[14];
}

void mddiTransformRot(const mddiVector* v, const mddiMatrix* m, mddiVector* out) {
    const float* a = m->m;
    const float x = v->x, y = v->y, z = v->z;
    out->x = x * a[0] + y * a[4] + z * a[8];
    out->y = x * a[1] + y * a[5] + z * a[9];
    out->z = x * a[2] + y * a[6] + z * a[10];
}

void mddiNormalize(mddiVector* v) {
    const float squared = v->x * v->x + v->y * v->y + v->z * v->z;
    float length = 0.0f;
    // Avoids dividing by zero; length then stays 0 and the vector is left alone. For (3, 0, 4),
    // squared is 25, r is 0.2 and length 5, giving (0.6, 0, 0.8).
    if (squared > 0.0f) {
        float r = 1.0f / std::sqrt(squared);
        for (int i = 0; i < 3; ++i) r = r * (1.5f - 0.5f * squared * r * r);
        length = squared * r;
    }
    if (length > 0.000001f) {
        v->x = v->x / length;
        v->y = v->y / length;
        v->z = v->z / length;
    }
}
