// Everything that can draw itself into the current view: a drawable draws at the current top of
// the matrix stack and reports a bounding box and sphere in its own space.
#pragma once
#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tEntity.h"

struct tBox3D {
    OrvanicMathLibrary::Vector low;   // minimum corner
    OrvanicMathLibrary::Vector high;  // maximum corner
};

struct tSphere {
    OrvanicMathLibrary::Vector centre;
    float radius = 0.0f;
};

class tDrawable : public tEntity {
public:
    // Draws at the matrix stack's current top.
    virtual void Display() = 0;
    // Outlines GetBoundingBox as four closed line strips of five vertices in the colour, with the
    // device shader of the inventory's "m3d_default" shader.
    virtual void DisplayBoundingBox(mddiColour colour);
    // Draws nothing.
    virtual void DisplayBoundingSphere(mddiColour colour);
    // The unit box (0, 0, 0) to (1, 1, 1).
    virtual void GetBoundingBox(tBox3D* box);
    // Centre (0, 0, 0), radius 1.
    virtual void GetBoundingSphere(tSphere* sphere);
};
