#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel {

// Reads arbitrary bytes as a primer list and, when they are one, runs both
// screens with both engines over it: the engines must agree hit for hit and the
// report must render. Aborts on any disagreement; returns 0 otherwise.
// A fuzzer's bytes as a screen's input: the first byte picks the minimum
// score, from -8 to 23.5 in halves; the rest is read as a primer list.
// `size` must be at least 1.
struct FuzzList {
    double threshold = 0.0;
    Result<PrimerList> primers;
};
FuzzList ReadFuzzList(const std::uint8_t* data, std::size_t size, const ReadOptions& options);

int CheckScreenInput(const std::uint8_t* data, std::size_t size);

}  // namespace vantrel
