#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// How the screens read the IUPAC codes of degenerate primers.
enum class DegenerateMode : std::uint8_t {
    // N and every letter other than A, C, G, T, U pair with nothing.
    Off,
    // R Y S W K M B D H V N stand for their bases and a position pairs when
    // some base of one code pairs with some base of the other: the score is
    // the worst over the sequences a degenerate primer stands for, and the
    // estimates take the most stable bases the codes allow.
    WorstCase,
};

// The name the command line and the settings use ("worst-case"), and back.
// Off has no name of its own besides "off".
std::string_view DegenerateModeName(DegenerateMode mode);
std::optional<DegenerateMode> ParseDegenerateMode(std::string_view text);

// A set of bases, one bit each.
using BaseSet = std::uint8_t;
inline constexpr BaseSet kBaseA = 1, kBaseC = 2, kBaseG = 4, kBaseT = 8, kBaseU = 16;

// The bases an upper-case letter stands for: A, C, G, T and U themselves, the
// IUPAC codes their bases (N is A, C, G or T); 0 for anything else.
constexpr BaseSet BasesOf(char c) {
    switch (c) {
        case 'A':
            return kBaseA;
        case 'C':
            return kBaseC;
        case 'G':
            return kBaseG;
        case 'T':
            return kBaseT;
        case 'U':
            return kBaseU;
        case 'R':
            return kBaseA | kBaseG;
        case 'Y':
            return kBaseC | kBaseT;
        case 'S':
            return kBaseC | kBaseG;
        case 'W':
            return kBaseA | kBaseT;
        case 'K':
            return kBaseG | kBaseT;
        case 'M':
            return kBaseA | kBaseC;
        case 'B':
            return kBaseC | kBaseG | kBaseT;
        case 'D':
            return kBaseA | kBaseG | kBaseT;
        case 'H':
            return kBaseA | kBaseC | kBaseT;
        case 'V':
            return kBaseA | kBaseC | kBaseG;
        case 'N':
            return kBaseA | kBaseC | kBaseG | kBaseT;
        default:
            return 0;
    }
}

// The bases of `reference` that pair, by the pairing rule, with some base of
// `other` (both sets).
constexpr BaseSet PairingBases(BaseSet reference, BaseSet other) {
    BaseSet out = 0;
    if ((other & (kBaseT | kBaseU)) != 0) out |= reference & kBaseA;
    if ((other & kBaseA) != 0) out |= reference & (kBaseT | kBaseU);
    if ((other & kBaseC) != 0) out |= reference & kBaseG;
    if ((other & kBaseG) != 0) out |= reference & kBaseC;
    return out;
}

// The same for two upper-case letters read as codes.
constexpr BaseSet PairingBases(char reference, char other) {
    return PairingBases(BasesOf(reference), BasesOf(other));
}

// Whether a letter is one of the degenerate codes, in either case.
constexpr bool IsDegenerateCode(char c) {
    const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const BaseSet bases = BasesOf(u);
    return bases != 0 && (bases & (bases - 1)) != 0;
}

// Whether a sequence holds any degenerate code.
bool HasDegenerateCode(std::string_view sequence);

// The paired-base string of a primer-dimer alignment whose position w may
// carry any base of choices[w] (0: the position does not pair, "N"): the
// choice with the lowest free energy at these conditions, as DuplexDeltaG
// computes it. Where every position has one base or none, that string.
std::string MostStableDuplex(std::span<const BaseSet> choices, double naMolar, float kelvin);

// The same for a hairpin stem, by HairpinDeltaG.
std::string MostStableStem(std::span<const BaseSet> choices, double naMolar, float kelvin);

}  // namespace vantrel
