#pragma once

#include <cstdint>

namespace vantrel {

// A run's outer passes [begin, end): primers begin..end-1 against their
// partners from themselves on (dimer), or folded (hairpin).
struct PassRange {
    int begin = 0;
    int end = 0;

    [[nodiscard]] int size() const { return end - begin; }
    friend bool operator==(const PassRange&, const PassRange&) = default;
};

// Pairs of the primer-dimer screen's passes 0..i-1 of a panel of n primers:
// pass i compares n - i pairs.
constexpr std::int64_t DimerPairsBefore(std::int64_t n, std::int64_t i) {
    return i * n - i * (i - 1) / 2;
}

// Pairs of the primer-dimer screen's passes in `range`.
constexpr std::int64_t DimerPairsIn(int primerCount, PassRange range) {
    return DimerPairsBefore(primerCount, range.end) - DimerPairsBefore(primerCount, range.begin);
}

// Shard `index` of `count` (1-based, as "I/N" is typed).
struct ShardSpec {
    int index = 1;
    int count = 1;
    friend bool operator==(const ShardSpec&, const ShardSpec&) = default;
};

}  // namespace vantrel
