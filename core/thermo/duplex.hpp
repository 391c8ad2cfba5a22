#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace vantrel {

// The conditions of the complete nearest-neighbour estimate. The defaults are
// the report's own (0.085 M Na+, 1 uM, 37 C) with no Mg2+ and no dNTP.
struct DuplexConditions {
    double naMolar = 0.085;       // monovalent cations, mol/L
    double mgMillimolar = 0.0;    // Mg2+, mmol/L, as PCR recipes give it
    double dntpMillimolar = 0.0;  // dNTP, mmol/L; they bind Mg2+ one to one
    double ctMicromolar = 1.0;    // total strand concentration, umol/L
    double tempCelsius = 37.0;    // the temperature of the free energy, C
    friend bool operator==(const DuplexConditions&, const DuplexConditions&) = default;
};

// Which structures of two strands count.
enum class DuplexMode {
    Any,  // the most stable dimer
    End,  // the most stable dimer in which a strand's 3'-terminal base is
          // paired (an extensible one): the lower of the two strands' values
};

// One base pair: 0-based positions in the first and the second strand (in the
// same strand, 5' position first, for a hairpin).
struct BasePair {
    int first = 0;
    int second = 0;
    friend bool operator==(const BasePair&, const BasePair&) = default;
};

// The most stable structure found, or none (dg and tm empty, no pairs).
struct DuplexStructure {
    std::optional<double> dg;     // kcal/mol at the conditions' temperature
    std::optional<double> tm;     // melting temperature, C
    double enthalpy = 0.0;        // kcal/mol
    double entropy = 0.0;         // cal/(K mol), salt correction included
    std::vector<BasePair> pairs;  // in 5'-to-3' order of the first strand
    std::string drawing;          // lines ending in '\n', empty without a structure
};

// Length limits: a dimer needs one strand of at most kMaxDuplexShorter bases
// (the other up to kMaxDuplexLonger), a hairpin at most kMaxHairpinLength.
inline constexpr int kMaxDuplexShorter = 60;
inline constexpr int kMaxDuplexLonger = 10000;
inline constexpr int kMaxHairpinLength = 1000;

// The monovalent concentration equivalent to the Mg2+ not bound by dNTP
// (von Ahsen N, Wittwer CT, Schutz E (2001) Clin Chem 47:1956-1961):
// Na + 120 sqrt(max(0, Mg - dNTP)), in mmol/L, returned in mol/L.
double EquivalentSodiumMolar(const DuplexConditions& conditions);

// Checks that Na+ and the strand concentration are positive, Mg2+ and dNTP
// not negative and the temperature above absolute zero (all finite).
Status CheckDuplexConditions(const DuplexConditions& conditions);

// The most stable structure the two strands (each 5' to 3') form together:
// Watson-Crick stacks, single mismatches, bulges and internal loops of up to
// 30 unpaired bases, terminal mismatches or dangling ends at its ends, chosen
// by its free energy at 37 C; its free energy is then given at the
// conditions' temperature with the salt correction of the equivalent sodium.
// Letters other than A, C, G, T (either case) pair with nothing and end a
// helix as a strand's end does.
Result<DuplexStructure> ComputeDuplex(std::string_view first, std::string_view second,
                                      DuplexMode mode, const DuplexConditions& conditions);

// The most stable fold of one strand: stems closed by hairpin loops of at
// least 3 bases, with bulges and internal loops, the tri- and tetraloop
// bonuses; only folds stable at the conditions' temperature count.
Result<DuplexStructure> ComputeHairpin(std::string_view sequence,
                                       const DuplexConditions& conditions);

// The free energy as rows write it: rounded to two decimals (kcal/mol), the
// nearest such number to the value; -0.00 is 0.
inline constexpr int kDgDecimals = 2;
double DgAsWritten(double dg);

// How a free-energy cut-off compares a structure's value.
enum class CutOffRule {
    Exact,      // the value itself is at most the cut-off
    AsWritten,  // the value as written (DgAsWritten) is at most the cut-off, so
                // a row written -9.00 stays under a cut-off of -9
};

// Whether a structure stays under the cut-off: none keeps everything; a
// structure without a free energy never stays under one.
bool WithinCutOff(const DuplexStructure& s, std::optional<double> maxDg, CutOffRule rule);

// A panel prepared for its pairs: each sequence read once for the lower
// bound, so that each pair costs only its bound unless that can reach the
// cut-off. The sequences are not copied: they must outlive the panel. Pair()
// may be called from several threads at once.
class DuplexPanel {
  public:
    // Checks the conditions, the cut-off (a number, when given) and every
    // sequence's length, naming the first one too long (1-based).
    static Result<DuplexPanel> Prepare(std::span<const std::string> sequences, DuplexMode mode,
                                       const DuplexConditions& conditions,
                                       std::optional<double> maxDg,
                                       CutOffRule rule = CutOffRule::Exact);

    // What one pair came to: whether the programme ran on it (false where
    // its bound ruled it out) and its structure where it stays under the
    // cut-off (always, without one).
    struct Outcome {
        bool computed = false;
        std::optional<DuplexStructure> structure;
    };
    Result<Outcome> Pair(std::size_t first, std::size_t second) const;

    std::size_t size() const { return sequences_.size(); }

    DuplexPanel(DuplexPanel&&) noexcept;
    DuplexPanel& operator=(DuplexPanel&&) noexcept;
    ~DuplexPanel();

  private:
    struct Bounds;
    DuplexPanel() = default;
    std::span<const std::string> sequences_;
    DuplexMode mode_ = DuplexMode::Any;
    DuplexConditions conditions_;
    std::optional<double> maxDg_;
    CutOffRule rule_ = CutOffRule::Exact;
    std::unique_ptr<Bounds> bounds_;  // none without a cut-off
};

// The sink of ComputeDuplexes: the indices of a pair's two sequences and its
// structure.
using DuplexSink =
    std::function<void(std::size_t first, std::size_t second, const DuplexStructure&)>;

// What an all-pairs run did: the pairs it considered and those the programme
// ran on (the others were ruled out by their lower bound).
struct DuplexesCount {
    std::size_t pairs = 0;
    std::size_t computed = 0;
};

// ComputeDuplex of every pair i <= j of the sequences (self pairs included),
// in order of i and then j, each sequence prepared once. Without a cut-off
// every pair reaches the sink; with one, exactly the pairs under it by the
// rule, with the same values: the programme runs only on pairs whose lower
// bound (see DuplexLowerBound) reaches the cut-off. Every sequence must be
// short enough for a dimer with itself.
Result<DuplexesCount> ComputeDuplexes(std::span<const std::string> sequences, DuplexMode mode,
                                      const DuplexConditions& conditions,
                                      std::optional<double> maxDg, const DuplexSink& sink,
                                      CutOffRule rule = CutOffRule::Exact);

namespace detail {
// ComputeDuplex with every loop of every pair evaluated in full, as the
// model defines the choice; ComputeDuplex bounds most loops away. For tests.
Result<DuplexStructure> ComputeDuplexEveryLoop(std::string_view first, std::string_view second,
                                               DuplexMode mode, const DuplexConditions& conditions);

// A lower bound, in kcal/mol at the conditions, of ComputeDuplex's free
// energy in the mode; -infinity where the strands are too long for the
// bound's lanes (together more than 65 bases). For tests.
double DuplexLowerBound(std::string_view first, std::string_view second, DuplexMode mode,
                        const DuplexConditions& conditions);

// The block pass's lower bound, in kcal/mol at the conditions, of the
// sequence `first` as the first strand with each of the sequences, as a
// panel prepared with the cut-off computes it; empty where the panel goes
// without the pass. For tests.
std::vector<double> DuplexBlockLowerBounds(std::span<const std::string> sequences,
                                           std::size_t first, const DuplexConditions& conditions,
                                           double maxDg);
}  // namespace detail

}  // namespace vantrel
