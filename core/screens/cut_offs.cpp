#include "core/screens/cut_offs.hpp"

#include <algorithm>
#include <cmath>

#include "core/thermo/estimates.hpp"
#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel {
namespace {

constexpr double kGasConstant = 1.987;
constexpr double kKelvinOffset = 273.15;

// A lower bound on H - theta * S of any duplex string of k positions with
// `steps` pairs of neighbouring paired positions, H and S as the duplex
// estimates sum them (S with the strand-concentration term when `withStrands`).
// Each term is bounded on its own: every step at most as stable as the most
// stable class, unpaired positions at no cost, each end and the symmetry and
// strand terms at their most favourable, the salt term exact.
double LeastEnergy(int k, int steps, double theta, const EstimateConditions& c, bool withStrands) {
    double leastStep = 0.0;
    for (const NeighbourParameters& p : NearestNeighbourTable)
        leastStep = std::min(leastStep, p.deltaH - theta * p.deltaS);
    double sum = steps * leastStep;
    sum += 2 * std::min({0.0, 2300 - theta * 4.1, 100 - theta * -2.8});
    sum += -theta * 0.368 * k * std::log(c.naMolar);
    sum += std::min(0.0, -theta * -1.4);
    if (withStrands) {
        const double strands = c.ctMicromolar * 1e-6;
        sum += std::min(-theta * kGasConstant * std::log(strands),
                        -theta * kGasConstant * std::log(strands / 4));
    }
    return sum;
}

// The least `steps` in 0 .. k - 1 whose bound is at most `ceiling`, or -1.
int LeastSteps(int k, double theta, const EstimateConditions& c, bool withStrands, double ceiling) {
    for (int steps = 0; steps < std::max(k, 1); ++steps) {
        const double least = LeastEnergy(k, steps, theta, c, withStrands);
        if (std::isnan(least)) return 0;  // conditions the bounds do not cover
        if (least <= ceiling) return steps;
    }
    return -1;
}

}  // namespace

CutOffTest::CutOffTest(const CutOffs& cutOffs, const EstimateConditions& conditions)
    : conditions_(conditions) {
    if (cutOffs.maxDeltaG) maxDeltaG_ = static_cast<float>(*cutOffs.maxDeltaG);
    if (cutOffs.minTm) minTm_ = static_cast<float>(*cutOffs.minTm);
}

bool CutOffTest::PassesDuplex(std::string_view paired) const {
    if (maxDeltaG_ &&
        !(DuplexDeltaG(paired, conditions_.naMolar, conditions_.kelvin) <= *maxDeltaG_))
        return false;
    if (minTm_ && !(DuplexTm(paired, conditions_.naMolar, conditions_.ctMicromolar) >= *minTm_))
        return false;
    return true;
}

bool CutOffTest::PassesHairpin(std::string_view stem) const {
    if (maxDeltaG_ &&
        !(HairpinDeltaG(stem, conditions_.naMolar, conditions_.kelvin) <= *maxDeltaG_))
        return false;
    if (minTm_ && !(HairpinTm(stem, conditions_.naMolar, conditions_.ctMicromolar,
                              conditions_.kelvin) >= *minTm_))
        return false;
    return true;
}

int CutOffTest::LeastDuplexSteps(int k) const {
    int least = 0;
    if (maxDeltaG_) {
        // The estimate rounds twice to 32 bits; a calorie or so covers both.
        const double cut = 1000.0 * static_cast<double>(*maxDeltaG_);
        const double ceiling = cut + 2.0 + 1e-5 * std::abs(cut);
        const int steps =
            LeastSteps(k, static_cast<double>(conditions_.kelvin), conditions_, false, ceiling);
        if (steps < 0) return -1;
        least = std::max(least, steps);
    }
    if (minTm_) {
        // Tm = H / S - 273.15 reaches the cut-off exactly when H - theta * S <= 0,
        // as long as S is negative for every string of k positions; otherwise
        // the bound says nothing.
        const double strands = conditions_.ctMicromolar * 1e-6;
        const double mostEntropy =
            0.368 * k * std::log(conditions_.naMolar) + 8.2 + kGasConstant * std::log(strands);
        if (!(mostEntropy < 0.0)) return least;
        const double tm = static_cast<double>(*minTm_);
        const double theta = tm + kKelvinOffset - 0.01 - 1e-5 * std::abs(tm);
        const int steps = LeastSteps(k, theta, conditions_, true, 1.0);
        if (steps < 0) return -1;
        least = std::max(least, steps);
    }
    return least;
}

}  // namespace vantrel
