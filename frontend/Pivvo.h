// The game's way into the front end: static operations over the one front end. Only what the
// game's input layer uses is declared here; the front end defines them.
#pragma once

class FEMenuBase;
class FEObject;

class Pivvo {
public:
    // One front-end frame of dt milliseconds: the controller poller first, then screens,
    // transitions and menus.
    static void Update(float dt);
    // Draw the front end when called in this order.
    static void BeginRender();
    static void Render();
    static void EndRender();

    // The overlay menu shown now, or null.
    static FEMenuBase* GetCurrentOverlay();
    // Shows the overlay menu of that name, or the given one again.
    static void EnableMenuOverlay(const char* name);
    static void EnableMenuOverlay(FEMenuBase* menu);
    // Hides the overlay; nothing when none is shown.
    static void DisableMenuOverlay();

    // The screen element of that name, or null.
    static FEObject* FindFEObject(const char* name);
};
