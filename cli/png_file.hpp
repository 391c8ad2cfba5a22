#pragma once

#include <string>

#include "cli/heat_map_image.hpp"
#include "core/common/result.hpp"

namespace vantrel {

// The image as the bytes of a PNG file (8-bit RGB).
Result<std::string> EncodePng(const RgbImage& image);

}  // namespace vantrel
