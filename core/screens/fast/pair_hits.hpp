#pragma once

#include <cstdint>
#include <vector>

#include "core/screens/cut_offs.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/fast/planes.hpp"
#include "core/screens/hit.hpp"

namespace vantrel::detail {

// One primer pair as the report sees it: S the shorter primer (the row primer
// on a tie), L the other.
struct PairRoles {
    int shorter = 0;  // primer index of S
    int longer = 0;   // primer index of L
    int s = 0;        // |S|
    int l = 0;        // |L|
};

inline PairRoles RolesOf(const EncodedPanel& panel, int row, int partner) {
    const int a = panel.length(row);
    const int b = panel.length(partner);
    if (a > b) return PairRoles{partner, row, b, a};
    return PairRoles{row, partner, a, b};
}

// Calls f(kind, offset, sum, k) for every placement of S against L in report
// order: the end overlaps by increasing k (5' end before 3' end), then S
// inside L by increasing W. `sum` is p + q for the 1-based positions p of L
// and q of S that face each other; k is how many positions face.
template <class F>
void ForEachPlacement(int s, int l, F&& f) {
    for (int k = 1; k <= s; ++k) {
        f(HitKind::FivePrimeEnd, k, k + 1, k);
        f(HitKind::ThreePrimeEnd, k, l + s + 1 - k, k);
    }
    for (int w = 2; w <= l - s; ++w) f(HitKind::Internal, w, w + s, s);
}

// Appends the hit of one placement, strings and counts built from the text,
// when its score reaches `leastScore` and its estimates pass the cut-offs.
void AppendPlacement(const EncodedPanel& panel, const PairRoles& pair, HitKind kind, int offset,
                     int k, std::int64_t leastScore, const CutOffTest& cutOffs, HitOut& out);

// Appends the hits of a pair whose placements reaching the threshold are known:
// bit sum - 2 of the words at `diagonals` for each.
void AppendMarkedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                            const std::uint64_t* diagonals, std::int64_t leastScore,
                            const CutOffTest& cutOffs, HitOut& out);

// Appends the hits of a pair of any lengths, counting the pairs of each
// placement word by word.
void AppendCountedPlacements(const EncodedPanel& panel, const PairRoles& pair,
                             std::int64_t leastScore, const CutOffTest& cutOffs, HitOut& out);

}  // namespace vantrel::detail
