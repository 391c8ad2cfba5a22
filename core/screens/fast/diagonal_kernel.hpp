#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/screens/fast/planes.hpp"

namespace vantrel::detail {

// The least score that reaches a threshold: scores are integers, so
// `score >= threshold` holds exactly when `score >= ceil(threshold)`. Clamped
// far past any score a 32767-base primer can give.
std::int64_t LeastScore(double threshold);

// Two primers laid antiparallel form one placement per diagonal c = p + q
// (base p of one facing base q of the other, 0-based). The pair count of a
// diagonal does not depend on which primer is the shorter, and neither does
// how many bases face each other (k). A placement reaches the threshold when
// 2 * pairs - k >= least score, so each diagonal needs a least number of pairs.
//
// The kernel holds the diagonals of a pair in one word when the two lengths
// add up to at most 65, and in two words when both are at most 64. For each
// width, length a of the panel and length b (0 to 65) this table holds those
// least numbers for every diagonal, bit-sliced: bit c of word `plane * words +
// w` is bit `plane` of the number for diagonal 64 * w + c. All ones marks a
// diagonal that cannot reach the threshold or does not exist, and so does
// every diagonal of a length pair the width does not hold.
class NeedTable {
  public:
    static constexpr int kEntryWords = 16;  // up to seven planes of two words
    static constexpr int kEntries = EncodedPanel::kKernelLength + 2;  // b from 0 to 65

    // words: 1 or 2.
    NeedTable(const EncodedPanel& panel, std::int64_t leastScore, int words);
    // The least count a placement of k facing positions needs, or -1 when it
    // cannot be one: for any count the kernel sums, not only pairs.
    NeedTable(const EncodedPanel& panel, int words, const std::function<int(int k)>& leastCount);

    // kEntries entries of kEntryWords words for primers of length a (1 to 64).
    [[nodiscard]] const std::uint64_t* row(int a) const {
        return rows_.data() + rowOf_[static_cast<std::size_t>(a)];
    }

    // Bit planes the pair counts need: 6 for one word, 7 for two.
    static constexpr std::size_t Planes(std::size_t words) { return words == 1 ? 6 : 7; }

  private:
    std::array<std::size_t, EncodedPanel::kKernelLength + 1> rowOf_{};
    std::vector<std::uint64_t> rows_;
};

// What the kernel finds for a block of partners begin .. end - 1 of a row.
struct BlockDiagonals {
    static constexpr int kPartners = 256;  // at most, per block; a multiple of 64
    // Per partner j, one or two words: bit c of word w, at (j - begin) * words
    // + w, is set when diagonal 64 * w + c has at least the pairs it needs.
    std::array<std::uint64_t, 2 * kPartners> diagonals;
    // Bit j - begin set when partner j has such a diagonal at all.
    std::array<std::uint64_t, kPartners / 64> withHits;
};

// Finds, for the pairs (row primer, partner j) with j from begin to end - 1
// (end - begin <= kPartners), the diagonals that reach the threshold.
// `rowCodes` and `rowLength` (1 to 64) describe the row primer; `need` is the
// one-word NeedTable row of its length. Exact for partners of length b >= 1
// with rowLength + b <= 65; the others must be looked at another way.
void FindHitDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                      const std::uint64_t* need, int begin, int end, BlockDiagonals& out);

// The same with two words of diagonals per partner and the two-word
// NeedTable: exact for partners of 1 to 64 bases.
void FindHitDiagonalsWide(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                          const std::uint64_t* need, int begin, int end, BlockDiagonals& out);

// The same two with stacked steps (neighbouring positions along a diagonal
// that both pair) counted instead of pairs; `need` from a table of least steps.
void FindStepDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                       const std::uint64_t* need, int begin, int end, BlockDiagonals& out);
void FindStepDiagonalsWide(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                           const std::uint64_t* need, int begin, int end, BlockDiagonals& out);

}  // namespace vantrel::detail
