// Deferred drawing: drawables that must be drawn after the rest (translucent parts), sorted by
// depth from back to front. Each entry supplies its drawable and, optionally, its world matrix.
#pragma once
#include "math/orvMathVector.h"

class tDrawable;

class DisplayListDrawable {
public:
    virtual tDrawable* GetDrawable() = 0;
    // Null when the entry has none.
    virtual OrvanicMathLibrary::Matrix* GetWorldMatrix() = 0;

protected:
    ~DisplayListDrawable() = default;
};

class DisplayList {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // Empty, with no room: nothing can be added before SetSize.
    DisplayList() = default;
    ~DisplayList();
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // Room for n entries (the old ones are dropped; callers size a list once, before use). The
    // count is kept as far as the new room reaches; those slots are empty. When the room cannot be
    // allocated the list has none.
    void SetSize(int n);
    // Appends the entry while there is room; beyond the capacity it is dropped silently. The list
    // does not own its entries.
    void Add(DisplayListDrawable* entry);
    // Empties every slot; count 0.
    void Purge();
    // Farthest first: an entry's depth is the view-space z of its world matrix (or, without one, of
    // the centre of its drawable's bounding sphere) on the matrix stack's current top, which it
    // leaves as it was. Entries of equal depth keep no particular order.
    void Sort();
    // Sorts, then draws each entry at the current top times its world matrix, then empties the list.
    void Display();
    // The same with the view matrix loaded as the top: each entry at its world matrix x view.
    void Display(const Matrix& view);

    int GetCapacity() const { return capacity; }
    int GetCount() const { return count; }
    DisplayListDrawable* GetItem(int index) const {
        return index >= 0 && index < count ? items[index] : nullptr;
    }

private:
    // An entry with its depth, for the sort.
    struct Keyed {
        float depth;
        DisplayListDrawable* entry;
    };

    int capacity = 0;
    int count = 0;
    DisplayListDrawable** items = nullptr;
    Keyed* keys = nullptr;  // room for capacity entries
};
