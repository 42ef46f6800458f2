// Console display and memory surface.
#include "gcDisplay.h"

#include "math/orvMath.h"
#include "vi.h"

using OrvanicMathLibrary::freealigned;
using OrvanicMathLibrary::mallocaligned;

// Brings up the graphics processor and the video output, and copies each finished picture from the
// embedded buffer to the external one. InitDisplay allocates and configures everything, then calls
// SwapBuffers twice itself; later frames go through SwapBuffers alone. The frame buffer pointer
// doubles as the initialised flag, so it is set only once both allocations have succeeded, and
// FreeBuffers clears it. Memory surfaces use none of these buffers and just keep a pointer to
// their display.
gcDisplay::~gcDisplay() {
    FreeBuffers();
    m_Mode = DISPLAY_NTSC;
    m_Spare = 0;
    m_ResetPending = false;
    m_Width = m_Height = 0;
}

void gcDisplay::FreeBuffers() {
    freealigned(m_FifoBuffer);
    freealigned(m_FrameBuffer);
    // The handle hostGxInit made over the FIFO memory goes with that memory and is not freed
    // separately.
    m_Fifo = nullptr;
    m_FifoBuffer = nullptr;
    m_FifoSize = 0;
    m_FrameBuffer = nullptr;
    m_FrameBufferSize = 0;
}

int gcDisplay::InitDisplay(int width, int height, int depth, mddiDisplayMode mode, int a, unsigned int b,
                           unsigned int c) {
    (void)depth;
    m_Mode = mode;
    m_Width = width;
    m_Height = height;
    m_Extra[0] = a, m_Extra[1] = static_cast<int32_t>(b), m_Extra[2] = static_cast<int32_t>(c);
    if (mode != DISPLAY_NTSC && mode != DISPLAY_PAL) return 0;

    // Both buffers are taken before anything is sent, so a failed allocation leaves the
    // processor and the video interface untouched.
    FreeBuffers();
    // Computed in 64 bits so that a large size is caught by the check below instead of wrapping;
    // 640 x 480 gives 614400 bytes.
    const int64_t frameBytes = int64_t{width} * height * 2;
    void* fifo = mallocaligned(FIFO_SIZE, 32);
    const bool sized = frameBytes > 0 && frameBytes <= 0xFFFFFFFF;
    void* frame = fifo && sized ? mallocaligned(static_cast<unsigned long>(frameBytes), 32) : nullptr;
    if (!fifo || !frame) {
        // Gives back whichever buffer was obtained. The result is 0 here as on success, so callers
        // tell the two apart with IsInitialised.
        freealigned(fifo);
        freealigned(frame);
        SetLastError(0);
        return 0;
    }
    m_FifoSize = FIFO_SIZE;
    m_FifoBuffer = fifo;
    m_Fifo = hostGxInit(m_FifoBuffer, m_FifoSize);

    hostViInit();
    hostViConfigure(mode == DISPLAY_PAL ? &hostViPal528IntDf : &hostViNtsc480IntDf);
    hostViSetBlack(false);

    m_FrameBufferSize = static_cast<uint32_t>(frameBytes);
    // From here IsInitialised is true, which the SwapBuffers calls below need in order to do
    // anything.
    m_FrameBuffer = frame;
    hostViSetNextFrameBuffer(m_FrameBuffer);

    hostGxSetViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    hostViFlush();

    hostGxDrawDone();
    hostGxSetCopyClear(HostGxColor{0, 0, 0, 0}, 0x00FFFFFF);

    // The first copy clears the embedded buffer to the values just set; the second, after a
    // retrace, brings that cleared picture into the frame buffer.
    SwapBuffers(true);
    hostGxDrawDone();
    SwapBuffers(false);
    hostGxDrawDone();

    hostGxSetPixelFmt(HOST_GX_PF_RGB8_Z24, HOST_GX_ZC_LINEAR);
    return 0;
}

int gcDisplay::InitDisplay(int width, int height, int depth) {
    return InitDisplay(width, height, depth, DISPLAY_NTSC, 2, 1, 0);
}

void gcDisplay::SwapBuffers(bool noWait) {
    if (!IsInitialised()) return;
    hostGxDrawDone();
    if (!noWait) hostViWaitForRetrace();
    const uint16_t width = static_cast<uint16_t>(m_Width);
    const uint16_t height = static_cast<uint16_t>(m_Height);
    hostGxSetDispCopySrc(0, 0, width, height);
    hostGxSetDispCopyDst(width, height);
    hostGxCopyDisp(m_FrameBuffer, true);
    // Done after the copy, so the video interface returns to a buffer that already holds the new
    // picture.
    if (m_ResetPending) {
        hostViSetNextFrameBuffer(m_FrameBuffer);
        hostViFlush();
        m_ResetPending = false;
    }
}

int gcDisplay::ReadPixels(mddiSurface*, mddiRect*) {
    return 0;
}
int gcDisplay::WritePixels(mddiSurface*, mddiRect*) {
    return 0;
}

mddiSurface* gcDisplay::NewSurface(int width, int height) {
    gcSurface* surface = new gcSurface(this, width, height);
    if (surface && !surface->HasPixels()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

gcSurface::gcSurface(gcDisplay* display, int width, int height)
    : m_Display(display), m_Width(width), m_Height(height) {
    const int64_t bytes = int64_t{width} * height * 4;
    // The limit keeps the byte count within a signed 32-bit value: 23170 x 23170 passes with
    // 2147395600 bytes, 23171 x 23171 does not. A refused size leaves m_Pixels null, which
    // NewSurface tests.
    if (width > 0 && height > 0 && bytes <= 0x7FFFFFFF)
        m_Pixels = new unsigned char[static_cast<size_t>(bytes)]();
    m_Info.width = width;
    m_Info.height = height;
    m_Info.depth = 32;
    m_Info.format = PIXEL_ARGB8888;
    m_Info.native = false;
    // Applied before the masks, these shifts turn 0xAARRGGBB into the stored word: 0x80112233
    // becomes 0x80332211.
    m_Info.redLeft = 0, m_Info.greenLeft = 0, m_Info.blueLeft = 16, m_Info.alphaLeft = 0;
    m_Info.redRight = 16, m_Info.greenRight = 0, m_Info.blueRight = 0, m_Info.alphaRight = 0;
    m_Info.redMask = 0x000000FFu, m_Info.greenMask = 0x0000FF00u;
    m_Info.blueMask = 0x00FF0000u, m_Info.alphaMask = 0xFF000000u;
    m_Info.pitch = width * 4;
    m_Info.bits = m_Pixels;
}

gcSurface::~gcSurface() {
    delete[] m_Pixels;
}
