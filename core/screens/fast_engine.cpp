#include <array>

#include "core/screens/engine.hpp"
#include "core/screens/fast/diagonal_kernel.hpp"
#include "core/screens/fast/folds.hpp"
#include "core/screens/fast/pair_hits.hpp"
#include "core/screens/fast/planes.hpp"

namespace vantrel::detail {
namespace {

// The bit-parallel primer-dimer screen. Pairs of primers that together fit
// one 64-bit word of diagonals (|a| + |b| <= 65, the usual primers) go
// through the diagonal kernel, which finds the placements that reach the
// threshold for four partners at once; only those get their strings built.
// Longer pairs count the pairs of each placement a word at a time.
class FastDimerScanner final : public DimerRowScanner {
  public:
    FastDimerScanner(const PrimerList& primers, double threshold)
        : panel_(primers), leastScore_(LeastScore(threshold)), need_(panel_, leastScore_) {}

    int ScanRow(int i, std::vector<Hit>& out, std::stop_token stop) const override {
        const int n = panel_.count();
        const int rowLength = panel_.length(i);
        const bool rowFits = rowLength >= 1 && rowLength <= EncodedPanel::kKernelLength;
        std::array<std::uint64_t, kBlock> diagonals{};
        for (int begin = i; begin < n; begin += kBlock) {
            const int end = std::min(n, begin + kBlock);
            if (rowFits)
                FindHitDiagonals(panel_.codes(i), rowLength, panel_, need_.row(rowLength), begin,
                                 end, diagonals.data());
            for (int j = begin; j < end; ++j) {
                if (j > i && stop.stop_requested()) return j;
                const int partnerLength = panel_.length(j);
                const PairRoles pair = RolesOf(panel_, i, j);
                if (rowFits && partnerLength >= 1 &&
                    rowLength + partnerLength <= EncodedPanel::kKernelLength + 1) {
                    if (const std::uint64_t marked = diagonals[static_cast<std::size_t>(j - begin)])
                        AppendMarkedPlacements(panel_, pair, marked, leastScore_, out);
                } else {
                    AppendCountedPlacements(panel_, pair, leastScore_, out);
                }
            }
        }
        return n;
    }

  private:
    static constexpr int kBlock = 256;  // partners per kernel call; a multiple of 4

    EncodedPanel panel_;
    std::int64_t leastScore_;
    NeedTable need_;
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
