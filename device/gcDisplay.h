// The console display: sets up the graphics processor and the video interface, owns the command
// FIFO and the one external frame buffer, and shows each finished frame. gcSurface is a plain
// memory surface of 32-bit pixels.
#pragma once
#include <cstdint>

#include "gx.h"
#include "mddiDevice.h"

class gcDisplay final : public mddiDisplay {
public:
    static constexpr uint32_t FIFO_SIZE = 0xC0000;

    gcDisplay() = default;
    // Frees the FIFO and the frame buffer.
    ~gcDisplay() override;

    // Modes 0 (NTSC) and 2 (PAL) set the processor and the video interface up, allocate the
    // FIFO and a frame buffer of width x height x 2 bytes and show two cleared frames; any other
    // mode leaves the display uninitialised. When the FIFO or the frame buffer cannot be
    // allocated the display stays uninitialised with last error 0. The last three values are
    // kept without effect. Returns 0.
    int InitDisplay(int width, int height, int depth, mddiDisplayMode mode, int a, unsigned int b,
                    unsigned int c) override;
    // NTSC, with 2, 1, 0.
    int InitDisplay(int width, int height, int depth) override;
    int GetHeight() override { return m_Height; }
    int GetWidth() override { return m_Width; }
    int GetDepth() override { return 32; }
    // 0 whatever mode was set.
    mddiDisplayMode GetDisplayMode() override { return DISPLAY_NTSC; }
    int GetNumColourBuffer() override { return 2; }
    unsigned int GetBufferMask() override { return 0xFFFFFFFFu; }
    int GetFreeTextureMem() override { return -1; }
    // Waits for the processor, then (without noWait) for the retrace, copies the finished picture
    // into the frame buffer and clears the embedded one; after ForceXFBReset it also points the
    // video interface at the frame buffer again. Does nothing while the display is
    // uninitialised.
    void SwapBuffers(bool noWait) override;
    // Pixels cannot be read from or written to the display: 0.
    int ReadPixels(mddiSurface* surface, mddiRect* rect) override;
    int WritePixels(mddiSurface* surface, mddiRect* rect) override;
    // A new surface of that size, or null when its memory cannot be allocated.
    mddiSurface* NewSurface(int width, int height) override;

    // The next swap points the video interface back at this display's frame buffer, which a
    // movie may have taken over.
    void ForceXFBReset() { m_ResetPending = true; }

    mddiDisplayMode GetMode() const { return m_Mode; }
    bool IsInitialised() const { return m_FrameBuffer != nullptr; }
    const void* GetFrameBuffer() const { return m_FrameBuffer; }
    uint32_t GetFrameBufferSize() const { return m_FrameBufferSize; }
    const void* GetFifo() const { return m_FifoBuffer; }
    bool IsResetPending() const { return m_ResetPending; }

private:
    void FreeBuffers();

    mddiDisplayMode m_Mode = DISPLAY_NTSC;
    uint32_t m_Spare = 0;
    HostGxFifoObj* m_Fifo = nullptr;
    void* m_FifoBuffer = nullptr;
    uint32_t m_FifoSize = 0;
    void* m_FrameBuffer = nullptr;
    uint32_t m_FrameBufferSize = 0;
    bool m_ResetPending = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // The three trailing InitDisplay values.
    int32_t m_Extra[3] = {};
};

class gcSurface final : public mddiSurface {
public:
    // Pixels of width x height x 4 bytes, cleared (none when the size is not positive or the
    // memory cannot be allocated); each a 32-bit word with red in the low byte, then green, blue,
    // alpha.
    gcSurface(gcDisplay* display, int width, int height);
    ~gcSurface() override;

    mddiPixelFormat GetPixelFormat() override { return PIXEL_ARGB8888; }
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    int GetDepth() override { return 32; }
    // The lock type is ignored.
    mddiLockInfo* Lock(mddiLockType) override { return &m_Info; }
    void Unlock() override {}

    bool HasPixels() const { return m_Pixels != nullptr; }
    gcDisplay* GetDisplay() const { return m_Display; }

private:
    gcDisplay* m_Display;
    int32_t m_Width;
    int32_t m_Height;
    unsigned char* m_Pixels = nullptr;
    mddiLockInfo m_Info;
};
