// An emitter instance: one emitter running inside one running particle system. Its frame is the
// inherited age, its world placement the inherited position and velocity. So far it holds the
// two matrices that place the emitter, which generators read when they place a birth.
#pragma once

#include "math/orvMathVector.h"
#include "tParticle.h"

class tEmitterInstance : public tParticle {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // The emitter matrix: localMatrix x worldMatrix.
    void GetEmitterMatrix(Matrix* out) const { out->Mult(localMatrix, worldMatrix); }

    Matrix worldMatrix = OrvanicMathLibrary::identity;  // the placement it was last updated under
    Matrix localMatrix = OrvanicMathLibrary::identity;  // the emitter's animated placement in it
};
