// The console render device, as far as the game's input layer sets it up for the front end; the
// device layer defines it.
#pragma once

enum mddiProjectionMode {
    PROJECTION_PERSPECTIVE = 0,
    PROJECTION_ORTHOGRAPHIC = 1,  // unit coordinates
    PROJECTION_PIXELS = 2,        // device coordinates, origin top left
};

class mddiBaseContext {
public:
    // Selects the projection of the following draws.
    void SetProjectionMode(mddiProjectionMode mode);
};

class gcContext : public mddiBaseContext {
public:
    // Enables or disables writing of each colour channel.
    void SetColourWrite(bool red, bool green, bool blue, bool alpha);
};
