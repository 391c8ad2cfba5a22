#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/pairing.hpp"

namespace vantrel {

// Which implementation finds the alignments. Both give the same hits in the
// same order; the reference is the straightforward scan.
enum class Engine { Reference, Fast };

// Finds the alignments of one outer pass of the primer-dimer screen: primer i
// against primers i..n-1, in report order. Hits carry first/second, offsets,
// counts and strings; the estimates are filled in later by the run.
// Implementations are immutable after construction and safe to share between threads.
class DimerRowScanner {
  public:
    virtual ~DimerRowScanner() = default;
    // Appends the hits of pairs (i, j) for j from i on and returns the first j
    // not compared: n, or less when `stop` was requested between two pairs.
    virtual int ScanRow(int i, std::vector<Hit>& out, std::stop_token stop) const = 0;
};

// Finds the folds of one primer, in report order (first/second = i).
class FoldScanner {
  public:
    virtual ~FoldScanner() = default;
    virtual void ScanPrimer(int i, std::vector<Hit>& out) const = 0;
};

// What makes an alignment a hit: its score reaches the threshold (minus
// infinity: any score does) and its estimates pass the cut-offs.
struct HitRule {
    double threshold = 7.0;
    CutOffTest cutOffs;
    PairingRule pairing = {};
};

std::unique_ptr<DimerRowScanner> MakeDimerScanner(Engine engine, const PrimerList& primers,
                                                  const HitRule& rule);
std::unique_ptr<FoldScanner> MakeFoldScanner(Engine engine, const PrimerList& primers,
                                             const HitRule& rule);
// By score alone.
std::unique_ptr<DimerRowScanner> MakeDimerScanner(Engine engine, const PrimerList& primers,
                                                  double threshold);
std::unique_ptr<FoldScanner> MakeFoldScanner(Engine engine, const PrimerList& primers,
                                             double threshold);

namespace detail {
std::unique_ptr<DimerRowScanner> MakeReferenceDimerScanner(const PrimerList& primers,
                                                           const HitRule& rule);
std::unique_ptr<FoldScanner> MakeReferenceFoldScanner(const PrimerList& primers,
                                                      const HitRule& rule);
std::unique_ptr<DimerRowScanner> MakeFastDimerScanner(const PrimerList& primers,
                                                      const HitRule& rule);
std::unique_ptr<FoldScanner> MakeFastFoldScanner(const PrimerList& primers, const HitRule& rule);
}  // namespace detail

}  // namespace vantrel
