#include "core/screens/fast/pair_hits.hpp"

#include <algorithm>

#include "core/primers/reverse.hpp"

namespace vantrel::detail {

void AppendPlacement(const EncodedPanel& panel, const PairRoles& pair, HitKind kind, int offset,
                     int k, std::int64_t leastScore, const CutOffTest& cutOffs,
                     std::vector<Hit>& out) {
    const std::string_view S = panel.upper(pair.shorter);
    const std::string_view L = panel.upper(pair.longer);
    const auto at = [](std::string_view x, int i) { return x[static_cast<std::size_t>(i)]; };

    Hit hit;
    hit.kind = kind;
    hit.first = pair.shorter;
    hit.second = pair.longer;
    hit.offset = offset;
    hit.marker.resize(static_cast<std::size_t>(k));
    hit.paired.resize(static_cast<std::size_t>(k));
    for (int w = 0; w < k; ++w) {
        char l = 0;
        char s = 0;
        bool referenceIsL = true;
        switch (kind) {
            case HitKind::FivePrimeEnd:
                l = at(L, w);
                s = at(S, offset - 1 - w);
                break;
            case HitKind::ThreePrimeEnd:
                l = at(L, pair.l - 1 - w);
                s = at(S, pair.s - offset + w);
                referenceIsL = false;
                break;
            default:
                l = at(L, offset - 1 + w);
                s = at(S, pair.s - 1 - w);
                break;
        }
        const auto pos = static_cast<std::size_t>(w);
        if (Pairs(l, s)) {
            ++hit.matches;
            hit.marker[pos] = '|';
            hit.paired[pos] = referenceIsL ? l : s;
        } else {
            hit.marker[pos] = 'x';
            hit.paired[pos] = 'N';
        }
    }
    hit.score = 2 * hit.matches - k;
    if (hit.score >= leastScore && cutOffs.PassesDuplex(hit.paired)) out.push_back(std::move(hit));
}

void AppendMarkedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                            const std::uint64_t* diagonals, std::int64_t leastScore,
                            const CutOffTest& cutOffs, std::vector<Hit>& out) {
    ForEachPlacement(pair.s, pair.l, [&](HitKind kind, int offset, int sum, int k) {
        const auto c = static_cast<unsigned>(sum - 2);
        if ((diagonals[c / 64] >> (c % 64)) & 1)
            AppendPlacement(panel, pair, kind, offset, k, leastScore, cutOffs, out);
    });
}

void AppendCountedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                             std::int64_t leastScore, const CutOffTest& cutOffs,
                             std::vector<Hit>& out) {
    const PlaneView L = panel.forward(pair.longer);
    const PlaneView RS = panel.reverse(pair.shorter);
    ForEachPlacement(pair.s, pair.l, [&](HitKind kind, int offset, int sum, int k) {
        if (k < leastScore) return;  // not even all k positions pairing would do
        // Base p of L (0-based) faces base sum - 2 - p of S, which is base
        // p + s + 1 - sum of S read backward.
        const int from = std::max(0, sum - pair.s - 1);
        const int to = std::min(pair.l, sum - 1);
        const int pairs = CountPairs(L, RS, pair.s + 1 - sum, from, to);
        if (2 * pairs - k >= leastScore)
            AppendPlacement(panel, pair, kind, offset, k, leastScore, cutOffs, out);
    });
}

}  // namespace vantrel::detail
