#include <algorithm>
#include <array>

#include "core/screens/engine.hpp"
#include "core/screens/fast/diagonal_kernel.hpp"
#include "core/screens/fast/folds.hpp"
#include "core/screens/fast/pair_hits.hpp"
#include "core/screens/fast/planes.hpp"

namespace vantrel::detail {
namespace {

// The bit-parallel primer-dimer screen. Pairs of primers of at most 64 bases
// (the usual primers) go through the diagonal kernel, which finds the
// placements that reach the threshold for several partners at once; only
// those get their strings built. Longer pairs count the pairs of each
// placement a word at a time.
class FastDimerScanner final : public DimerRowScanner {
  public:
    FastDimerScanner(const PrimerList& primers, double threshold)
        : panel_(primers),
          leastScore_(LeastScore(threshold)),
          narrow_(panel_, leastScore_, 1),
          wide_(panel_, leastScore_, 2) {}

    // A stop request is looked at before each block of partners and before
    // each pair that gives hits: a pair without hits leaves no trace in the
    // report, so ending the row before the next pair with hits ends it where
    // a check after every pair would have, as far as anyone can see.
    int ScanRow(int i, std::vector<Hit>& out, std::stop_token stop) const override {
        constexpr int kFits = EncodedPanel::kKernelLength;
        const int n = panel_.count();
        const int rowLength = panel_.length(i);
        const std::uint8_t* lengths = panel_.clippedLengths();
        std::array<std::uint64_t, 2 * kBlock> diagonals;
        for (int begin = i; begin < n; begin += kBlock) {
            if (begin > i && stop.stop_requested()) return begin;
            const int end = std::min(n, begin + kBlock);
            const auto [shortest, longest] = std::minmax_element(lengths + begin, lengths + end);
            if (rowLength < 1 || rowLength > kFits || *longest < 1) {
                for (int j = begin; j < end; ++j) {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, out);
                }
                continue;
            }
            // One word of diagonals when the block's pairs fit it, else two.
            const std::size_t words = rowLength + *longest <= kFits + 1 ? 1 : 2;
            if (words == 1)
                FindHitDiagonals(panel_.codes(i), rowLength, panel_, narrow_.row(rowLength), begin,
                                 end, diagonals.data());
            else
                FindHitDiagonalsWide(panel_.codes(i), rowLength, panel_, wide_.row(rowLength),
                                     begin, end, diagonals.data());
            const bool allFit = *shortest >= 1 && *longest <= kFits;
            for (int j = begin; j < end; ++j) {
                const std::uint64_t* marked =
                    diagonals.data() + static_cast<std::size_t>(j - begin) * words;
                const std::uint8_t length = lengths[static_cast<std::size_t>(j)];
                if (allFit || (length >= 1 && length <= kFits)) {
                    if ((marked[0] | marked[words - 1]) == 0) continue;
                    if (j > i && stop.stop_requested()) return j;
                    AppendMarkedPlacements(panel_, RolesOf(panel_, i, j), marked, leastScore_, out);
                } else {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, out);
                }
            }
        }
        return n;
    }

  private:
    static constexpr int kBlock = 256;  // partners per kernel call; a multiple of 8

    EncodedPanel panel_;
    std::int64_t leastScore_;
    NeedTable narrow_;  // one word of diagonals
    NeedTable wide_;    // two words
};

class FastFoldScanner final : public FoldScanner {
  public:
    FastFoldScanner(const PrimerList& primers, double threshold)
        : panel_(primers), leastScore_(LeastScore(threshold)) {}

    void ScanPrimer(int i, std::vector<Hit>& out) const override {
        AppendFolds(panel_, i, leastScore_, out);
    }

  private:
    EncodedPanel panel_;
    std::int64_t leastScore_;
};

}  // namespace

std::unique_ptr<DimerRowScanner> MakeFastDimerScanner(const PrimerList& primers, double threshold) {
    return std::make_unique<FastDimerScanner>(primers, threshold);
}

std::unique_ptr<FoldScanner> MakeFastFoldScanner(const PrimerList& primers, double threshold) {
    return std::make_unique<FastFoldScanner>(primers, threshold);
}

}  // namespace vantrel::detail
