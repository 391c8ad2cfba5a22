#include "core/shards/shard_plan.hpp"

#include <fmt/format.h>

#include <charconv>
#include <optional>

namespace vantrel {
namespace {

__extension__ using Wide = __int128;

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// The first pass of shard k (0-based; k == count gives n): the least i whose
// earlier passes hold at least k/count of the pairs.
int DimerCut(int primerCount, int k, int count) {
    const std::int64_t n = primerCount;
    const std::int64_t total = DimerPairsBefore(n, n);
    // DimerPairsBefore(i) * count >= k * total, searched over 0..n; the products
    // pass 2^63 for ten million primers in a million shards.
    std::int64_t lo = 0;
    std::int64_t hi = n;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (Wide{DimerPairsBefore(n, mid)} * count >= Wide{k} * total) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return static_cast<int>(lo);
}

int EvenCut(int primerCount, int k, int count) {
    return static_cast<int>(static_cast<std::int64_t>(primerCount) * k / count);
}

}  // namespace

Result<ShardSpec> ParseShardSpec(std::string_view text) {
    const auto slash = text.find('/');
    const auto bad = [&](std::string_view why) {
        return Error{kBadShardSpec, fmt::format("--shard \"{}\": {}", text, why)};
    };
    if (slash == std::string_view::npos) return bad("expected I/N, e.g. 2/8");
    const auto index = WholeNumber(text.substr(0, slash));
    const auto count = WholeNumber(text.substr(slash + 1));
    if (!index || !count) return bad("expected I/N with whole numbers, e.g. 2/8");
    if (*count < 1) return bad("N must be at least 1");
    if (*index < 1 || *index > *count) return bad(fmt::format("I must lie in 1..{}", *count));
    return ShardSpec{*index, *count};
}

PassRange DimerShardPasses(int primerCount, ShardSpec shard) {
    return {DimerCut(primerCount, shard.index - 1, shard.count),
            DimerCut(primerCount, shard.index, shard.count)};
}

PassRange HairpinShardPasses(int primerCount, ShardSpec shard) {
    return {EvenCut(primerCount, shard.index - 1, shard.count),
            EvenCut(primerCount, shard.index, shard.count)};
}

}  // namespace vantrel
