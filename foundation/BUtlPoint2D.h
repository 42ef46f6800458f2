// A pair of coordinates x, y. Used for grid cells (char), colours of cells (unsigned char) and
// integer positions.
#pragma once
#include <limits>

template <class T>
struct BUtlPoint2D {
    BUtlPoint2D() : x(0), y(0) {}
    BUtlPoint2D(T px, T py) : x(px), y(py) {}
    explicit BUtlPoint2D(T both) : x(both), y(both) {}
    BUtlPoint2D(const BUtlPoint2D&) = default;
    BUtlPoint2D& operator=(const BUtlPoint2D&) = default;

    void Set(T px, T py) {
        x = px;
        y = py;
    }
    bool operator==(const BUtlPoint2D&) const = default;

    T x;
    T y;

    static const BUtlPoint2D ZERO;
    static const BUtlPoint2D MIN;
    static const BUtlPoint2D MAX;
};

template <class T>
const BUtlPoint2D<T> BUtlPoint2D<T>::ZERO(0, 0);
template <class T>
const BUtlPoint2D<T> BUtlPoint2D<T>::MIN(std::numeric_limits<T>::min(), std::numeric_limits<T>::min());
template <class T>
const BUtlPoint2D<T> BUtlPoint2D<T>::MAX(std::numeric_limits<T>::max(), std::numeric_limits<T>::max());
