// Device math.
#include "mddiMath.h"

void mddiMultMatrix(const mddiMatrix* a, const mddiMatrix* b, mddiMatrix* out) {
    const float* x = a->m;
    const float* y = b->m;
    float r[16];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = x[4 * i] * y[j] + x[4 * i + 1] * y[4 + j] + x[4 * i + 2] * y[8 + j];
    for (int j = 0; j < 4; ++j) r[12 + j] = x[12] * y[j] + x[13] * y[4 + j] + x[14] * y[8 + j] + y[12 + j];
    for (int k = 0; k < 16; ++k) out->m[k] = r[k];
}
