// The movie player's picture conversion: planar pictures into the console's packed frame
// buffer (Y0 U Y1 V for every two pixels, both lines of a pair sharing U and V).
#pragma once

class MoviePlayerUtil {
public:
    // Pixels a destination line holds (640 unless set).
    void SetDestinationWidth(unsigned int pixels) { m_DestinationWidth = pixels; }
    unsigned int GetDestinationWidth() const { return m_DestinationWidth; }

    // Converts the source (luminance width x height, then U and V of width/2 x height/2) into
    // the destination from line `top` and pixel `left`, in pairs of lines and of pixels, up to
    // the smaller of width and clip width and of height and clip height. The caller keeps the
    // converted part inside the destination.
    void Yuv4112yuv(const void* source, void* destination, unsigned int top, unsigned int left, unsigned int width,
                    unsigned int height, unsigned int clipWidth, unsigned int clipHeight) const;

private:
    unsigned int m_DestinationWidth = 640;
};
