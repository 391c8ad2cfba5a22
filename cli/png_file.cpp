/*
 * Encodes an RgbImage as PNG bytes through libpng's simplified write-to-memory interface, in two
 * calls. The first call passes no buffer and learns the size; the second fills a string of that
 * size. Any failure becomes a kEncodeFailed error that carries libpng's message.
 */
#include "cli/png_file.hpp"

#include <fmt/format.h>
#include <png.h>

#include "core/common/error_codes.hpp"

namespace vantrel {

// The simplified libpng interface reports failures in `message` instead of
// jumping out through longjmp, which would skip C++ destructors.
Result<std::string> EncodePng(const RgbImage& image) {
    // Refuses an empty picture or a buffer that is not exactly width*height*3 bytes before libpng
    // reads it; for example, a 4x2 image must hold 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        return Error{kEncodeFailed, "Cannot encode the picture: it has no pixels"};
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;

    png_alloc_size_t size = 0;
    // A row stride of 0 lets libpng derive each row as width*3 packed bytes, which is how RgbImage
    // lays out its pixels.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
        Error error{kEncodeFailed, fmt::format("Cannot encode the picture: {}", png.message)};
        // png_image_free releases whatever libpng allocated for the failed write before the error
        // is returned.
        png_image_free(&png);
        return error;
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) ==
        0) {
        Error error{kEncodeFailed, fmt::format("Cannot encode the picture: {}", png.message)};
        png_image_free(&png);
        return error;
    }
    // The string is cut to the byte count that the second call reports.
    bytes.resize(size);
    return bytes;
}

}  // namespace vantrel
