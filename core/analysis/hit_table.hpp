#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/hit_positions.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {

// The kind as tables and exports name it: "5'-end", "3'-end", "internal",
// "hairpin 4-base loop", "hairpin 5-base loop". Files written by one version
// are read by pipelines written against it, so these words never change.
std::string_view KindText(HitKind kind);
std::optional<HitKind> KindFromText(std::string_view text);

// One row of the hits table: a hit with its primers' names and the flag.
struct HitRow {
    int first = 0;   // 0-based index of the primer that gave S, or of the folded primer
    int second = 0;  // 0-based index of the primer that gave L; equal to `first` for a hairpin
    std::string firstName;
    std::string secondName;
    HitKind kind = HitKind::FivePrimeEnd;
    int offset = 0;  // k, W or the fold point j, 1-based, as Hit::offset
    int matches = 0;
    int score = 0;
    float tm = 0.0f;      // degrees Celsius
    float deltaG = 0.0f;  // kcal/mol
    std::string paired;   // DuplexString or StemString
    bool threePrimeEnd = false;
    bool tailOnly = false;  // InTailsOnly
    // A same-pool screen's rows also name each primer's pool.
    bool withPools = false;
    std::string firstPool = {};
    std::string secondPool = {};
    // A screen with tails also says which paired positions lie in them.
    bool withTails = false;
    TailPairs tailPairs = {};

    friend bool operator==(const HitRow&, const HitRow&) = default;
};

HitRow MakeHitRow(const Hit& hit, const PrimerList& primers);
// The row with its primers' pools (empty where the list has none).
HitRow MakeHitRowWithPools(const Hit& hit, const PrimerList& primers);
// Fills the row's tail pairs: `withTails` and PairedInTails.
void AddTailPairs(HitRow& row, const Hit& hit, const PrimerList& primers);

// The complete estimate beside a hit's own: the most stable dimer of its two
// primers (any structure, gaps allowed), or for a fold the primer's most
// stable fold, of the sequences as screened (tails included). The primer
// first in the list is the first strand.
Result<DuplexStructure> CompleteStructureOf(const Hit& hit, const PrimerList& primers,
                                            const DuplexConditions& conditions);

}  // namespace vantrel
