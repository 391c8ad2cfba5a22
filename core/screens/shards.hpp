#pragma once

#include <cstdint>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"

namespace vantrel {

// A run's outer passes [begin, end): primers begin..end-1 against their
// partners from themselves on (dimer), or folded (hairpin).
struct PassRange {
    int begin = 0;
    int end = 0;

    [[nodiscard]] int size() const { return end - begin; }
    friend bool operator==(const PassRange&, const PassRange&) = default;
};

// Shard `index` of `count` (1-based, as "I/N" is typed).
struct ShardSpec {
    int index = 1;
    int count = 1;
    friend bool operator==(const ShardSpec&, const ShardSpec&) = default;
};

// "I/N" with 1 <= I <= N, both whole numbers.
Result<ShardSpec> ParseShardSpec(std::string_view text);

// Pairs of the primer-dimer screen's passes in `range` of a panel of n
// primers: pass i compares n - i pairs.
std::int64_t DimerPairsIn(int primerCount, PassRange range);

// The passes of one shard. The dimer triangle is cut where the pairs before
// a cut first reach their share, so that the shards hold nearly equal pairs
// (a shard can hold no pass when there are more shards than passes); the
// hairpin screen's passes are one primer each and are split evenly. Shards
// 1..N cover 0..n-1 in order, each pass exactly once.
PassRange DimerShardPasses(int primerCount, ShardSpec shard);
PassRange HairpinShardPasses(int primerCount, ShardSpec shard);

}  // namespace vantrel
