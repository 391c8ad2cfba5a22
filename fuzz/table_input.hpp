#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// Reads arbitrary bytes as a primer table (the first byte picks BED, TSV or
// CSV): a list it accepts must hold one name, sequence and site per primer,
// each sequence letters only and within the length limit; a refusal's message
// must be short and hold no control character. Aborts otherwise; returns 0.
int CheckTableInput(const std::uint8_t* data, std::size_t size);

}  // namespace vantrel
