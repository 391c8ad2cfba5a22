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

  private:
    std::optional<float> maxDeltaG_;
    std::optional<float> minTm_;
    EstimateConditions conditions_;
};

}  // namespace vantrel
