// The device, its displays and surfaces: the device interface's entry point. The engine's
// platform calls mddiCreate once at start-up and makes one display and one render context.
#pragma once
#include "mddiObject.h"

class mddiDisplay;
class mddiRenderContext;
class mddiTexture;
class mddiPrimBuffer;
class mddiShader;
class mddiSurface;

class mddiDevice : public mddiObject {
public:
    // Slot 4: fills the library's version and two further numbers; returns 1.
    virtual int GetLibraryInfo(mddiLibInfo* info) = 0;
    // Slot 5: a new display (count 0, owned by the caller), or null.
    virtual mddiDisplay* NewDisplay(int display) = 0;
    // Slot 6: a new render context on the display, or null.
    virtual mddiRenderContext* NewRenderContext(mddiDisplay* display) = 0;
    // Slot 7: a new, empty texture, or null.
    virtual mddiTexture* NewTexture(mddiRenderContext* context) = 0;
    // Slot 8: a new, empty primitive buffer.
    virtual mddiPrimBuffer* NewPrimBuffer(mddiRenderContext* context) = 0;
    // Slot 9: a new shader of the named type.
    virtual mddiShader* NewShader(mddiRenderContext* context, const char* type, const char* auxiliary) = 0;
    // Slot 10: registers a further shader type.
    virtual void AddCustomShader(const char* name, const char* auxiliary) = 0;
};

class mddiDisplay : public mddiObject {
public:
    // Slot 4: sets the video mode up; the last three arguments (callers pass 2, 1, 0) have no
    // effect on the console. Returns a status the callers ignore.
    virtual int InitDisplay(int width, int height, int depth, mddiDisplayMode mode, int a, unsigned int b,
                            unsigned int c) = 0;
    // Slot 5: the same with mode 0 and 2, 1, 0.
    virtual int InitDisplay(int width, int height, int depth) = 0;
    virtual int GetHeight() = 0;                  // slot 6: lines
    virtual int GetWidth() = 0;                   // slot 7: pixels
    virtual int GetDepth() = 0;                   // slot 8: bits per pixel
    virtual mddiDisplayMode GetDisplayMode() = 0; // slot 9
    virtual int GetNumColourBuffer() = 0;         // slot 10
    virtual unsigned int GetBufferMask() = 0;     // slot 11
    virtual int GetFreeTextureMem() = 0;          // slot 12: bytes, -1 when unknown
    // Slot 13: shows the finished frame; without noWait after the vertical retrace.
    virtual void SwapBuffers(bool noWait) = 0;
    // Slot 14: copies pixels of the display into a surface; returns a status.
    virtual int ReadPixels(mddiSurface* surface, mddiRect* rect) = 0;
    // Slot 15: the reverse.
    virtual int WritePixels(mddiSurface* surface, mddiRect* rect) = 0;
    // Slot 16: a new surface.
    virtual mddiSurface* NewSurface(int width, int height) = 0;
};

class mddiSurface : public mddiObject {
public:
    virtual mddiPixelFormat GetPixelFormat() = 0;       // slot 4
    virtual int GetWidth() = 0;                         // slot 5
    virtual int GetHeight() = 0;                        // slot 6
    virtual int GetDepth() = 0;                         // slot 7: bits per pixel
    virtual mddiLockInfo* Lock(mddiLockType type) = 0;  // slot 8: the surface memory
    virtual void Unlock() = 0;                          // slot 9
};

// The device layer's entry: for exactly the version 14.5 stores the one device in *device and
// returns 1 (MDDI_ERROR_NONE); for any other version stores null and returns 100
// (MDDI_ERROR_WRONG_VERSION). The device is never destroyed. Defined by the device layer (or by a
// test double); the engine calls up to it.
int mddiCreate(int major, int minor, mddiDevice** device);
