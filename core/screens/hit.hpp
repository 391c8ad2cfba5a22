#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// What an alignment is. The first three are the primer-dimer kinds, numbered
// as the report numbers them; the last two are hairpin folds.
enum class HitKind : std::uint8_t {
    FivePrimeEnd = 1,   // 5'-end overlap of length k
    ThreePrimeEnd = 2,  // 3'-end overlap of length k
    Internal = 3,       // the shorter primer inside the longer one at offset W
    HairpinLoop4 = 4,   // fold with the four-base loop at fold point j
    HairpinLoop5 = 5,   // fold with the five-base loop at fold point j
};

constexpr bool IsHairpin(HitKind kind) {
    return kind == HitKind::HairpinLoop4 || kind == HitKind::HairpinLoop5;
}

// One alignment that reached the threshold: built once by a screen and
// rendered by whoever shows it (report block, table, export, matrix).
struct Hit {
    HitKind kind = HitKind::FivePrimeEnd;
    int first = 0;   // 0-based primer index: the primer that gave S (dimer), or the folded primer
    int second = 0;  // the primer that gave L (dimer); equal to `first` for a hairpin
    int offset = 0;  // k for kinds 1 and 2, W for kind 3, the fold point j for hairpins (1-based)
    int matches = 0;
    int score = 0;
    std::string marker;  // MarkerLine ('|' / 'x'), or HairpinMarkerLine (two blanks, '|' / 'X')
    std::string
        paired;  // DuplexString or StemString: the reference base where it pairs, 'N' where not

    // Filled in when the hit is written, in report order.
    float tm = 0.0f;         // melting temperature, degrees Celsius
    float deltaG = 0.0f;     // free energy, kcal/mol
    std::string dgTempText;  // the temperature text the free-energy line quotes

    friend bool operator==(const Hit&, const Hit&) = default;
};

}  // namespace vantrel
