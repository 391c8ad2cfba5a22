#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/pairing.hpp"

namespace vantrel {

// Which implementation finds the alignments. Both give the same hits in the
// same order; the reference is the straightforward scan.
enum class Engine { Reference, Fast };

// Where a scan puts its hits, in report order. Given a hand-off it passes
// them on whenever they hold about `pieceBytes`, so that a pass rich in hits
// (one very long primer at a low minimum score) never holds all of them; what
// is left when the scan ends is the pass's last piece, for the caller.
class HitOut {
  public:
    // Takes a piece of hits; the vector is emptied afterwards.
    using HandOff = std::function<void(std::vector<Hit>&)>;
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    explicit HitOut(std::vector<Hit>& hits, HandOff handOff = {},
                    std::size_t pieceBytes = kPieceBytes)
        : hits_(hits), handOff_(std::move(handOff)), pieceBytes_(pieceBytes) {}

    void push_back(Hit&& hit) {
        bytes_ += sizeof(Hit) + hit.marker.capacity() + hit.paired.capacity();
        hits_.push_back(std::move(hit));
        if (handOff_ && bytes_ >= pieceBytes_) HandOn();
    }

    // Hands on what is held now (nothing without a hand-off).
    void HandOn() {
        if (!handOff_) return;
        if (!hits_.empty()) handOff_(hits_);
        hits_.clear();
        bytes_ = 0;
    }

    [[nodiscard]] std::vector<Hit>& hits() { return hits_; }

  private:
    std::vector<Hit>& hits_;
    HandOff handOff_;
    std::size_t pieceBytes_;
    std::size_t bytes_ = 0;
};

// Finds the alignments of one outer pass of the primer-dimer screen: primer i
// against primers i..n-1, in report order. Hits carry first/second, offsets,
// counts and strings; the estimates are filled in later by the run.
// Implementations are immutable after construction and safe to share between threads.
class DimerRowScanner {
  public:
    virtual ~DimerRowScanner() = default;
    // Puts the hits of pairs (i, j) for j from i on in `out` and returns the
    // first j not compared: n, or less when `stop` was requested between two pairs.
    virtual int ScanRowTo(int i, HitOut& out, std::stop_token stop) const = 0;
    // The same, appending every hit of the row to `out`.
    int ScanRow(int i, std::vector<Hit>& out, std::stop_token stop) const {
        HitOut all(out);
        return ScanRowTo(i, all, std::move(stop));
    }
};

// Finds the folds of one primer, in report order (first/second = i).
class FoldScanner {
  public:
    virtual ~FoldScanner() = default;
    virtual void ScanPrimerTo(int i, HitOut& out) const = 0;
    // The same, appending every fold to `out`.
    void ScanPrimer(int i, std::vector<Hit>& out) const {
        HitOut all(out);
        ScanPrimerTo(i, all);
    }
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
