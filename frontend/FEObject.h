// Screen elements of the front end, as far as the game's input layer touches them.
#pragma once

class FEObject {
public:
    virtual ~FEObject() = default;
};

// A control that shows one of several texts.
class TextSelector : public FEObject {
public:
    // Shows text number index; an index outside the selector's texts does nothing.
    void SetCurrentSelection(int index);
};
