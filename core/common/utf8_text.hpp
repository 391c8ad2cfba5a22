#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Valid UTF-8 unchanged; anything else read as Latin-1 and re-encoded.
std::string Utf8Text(std::string_view text);

}  // namespace vantrel
