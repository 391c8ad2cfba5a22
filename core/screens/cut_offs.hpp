#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

// Free-energy and melting-temperature conditions on a hit, besides its score.
struct CutOffs {
    std::optional<double> maxDeltaG;  // kcal/mol: a hit's free energy at most this
    std::optional<double> minTm;      // degrees Celsius: a hit's melting temperature at least this

    [[nodiscard]] bool any() const { return maxDeltaG.has_value() || minTm.has_value(); }
    friend bool operator==(const CutOffs&, const CutOffs&) = default;
};

// Conditions on where a hit pairs, besides its score and estimates. Every
// output of a run (report, TSV, JSON, matrix) holds only the hits that pass
// them; PassesPositionFilters (core/screens/hit_positions) decides.
struct PositionFilters {
    // Drops the hits whose every paired position lies in the added 5' tails
    // (InTailsOnly): adapter dimers, which say nothing of the primers' design.
    bool hideTailOnly = false;
    // Keeps only the hits with a paired position at most this many bases
    // from a primer's 3' end, the 3'-terminal base being 1 (ThreePrimeDistance):
    // 1 keeps what RunOptions::threePrimeOnly keeps. 0: no such condition.
    int threePrimeWithin = 0;

    [[nodiscard]] bool any() const { return hideTailOnly || threePrimeWithin > 0; }
    friend bool operator==(const PositionFilters&, const PositionFilters&) = default;
};

// The conditions the estimates of a run use, read once when it starts.
struct EstimateConditions {
    double naMolar = 0.085;     // mol/L
    double ctMicromolar = 1.0;  // micromolar
    float kelvin = 310.15f;     // as KelvinOf gives it
};

// Decides whether an alignment's estimates pass the cut-offs. The estimates are
// the ones its block prints (the same routines, string and conditions), and
// they are compared as the 32-bit values they are, with the cut-offs rounded
// to the same precision: a hit printed at the cut-off passes.
class CutOffTest {
  public:
    CutOffTest() = default;  // passes everything
    CutOffTest(const CutOffs& cutOffs, const EstimateConditions& conditions);

    [[nodiscard]] bool active() const { return maxDeltaG_.has_value() || minTm_.has_value(); }
    [[nodiscard]] bool PassesDuplex(std::string_view paired) const;
    [[nodiscard]] bool PassesHairpin(std::string_view stem) const;

    // The least number of steps (two neighbouring positions that both pair) a
    // primer-dimer alignment of k facing positions needs before its estimates
    // can pass, from bounds on every term of the nearest-neighbour sums: an
    // alignment with fewer cannot pass. -1 when none of k positions can; 0
    // when the bounds cannot tell.
    [[nodiscard]] int LeastDuplexSteps(int k) const;

    // What the estimates of a primer-dimer alignment depend on, short of its
    // bases: enough for a close lower bound on its stability.
    struct Outline {
        int k = 0;                      // facing positions
        int strongSteps = 0;            // two neighbouring G/C pairs
        int weakSteps = 0;              // two neighbouring A/T (or A/U) pairs
        int mixedSteps = 0;             // one of each
        int unpaired = 0;               // unpaired positions but the string's last
        int firstEnd = 0, lastEnd = 0;  // 0 unpaired, 1 A/T or A/U pair, 2 G/C pair
    };
    // False when no alignment of that outline can pass.
    [[nodiscard]] bool MayPassDuplex(const Outline& outline) const;

  private:
    // Lower bounds on H - theta * S per term, at one theta.
    struct Bound {
        double strong = 0, weak = 0, mixed = 0;  // per step
        double atEnd = 0, gcEnd = 0;             // per end
        double perPosition = 0;                  // the salt term, per position
        double fixed = 0;                        // symmetry and strand terms
        double ceiling = 0;                      // the bound must not exceed this
    };
    static Bound BoundAt(double theta, const EstimateConditions& c, bool withStrands,
                         double ceiling);
    [[nodiscard]] static double Least(const Bound& b, const Outline& o);

    std::optional<float> maxDeltaG_;
    std::optional<float> minTm_;
    EstimateConditions conditions_;
    Bound deltaGBound_;
    Bound tmBound_;
};

}  // namespace vantrel
