#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/screens/fast/planes.hpp"

namespace vantrel::detail {

// The least score that reaches a threshold: scores are integers, so
// `score >= threshold` holds exactly when `score >= ceil(threshold)`. Clamped
// far past any score a 32767-base primer can give.
std::int64_t LeastScore(double threshold);

// Two primers laid antiparallel form one placement per diagonal c = p + q
// (base p of one facing base q of the other, 0-based). The pair counts of a
// diagonal do not depend on which primer is the shorter; how many bases face
// each other (k) does not either. A placement reaches the threshold when
// 2 * pairs - k >= least score, so each diagonal needs a least number of pairs.
//
// For each length a of the panel that fits the kernel, and each length b with
// a + b <= kKernelLength + 1 (so that all a + b - 1 diagonals fit one word),
// this table holds those least numbers for the 64 diagonals as six bit planes
// (plane i holds bit i of the number); 63 marks a diagonal that cannot reach the
// threshold or does not exist. Other lengths b hold 63 everywhere.
class NeedTable {
  public:
    static constexpr int kPlanes = 6;
    static constexpr int kImpossible = 63;
    static constexpr int kEntryWords = 8;                             // six planes, padded
    static constexpr int kEntries = EncodedPanel::kKernelLength + 2;  // b from 0 to 65

    NeedTable(const EncodedPanel& panel, std::int64_t leastScore);

    // kEntries entries of kEntryWords words for primers of length a (1 to 64).
    [[nodiscard]] const std::uint64_t* row(int a) const {
        return rows_.data() + rowOf_[static_cast<std::size_t>(a)];
    }

  private:
    std::array<std::size_t, EncodedPanel::kKernelLength + 1> rowOf_{};
    std::vector<std::uint64_t> rows_;
};

// The diagonals of the pairs (row primer, partner j) for j in [begin, end)
// that reach the threshold: out[j - begin] gets bit c set when diagonal c has at
// least the pairs it needs. `rowCodes` and `rowLength` (1 to 64) describe the
// row primer; `need` is the NeedTable row of its length. The result is exact
// for partners of length b >= 1 with rowLength + b <= 65 and meaningless for
// the others. `out` must hold end - begin entries rounded up to a multiple of 4.
void FindHitDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                      const std::uint64_t* need, int begin, int end, std::uint64_t* out);

}  // namespace vantrel::detail
