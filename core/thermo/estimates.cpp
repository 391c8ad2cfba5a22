/*
 * Estimates melting temperature and free energy of a duplex or a hairpin stem from counts of
 * nearest-neighbour classes. SumDuplex adds the class terms, end terms and symmetry terms;
 * DuplexTm divides the total enthalpy by the total entropy, and DuplexDeltaG gives enthalpy minus
 * temperature times entropy. SumHairpin uses a separate model built on per-pair melting
 * temperatures. The ConditionSource overloads read the conditions, write them into the caller's
 * ThermoConditions, and then call the numeric overloads.
 */
#include "core/thermo/estimates.hpp"

#include <cmath>

#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel {
namespace {

// Gas constant in cal/(K mol), the units of the enthalpy and entropy sums.
constexpr double kGasConstant = 1.987;
constexpr double kKelvinOffset = 273.15;
constexpr double kMicro = 1e-6;

// The duplex terms that both duplex routines share.
struct DuplexSums {
    double enthalpy = 0.0;  // class sums, end terms and unpaired positions
    double entropy = 0.0;   // class sums only
    // Kept apart from entropy because DuplexDeltaG rounds the class and salt entropy to float
    // before the end terms are added.
    double endEntropy = 0.0;
    double symmetryEntropy = 0.0;
    // Ct is divided by 4 for two distinct strands and by 1 for a self-complementary one.
    int strandDivisor = 4;
};

// The initiation terms of the same unified set (SantaLucia 1998, Table 2):
// terminal A·T +2.3 kcal/mol and +4.1 eu, terminal G·C +0.1 kcal/mol and
// -2.8 eu; its symmetry correction is the -1.4 eu below.
void AddEndTerm(char c, DuplexSums& sums) {
    // Only upper-case letters count, so a lower-case or N end adds no term.
    if (c == 'A' || c == 'T') {
        sums.enthalpy += 2300;
        sums.endEntropy += 4.1;
    } else if (c == 'G' || c == 'C') {
        sums.enthalpy += 100;
        sums.endEntropy += -2.8;
    }
}

DuplexSums SumDuplex(std::string_view s) {
    DuplexSums sums;
    const NeighbourCounts counts = CountNeighbourClasses(s);
    // Each class count weights that class's tabulated enthalpy and entropy.
    for (std::size_t c = 0; c < counts.size(); ++c) {
        sums.enthalpy += counts[c] * NearestNeighbourTable[c].deltaH;
        sums.entropy += counts[c] * NearestNeighbourTable[c].deltaS;
    }
    // Unpaired positions: every "N" but one in the last position.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 'N') sums.enthalpy += 438;
    // An empty string gets no end terms, so every sum stays zero.
    if (!s.empty()) {
        AddEndTerm(s.front(), sums);
        AddEndTerm(s.back(), sums);
    }
    if (IsSelfComplementary(s)) {
        sums.strandDivisor = 1;
        sums.symmetryEntropy = -1.4;
    }
    return sums;
}

// The unified set's salt correction of the entropy, 0.368 per phosphate
// times ln[Na+] (SantaLucia 1998), counted here per character.
double SaltEntropy(std::size_t length, double naMolar) {
    // For example, 20 characters at 0.05 M give 0.368 × 20 × ln 0.05 ≈ −22.05 eu. Any molarity
    // below 1 M lowers the entropy.
    return 0.368 * static_cast<double>(length) * std::log(naMolar);
}

// The hairpin model's enthalpy and pair entropy.
struct HairpinSums {
    double enthalpy = 0.0;
    double pairEntropy = 0.0;
};

HairpinSums SumHairpin(std::string_view s, double naMolar, float kelvin) {
    const NeighbourCounts counts = CountNeighbourClasses(s);
    int nAT = 0;
    int nGC = 0;
    // Both cases are counted. Any other character counts as neither A·T nor G·C.
    for (char c : s) {
        switch (c) {
            case 'A':
            case 'a':
            case 'T':
            case 't':
                ++nAT;
                break;
            case 'C':
            case 'c':
            case 'G':
            case 'g':
                ++nGC;
                break;
            default:
                break;
        }
    }
    const double lnNa = std::log(naMolar);
    // Salt-dependent melting temperatures of A·T and G·C pairs, kelvin, after
    // Frank-Kamenetskii (1971), Biopolymers 10, 2623-2624.
    const double tmAT = 355.55 + 7.95 * lnNa;
    // At 0.05 M, ln Na ≈ −3.00, so tmAT ≈ 331.7 K and tmGC ≈ 376.9 K.
    const double tmGC = 391.55 + 4.89 * lnNa;
    double stack = 0.0;
    for (std::size_t c = 0; c < counts.size(); ++c) stack += counts[c] * HairpinNeighbourTable[c];
    // The loop term is linear in temperature: at 310.15 K it is about 5617 cal/mol.
    const double loop = 13882.448 - 26.65 * static_cast<double>(kelvin);
    HairpinSums sums;
    sums.pairEntropy = -24.85 * (nAT + nGC);
    // Each pair contributes its pair entropy times its own melting temperature, so a lone pair's
    // ratio of enthalpy to entropy equals that temperature. Stacks, loop and the fixed −2100 are
    // added on top.
    sums.enthalpy = -24.85 * (tmGC * nGC + tmAT * nAT) + stack + loop - 2100;
    return sums;
}

}  // namespace

float DuplexTm(std::string_view duplex, double naMolar, double ctMicromolar) {
    const DuplexSums sums = SumDuplex(duplex);
    const double s1 = sums.entropy + SaltEntropy(duplex.size(), naMolar);
    const double concentration =
        kGasConstant * std::log(ctMicromolar * kMicro / sums.strandDivisor);
    const double entropy = s1 + sums.symmetryEntropy + sums.endEntropy + concentration;
    return static_cast<float>(sums.enthalpy / entropy - kKelvinOffset);
}

float DuplexDeltaG(std::string_view duplex, double naMolar, float kelvin) {
    const DuplexSums sums = SumDuplex(duplex);
    // The float rounding here shifts the last digits of the result if removed. There is no
    // concentration term, and the division by 1000 gives kcal/mol.
    const float s1 = static_cast<float>(sums.entropy + SaltEntropy(duplex.size(), naMolar));
    const double entropy = static_cast<double>(s1) + sums.symmetryEntropy + sums.endEntropy;
    const float difference =
        static_cast<float>(sums.enthalpy - static_cast<double>(kelvin) * entropy);
    return static_cast<float>(static_cast<double>(difference) / 1000.0);
}

float HairpinTm(std::string_view stem, double naMolar, double ctMicromolar, float kelvin) {
    const HairpinSums sums = SumHairpin(stem, naMolar, kelvin);
    // Unlike the duplex, no strand divisor is applied.
    const double concentration = kGasConstant * std::log(ctMicromolar * kMicro);
    return static_cast<float>(sums.enthalpy / (sums.pairEntropy + concentration) - kKelvinOffset);
}

float HairpinDeltaG(std::string_view stem, double naMolar, float kelvin) {
    const HairpinSums sums = SumHairpin(stem, naMolar, kelvin);
    const float difference =
        static_cast<float>(sums.enthalpy - static_cast<double>(kelvin) * sums.pairEntropy);
    return static_cast<float>(static_cast<double>(difference) / 1000.0);
}

// The sodium value passed on comes from ReadSodium, not the salt value stored in conditions.
// ValidateConditions runs before any read.
float DuplexTm(std::string_view duplex, ConditionSource& source, ThermoConditions& conditions) {
    ValidateConditions(source);
    conditions.naMolarity = ReadCondition(source, Condition::Salt);
    conditions.strandConcentration = ReadCondition(source, Condition::Ct);
    return DuplexTm(duplex, ReadSodium(source), conditions.strandConcentration);
}

float DuplexDeltaG(std::string_view duplex, ConditionSource& source, ThermoConditions& conditions) {
    const double naMolar = ReadSodium(source);
    conditions.strandConcentration = ReadCondition(source, Condition::Ct);
    // The temperature is stored in kelvin after KelvinOf converts it.
    conditions.dgTemperature = KelvinOf(ReadCondition(source, Condition::DGTemp));
    return DuplexDeltaG(duplex, naMolar, conditions.dgTemperature);
}

// The same read-store-delegate order is used, with the temperature passed on for the loop term.
float HairpinTm(std::string_view stem, ConditionSource& source, ThermoConditions& conditions) {
    conditions.naMolarity = ReadCondition(source, Condition::Salt);
    conditions.strandConcentration = ReadCondition(source, Condition::Ct);
    conditions.dgTemperature = KelvinOf(ReadCondition(source, Condition::DGTemp));
    return HairpinTm(stem, ReadSodium(source), conditions.strandConcentration,
                     conditions.dgTemperature);
}

float HairpinDeltaG(std::string_view stem, ConditionSource& source, ThermoConditions& conditions) {
    conditions.naMolarity = ReadCondition(source, Condition::Salt);
    conditions.strandConcentration = ReadCondition(source, Condition::Ct);
    conditions.dgTemperature = KelvinOf(ReadCondition(source, Condition::DGTemp));
    return HairpinDeltaG(stem, ReadSodium(source), conditions.dgTemperature);
}

}  // namespace vantrel
