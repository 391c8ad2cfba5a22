#include "core/screens/engine.hpp"

#include "core/screens/fold_scan.hpp"
#include "core/screens/pair_compare.hpp"

namespace vantrel {
namespace detail {
namespace {

class ReferenceDimerScanner final : public DimerRowScanner {
  public:
    ReferenceDimerScanner(const PrimerList& primers, double threshold)
        : primers_(primers), threshold_(threshold) {}

    int ScanRow(int i, std::vector<Hit>& out, std::stop_token stop) const override {
        const int n = primers_.count();
        const std::string& first = primers_.sequences[static_cast<std::size_t>(i)];
        for (int j = i; j < n; ++j) {
            if (j > i && stop.stop_requested()) return j;
            PairComparison pc =
                ComparePair(first, primers_.sequences[static_cast<std::size_t>(j)], threshold_);
            for (Hit& hit : pc.hits) {
                hit.first = pc.firstGaveS ? i : j;
                hit.second = pc.firstGaveS ? j : i;
                out.push_back(std::move(hit));
            }
        }
        return n;
    }

  private:
    const PrimerList& primers_;
    double threshold_;
};

class ReferenceFoldScanner final : public FoldScanner {
  public:
    ReferenceFoldScanner(const PrimerList& primers, double threshold)
        : primers_(primers), threshold_(threshold) {}

    void ScanPrimer(int i, std::vector<Hit>& out) const override {
        for (Hit& hit : ScanFolds(primers_.sequences[static_cast<std::size_t>(i)], threshold_)) {
            hit.first = hit.second = i;
            out.push_back(std::move(hit));
        }
    }

  private:
    const PrimerList& primers_;
    double threshold_;
};

}  // namespace

std::unique_ptr<DimerRowScanner> MakeReferenceDimerScanner(const PrimerList& primers,
                                                           double threshold) {
    return std::make_unique<ReferenceDimerScanner>(primers, threshold);
}

std::unique_ptr<FoldScanner> MakeReferenceFoldScanner(const PrimerList& primers, double threshold) {
    return std::make_unique<ReferenceFoldScanner>(primers, threshold);
}

}  // namespace detail

std::unique_ptr<DimerRowScanner> MakeDimerScanner(Engine engine, const PrimerList& primers,
                                                  double threshold) {
    return engine == Engine::Fast ? detail::MakeFastDimerScanner(primers, threshold)
                                  : detail::MakeReferenceDimerScanner(primers, threshold);
}

std::unique_ptr<FoldScanner> MakeFoldScanner(Engine engine, const PrimerList& primers,
                                             double threshold) {
    return engine == Engine::Fast ? detail::MakeFastFoldScanner(primers, threshold)
                                  : detail::MakeReferenceFoldScanner(primers, threshold);
}

}  // namespace vantrel
