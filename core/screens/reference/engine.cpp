/*
 * Adapts the reference pair comparison and fold scan to the DimerRowScanner and FoldScanner
 * interfaces, so a caller that drives passes or primers by index gets their hits put in a HitOut.
 * Both scanners hold the primer list by reference, so it must outlive them, and keep their own
 * copy of the hit rule.
 */
#include "core/screens/engine.hpp"

#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"

namespace vantrel::detail {
namespace {

class ReferenceDimerScanner final : public DimerRowScanner {
  public:
    ReferenceDimerScanner(const PrimerList& primers, const HitRule& rule)
        : primers_(primers), rule_(rule) {}

    // Pass i pairs primer i with itself and each later primer. The stop is checked only before the
    // second and later partners, so a begun pass compares at least one pair; the return is the
    // first partner not compared, n once the pass ran through.
    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        const int n = primers_.count();
        const std::string& first = primers_.sequences[static_cast<std::size_t>(i)];
        for (int j = i; j < n; ++j) {
            if (j > i && stop.stop_requested()) return j;
            ComparePairTo(first, primers_.sequences[static_cast<std::size_t>(j)], i, j,
                          rule_.threshold, rule_.cutOffs, rule_.pairing, out);
        }
        return n;
    }

  private:
    const PrimerList& primers_;
    HitRule rule_;
};

class ReferenceFoldScanner final : public FoldScanner {
  public:
    ReferenceFoldScanner(const PrimerList& primers, const HitRule& rule)
        : primers_(primers), rule_(rule) {}

    void ScanPrimerTo(int i, HitOut& out) const override {
        ScanFoldsTo(primers_.sequences[static_cast<std::size_t>(i)], i, rule_.threshold,
                    rule_.cutOffs, rule_.pairing, out);
    }

  private:
    const PrimerList& primers_;
    HitRule rule_;
};

}  // namespace

std::unique_ptr<DimerRowScanner> MakeReferenceDimerScanner(const PrimerList& primers,
                                                           const HitRule& rule) {
    return std::make_unique<ReferenceDimerScanner>(primers, rule);
}

std::unique_ptr<FoldScanner> MakeReferenceFoldScanner(const PrimerList& primers,
                                                      const HitRule& rule) {
    return std::make_unique<ReferenceFoldScanner>(primers, rule);
}

}  // namespace vantrel::detail
