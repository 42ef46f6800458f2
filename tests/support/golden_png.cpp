// Golden pictures over libpng's simplified interface.
#include "golden_png.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "gx_control.h"

namespace golden {

bool WritePng(const std::string& path, const Image& image) {
    // The byte count is checked here because libpng gets only a pointer and walks height rows of
    // width * 3 bytes from it. Widening to size_t first keeps the product from wrapping at 32
    // bits; 320 x 240 needs 230400 bytes.
    if (image.width == 0 || image.height == 0 || image.rgb.size() != size_t{image.width} * image.height * 3)
        return false;
    std::error_code ec;
    // With an error code this does not throw; if the folder cannot be made, the write below fails
    // and returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    png_image png;
    // libpng's simplified interface needs a zeroed control structure with its version set before
    // the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool ReadPng(const std::string& path, Image* image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Must come before PNG_IMAGE_SIZE, which works out the buffer size from the format. It
    // replaces the file's own format, filled in by the begin call, so grey or palette files also
    // decode to three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    // Assigned only after decoding has succeeded, so a failed read leaves the caller's image as it
    // was.
    image->width = png.width;
    image->height = png.height;
    image->rgb = std::move(pixels);
    return true;
}

bool ReadDisplayCopy(uint32_t left, uint32_t top, uint32_t width, uint32_t height, Image* image) {
    image->width = width;
    image->height = height;
    // Sized before the read, so a false return still leaves an image with the requested
    // dimensions; callers must check the result.
    image->rgb.assign(size_t{width} * height * 3, 0);
    return hostGxControlReadDisplayCopy(left, top, width, height, image->rgb.data());
}

std::string GoldenPath(const std::string& name) {
    return std::string(ZV_GOLDEN_DIR) + "/" + name + ".png";
}

std::string OutputPath(const std::string& name, const char* kind) {
    return std::string(ZV_GOLDEN_OUT) + "/" + name + "." + kind + ".png";
}

::testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual) {
    return MatchesPicture(GoldenPath(name), name, actual);
}

::testing::AssertionResult MatchesPicture(const std::string& goldenPath, const std::string& name, const Image& actual) {
    if (actual.width == 0 || actual.height == 0 || actual.width > kMaxWidth || actual.height > kMaxHeight)
        return ::testing::AssertionFailure() << name << ": a golden is 1 x 1 to 320 x 240, not " << actual.width
                                             << " x " << actual.height;
    const std::string actualPath = OutputPath(name, "actual");
    const std::string diffPath = OutputPath(name, "diff");
    std::error_code ec;
    // Pictures from an earlier run go first, so a passing comparison leaves none behind under this
    // name.
    std::filesystem::remove(actualPath, ec);
    std::filesystem::remove(diffPath, ec);

    Image expected;
    if (!ReadPng(goldenPath, &expected)) {
        WritePng(actualPath, actual);
        return ::testing::AssertionFailure() << "no golden " << goldenPath << ": look at " << actualPath
                                             << ", then record it with zvgolden";
    }
    // Sizes must agree before the loop, since At indexes by its own image's width without a bounds
    // check.
    if (expected.width != actual.width || expected.height != actual.height) {
        WritePng(actualPath, actual);
        return ::testing::AssertionFailure() << name << ": the golden is " << expected.width << " x "
                                             << expected.height << ", the picture " << actual.width << " x "
                                             << actual.height << " (" << actualPath << ")";
    }
    Image diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgb.size())};
    size_t differing = 0;
    uint32_t firstX = 0, firstY = 0;
    for (uint32_t y = 0; y < actual.height; ++y)
        for (uint32_t x = 0; x < actual.width; ++x) {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* e = expected.At(x, y);
            uint8_t* d = diff.rgb.data() + (size_t{y} * actual.width + x) * 3;
            if (std::memcmp(a, e, 3) == 0) {
                // A third of the value, so 255 becomes 85 and a matching pixel cannot look like
                // the full magenta below.
                for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(a[k] / 3);
                continue;
            }
            // The scan goes row by row, so this keeps the topmost differing pixel, the leftmost
            // within its row.
            if (differing++ == 0) firstX = x, firstY = y;
            d[0] = 255, d[1] = 0, d[2] = 255;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    WritePng(actualPath, actual);
    WritePng(diffPath, diff);
    const uint8_t* a = actual.At(firstX, firstY);
    const uint8_t* e = expected.At(firstX, firstY);
    // The int conversions print channels as numbers; uint8_t would be streamed as characters.
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at (" << firstX
                                         << ", " << firstY << "): " << int{a[0]} << "," << int{a[1]} << ","
                                         << int{a[2]} << " for " << int{e[0]} << "," << int{e[1]} << ","
                                         << int{e[2]} << "; see " << actualPath << " and " << diffPath;
}

}  // namespace golden
