#include "core/screens/engine.hpp"

#include <algorithm>
#include <array>
#include <bit>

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
//
// With free-energy or melting-temperature cut-offs the kernel filters and the
// estimates decide: it counts the stacked steps of every placement, and only
// the placements with at least the steps the cut-offs' bounds ask for get
// their strings built and their estimates computed. Without a minimum score
// that count is the only filter; with one, both counts must say yes.
class FastDimerScanner final : public DimerRowScanner {
  public:
    FastDimerScanner(const PrimerList& primers, const HitRule& rule)
        : panel_(primers),
          leastScore_(LeastScore(rule.threshold)),
          cutOffs_(rule.cutOffs),
          byScore_(!cutOffs_.active() || leastScore_ > -(std::int64_t{1} << 16)),
          narrow_(panel_, leastScore_, 1),
          wide_(panel_, leastScore_, 2),
          narrowSteps_(StepTable(1)),
          wideSteps_(StepTable(2)) {}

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
        BlockDiagonals scratch;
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
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, cutOffs_,
                                            out);
                }
                continue;
            }
            // One word of diagonals when the block's pairs fit it, else two.
            const std::size_t words = rowLength + lengths.longest <= kFits + 1 ? 1 : 2;
            Find(i, rowLength, words, begin, end, found, scratch);
            const auto mark = [&](int j) {
                if (j > i && stop.stop_requested()) return false;
                const auto first = static_cast<std::size_t>(j - begin) * words;
                AppendMarkedPlacements(panel_, RolesOf(panel_, i, j), &found.diagonals[first],
                                       leastScore_, cutOffs_, out);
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
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, cutOffs_,
                                            out);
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

    // The least stacked steps per number of facing positions; with no
    // cut-offs nothing reads it.
    [[nodiscard]] NeedTable StepTable(int words) const {
        if (!cutOffs_.active()) return NeedTable(panel_, words, [](int) { return -1; });
        return NeedTable(panel_, words, [this](int k) { return cutOffs_.LeastDuplexSteps(k); });
    }

    // The diagonals of the block that may give hits, and the partners with any.
    void Find(int i, int rowLength, std::size_t words, int begin, int end, BlockDiagonals& found,
              BlockDiagonals& scratch) const {
        const std::uint8_t* codes = panel_.codes(i);
        if (byScore_) {
            if (words == 1)
                FindHitDiagonals(codes, rowLength, panel_, narrow_.row(rowLength), begin, end,
                                 found);
            else
                FindHitDiagonalsWide(codes, rowLength, panel_, wide_.row(rowLength), begin, end,
                                     found);
            if (!cutOffs_.active()) return;
        }
        BlockDiagonals& steps = byScore_ ? scratch : found;
        if (words == 1)
            FindStepDiagonals(codes, rowLength, panel_, narrowSteps_.row(rowLength), begin, end,
                              steps);
        else
            FindStepDiagonalsWide(codes, rowLength, panel_, wideSteps_.row(rowLength), begin, end,
                                  steps);
        if (!byScore_) return;
        const auto partners = static_cast<std::size_t>(end - begin);
        for (std::size_t p = 0; p < partners; ++p) {
            std::uint64_t any = 0;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t& d = found.diagonals[p * words + w];
                d &= steps.diagonals[p * words + w];
                any |= d;
            }
            if (any == 0) found.withHits[p / 64] &= ~(std::uint64_t{1} << (p % 64));
        }
    }

    EncodedPanel panel_;
    std::int64_t leastScore_;
    CutOffTest cutOffs_;
    bool byScore_;      // whether the score filters at all
    NeedTable narrow_;  // one word of diagonals
    NeedTable wide_;    // two words
    NeedTable narrowSteps_;
    NeedTable wideSteps_;
};

class FastFoldScanner final : public FoldScanner {
  public:
    FastFoldScanner(const PrimerList& primers, const HitRule& rule)
        : panel_(primers), leastScore_(LeastScore(rule.threshold)), cutOffs_(rule.cutOffs) {}

    void ScanPrimer(int i, std::vector<Hit>& out) const override {
        AppendFolds(panel_, i, leastScore_, cutOffs_, out);
    }

  private:
    EncodedPanel panel_;
    std::int64_t leastScore_;
    CutOffTest cutOffs_;
};

}  // namespace

std::unique_ptr<DimerRowScanner> MakeFastDimerScanner(const PrimerList& primers,
                                                      const HitRule& rule) {
    return std::make_unique<FastDimerScanner>(primers, rule);
}

std::unique_ptr<FoldScanner> MakeFastFoldScanner(const PrimerList& primers, const HitRule& rule) {
    return std::make_unique<FastFoldScanner>(primers, rule);
}

}  // namespace vantrel::detail
