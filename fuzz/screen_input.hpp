#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// Reads arbitrary bytes as a primer list and, when they are one, runs both
// screens with both engines over it: the engines must agree hit for hit and the
// report must render. Aborts on any disagreement; returns 0 otherwise.
int CheckScreenInput(const std::uint8_t* data, std::size_t size);

}  // namespace vantrel
