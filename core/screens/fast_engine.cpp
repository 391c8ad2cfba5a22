#include <algorithm>
#include <array>
#include <bit>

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
        const bool rowFits = rowLength >= 1 && rowLength <= kFits;
        BlockDiagonals found;
        for (int begin = i; begin < n; begin += BlockDiagonals::kPartners) {
            if (begin > i && stop.stop_requested()) return begin;
            const int end = std::min(n, begin + BlockDiagonals::kPartners);
            const LengthRange lengths =
                rowLength + panel_.longestClipped() <= kFits + 1
                    ? LengthRange{panel_.shortestClipped(), panel_.longestClipped()}
                    : RangeOf(begin, end);
            if (!rowFits || lengths.longest < 1) {
                for (int j = begin; j < end; ++j) {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, out);
                }
                continue;
            }
            // One word of diagonals when the block's pairs fit it, else two.
            const std::size_t words = rowLength + lengths.longest <= kFits + 1 ? 1 : 2;
            if (words == 1)
                FindHitDiagonals(panel_.codes(i), rowLength, panel_, narrow_.row(rowLength), begin,
                                 end, found);
            else
                FindHitDiagonalsWide(panel_.codes(i), rowLength, panel_, wide_.row(rowLength),
                                     begin, end, found);
            const auto mark = [&](int j) {
                if (j > i && stop.stop_requested()) return false;
                const auto first = static_cast<std::size_t>(j - begin) * words;
                AppendMarkedPlacements(panel_, RolesOf(panel_, i, j), &found.diagonals[first],
                                       leastScore_, out);
                return true;
            };
            if (lengths.shortest >= 1 && lengths.longest <= kFits) {
                // Every partner went through the kernel: visit those with hits.
                for (std::size_t w = 0; w < found.withHits.size(); ++w) {
                    for (std::uint64_t bits = found.withHits[w]; bits != 0; bits &= bits - 1) {
                        const int j = begin + static_cast<int>(64 * w) + std::countr_zero(bits);
                        if (!mark(j)) return j;
                    }
                }
                continue;
            }
            const std::uint8_t* clipped = panel_.clippedLengths();
            for (int j = begin; j < end; ++j) {
                const std::uint8_t length = clipped[static_cast<std::size_t>(j)];
                if (length >= 1 && length <= kFits) {
                    const auto bit = static_cast<std::size_t>(j - begin);
                    if (((found.withHits[bit / 64] >> (bit % 64)) & 1) != 0 && !mark(j)) return j;
                } else {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, out);
                }
            }
        }
        return n;
    }

  private:
    struct LengthRange {
        int shortest = 0;
        int longest = 0;
    };

    // The clipped lengths of partners begin .. end - 1.
    [[nodiscard]] LengthRange RangeOf(int begin, int end) const {
        const std::uint8_t* clipped = panel_.clippedLengths();
        std::uint8_t shortest = 255;
        std::uint8_t longest = 0;
        for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j) {
            shortest = std::min(shortest, clipped[j]);
            longest = std::max(longest, clipped[j]);
        }
        return LengthRange{shortest, longest};
    }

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
