#include "core/screens/fast/pair_hits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "core/primers/reverse.hpp"

namespace vantrel::detail {

void AppendPlacement(const EncodedPanel& panel, const PairRoles& pair, HitKind kind, int offset,
                     int k, std::int64_t leastScore, const CutOffTest& cutOffs, HitOut& out) {
    const std::string_view S = panel.upper(pair.shorter);
    const std::string_view L = panel.upper(pair.longer);
    const auto at = [](std::string_view x, int i) { return x[static_cast<std::size_t>(i)]; };

    // The paired-base string first, on the stack for the usual lengths: with
    // cut-offs most placements looked at end at their estimates.
    constexpr int kOnStack = 256;
    std::array<char, kOnStack> stack;
    std::string heap;
    char* paired = stack.data();
    if (k > kOnStack) {
        heap.resize(static_cast<std::size_t>(k));
        paired = heap.data();
    }
    int matches = 0;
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
        const bool pairs = Pairs(l, s);
        matches += pairs ? 1 : 0;
        paired[w] = pairs ? (referenceIsL ? l : s) : 'N';
    }
    const int score = 2 * matches - k;
    const std::string_view text(paired, static_cast<std::size_t>(k));
    if (score < leastScore || (cutOffs.active() && !cutOffs.PassesDuplex(text))) return;

    // A position pairs exactly where its base is not N: N pairs with nothing.
    Hit hit;
    hit.kind = kind;
    hit.first = pair.shorter;
    hit.second = pair.longer;
    hit.offset = offset;
    hit.matches = matches;
    hit.score = score;
    hit.paired.assign(text);
    hit.marker.resize(static_cast<std::size_t>(k));
    for (std::size_t w = 0; w < text.size(); ++w) hit.marker[w] = text[w] == 'N' ? 'x' : '|';
    out.push_back(std::move(hit));
}

namespace {

// The outline of a placement of at most 64 facing positions, from the planes.
CutOffTest::Outline OutlineOf(const PlaneView& L, const PlaneView& RS, const PairRoles& pair,
                              HitKind kind, int sum, int k) {
    const int from = std::max(0, sum - pair.s - 1);
    const std::uint64_t pairs = PairMask(L, RS, pair.s + 1 - sum, from, k);
    const std::uint64_t strong = StrongMask(L, from);
    const std::uint64_t steps = pairs & (pairs >> 1);
    CutOffTest::Outline o;
    o.k = k;
    o.strongSteps = std::popcount(steps & strong & (strong >> 1));
    o.weakSteps = std::popcount(steps & ~strong & ~(strong >> 1));
    o.mixedSteps = std::popcount(steps) - o.strongSteps - o.weakSteps;
    // Bit 0 is the lowest base of L: the string's last position for the
    // 3'-end overlap, whose string runs along S.
    const auto at = [&](int bit) {
        if (((pairs >> bit) & 1) == 0) return 0;
        return ((strong >> bit) & 1) != 0 ? 2 : 1;
    };
    o.firstEnd = at(0);
    o.lastEnd = at(k - 1);
    const int last = kind == HitKind::ThreePrimeEnd ? 0 : k - 1;
    o.unpaired = k - std::popcount(pairs) - (((pairs >> last) & 1) == 0 ? 1 : 0);
    return o;
}

}  // namespace

void AppendMarkedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                            const std::uint64_t* diagonals, std::int64_t leastScore,
                            const CutOffTest& cutOffs, HitOut& out) {
    const PlaneView L = panel.forward(pair.longer);
    const PlaneView RS = panel.reverse(pair.shorter);
    ForEachPlacement(pair.s, pair.l, [&](HitKind kind, int offset, int sum, int k) {
        const auto c = static_cast<unsigned>(sum - 2);
        if (((diagonals[c / 64] >> (c % 64)) & 1) == 0) return;
        // A close bound from the placement's pairs before its string is built.
        if (cutOffs.active() && k <= 64 &&
            !cutOffs.MayPassDuplex(OutlineOf(L, RS, pair, kind, sum, k)))
            return;
        AppendPlacement(panel, pair, kind, offset, k, leastScore, cutOffs, out);
    });
}

void AppendCountedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                             std::int64_t leastScore, const CutOffTest& cutOffs, HitOut& out) {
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
