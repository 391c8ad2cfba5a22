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

// The estimates round twice to 32 bits; a calorie or so covers both.
double DeltaGCeiling(float cut) {
    const double c = 1000.0 * static_cast<double>(cut);
    return c + 2.0 + 1e-5 * std::abs(c);
}

// Tm = H / S - 273.15 reaches the cut-off exactly when H - theta * S <= 0, as
// long as S is negative; theta a little below the cut-off for the rounding.
double TmTheta(float cut) {
    const double tm = static_cast<double>(cut);
    return tm + kKelvinOffset - 0.01 - 1e-5 * std::abs(tm);
}

// The greatest entropy a duplex string of k positions can have, strand term included.
double MostEntropy(int k, const EstimateConditions& c) {
    return 0.368 * k * std::log(c.naMolar) + 8.2 + kGasConstant * std::log(c.ctMicromolar * 1e-6);
}

}  // namespace

CutOffTest::CutOffTest(const CutOffs& cutOffs, const EstimateConditions& conditions)
    : conditions_(conditions) {
    if (cutOffs.maxDeltaG) {
        maxDeltaG_ = static_cast<float>(*cutOffs.maxDeltaG);
        deltaGBound_ = BoundAt(static_cast<double>(conditions.kelvin), conditions, false,
                               DeltaGCeiling(*maxDeltaG_));
    }
    if (cutOffs.minTm) {
        minTm_ = static_cast<float>(*cutOffs.minTm);
        tmBound_ = BoundAt(TmTheta(*minTm_), conditions, true, 1.0);
    }
}

CutOffTest::Bound CutOffTest::BoundAt(double theta, const EstimateConditions& c, bool withStrands,
                                      double ceiling) {
    Bound b;
    const auto step = [&](int cls) {
        const NeighbourParameters& p = NearestNeighbourTable[static_cast<std::size_t>(cls - 1)];
        return p.deltaH - theta * p.deltaS;
    };
    // A step holding a U belongs to no class and adds nothing: hence the 0.
    b.strong = std::min({0.0, step(2), step(5), step(6)});
    b.weak = std::min({0.0, step(1), step(3), step(4)});
    b.mixed = std::min({0.0, step(7), step(8), step(9), step(10)});
    b.atEnd = std::min(0.0, 2300 - theta * 4.1);
    b.gcEnd = 100 - theta * -2.8;
    b.perPosition = -theta * 0.368 * std::log(c.naMolar);
    b.fixed = std::min(0.0, -theta * -1.4);
    if (withStrands) {
        const double strands = c.ctMicromolar * 1e-6;
        b.fixed += std::min(-theta * kGasConstant * std::log(strands),
                            -theta * kGasConstant * std::log(strands / 4));
    }
    b.ceiling = ceiling;
    return b;
}

double CutOffTest::Least(const Bound& b, const Outline& o) {
    const auto end = [&](int e) { return e == 0 ? 0.0 : e == 1 ? b.atEnd : b.gcEnd; };
    return o.strongSteps * b.strong + o.weakSteps * b.weak + o.mixedSteps * b.mixed +
           438.0 * o.unpaired + end(o.firstEnd) + end(o.lastEnd) + o.k * b.perPosition + b.fixed;
}

bool CutOffTest::MayPassDuplex(const Outline& o) const {
    if (maxDeltaG_) {
        const double least = Least(deltaGBound_, o);
        if (least > deltaGBound_.ceiling) return false;  // NaN passes
    }
    if (minTm_ && MostEntropy(o.k, conditions_) < 0.0) {
        const double least = Least(tmBound_, o);
        if (least > tmBound_.ceiling) return false;
    }
    return true;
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
        const int steps = LeastSteps(k, static_cast<double>(conditions_.kelvin), conditions_, false,
                                     DeltaGCeiling(*maxDeltaG_));
        if (steps < 0) return -1;
        least = std::max(least, steps);
    }
    if (minTm_) {
        if (!(MostEntropy(k, conditions_) < 0.0)) return least;
        const int steps = LeastSteps(k, TmTheta(*minTm_), conditions_, true, 1.0);
        if (steps < 0) return -1;
        least = std::max(least, steps);
    }
    return least;
}

}  // namespace vantrel
