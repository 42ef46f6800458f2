// A named arrangement of cells that shape patterns and the "Shape" command test for: points
// relative to a hotspot, which is placed on the cell being tested.
#pragma once

#include "BUtlObjectVector.h"
#include "SZynMino.h"

struct SZynShape {
    SZynShape() = default;

    SZynPoint hotspot;
    BUtlObjectVector<SZynPoint> points;
};
