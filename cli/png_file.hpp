#pragma once

#include <string>

#include "core/common/result.hpp"
#include "core/export/heat_map_image.hpp"

namespace vantrel {

// The image as the bytes of a PNG file (8-bit RGB).
Result<std::string> EncodePng(const RgbImage& image);

}  // namespace vantrel
