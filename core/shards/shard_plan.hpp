#pragma once

#include <cstdint>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/screens/passes.hpp"

// How a run is cut into shards: which passes each of them runs.
namespace vantrel {

// "I/N" with 1 <= I <= N, both whole numbers.
Result<ShardSpec> ParseShardSpec(std::string_view text);

// The passes of one shard. The dimer triangle is cut where the pairs before
// a cut first reach their share, so that the shards hold nearly equal pairs
// (a shard can hold no pass when there are more shards than passes); the
// hairpin screen's passes are one primer each and are split evenly. Shards
// 1..N cover 0..n-1 in order, each pass exactly once.
PassRange DimerShardPasses(int primerCount, ShardSpec shard);
PassRange HairpinShardPasses(int primerCount, ShardSpec shard);

}  // namespace vantrel
