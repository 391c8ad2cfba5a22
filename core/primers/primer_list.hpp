#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

// The loaded primers. Entry i of `names` belongs to entry i of `sequences`
// (0-based here; the window and the report count from 1).
struct PrimerList {
    std::vector<std::string> names;      // empty string where the file gave none
    std::vector<std::string> sequences;  // as written in the file, spaces removed, case kept
    std::string fileName;                // path of the file the list was read from

    [[nodiscard]] int count() const { return static_cast<int>(sequences.size()); }
    [[nodiscard]] bool empty() const { return sequences.empty(); }
    friend bool operator==(const PrimerList&, const PrimerList&) = default;
};

// The format's limits.
inline constexpr int kDefaultPrimerCapacity = 1500;
inline constexpr std::size_t kMaxSequenceLength = 32767;
inline constexpr std::size_t kMaxPrimerFileBytes = std::size_t{64} << 20;

}  // namespace vantrel
