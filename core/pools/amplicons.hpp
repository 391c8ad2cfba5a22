#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// The primers that must share a tube: one amplicon's forward and reverse
// primers and their alternates.
struct Amplicon {
    std::string name;          // the shared stem or amplicon value; a lone primer's own name
    std::vector<int> primers;  // 0-based list positions, in list order
    // Where its primers have coordinates; empty where unknown and in a table
    // without a reference column (one reference), which hasSpan tells apart.
    std::string reference;
    std::int64_t start = -1;  // from the smallest start to the largest end of its primers
    std::int64_t end = -1;
    std::string pool;  // the input's pool: of its first primer with one; empty where unset
    // Another pool named by one of its primers; empty when they agree. Only a
    // starting point may ignore it: a kept pool cannot be two pools.
    std::string otherPool;

    [[nodiscard]] bool hasSpan() const { return start >= 0 && end >= 0; }
    friend bool operator==(const Amplicon&, const Amplicon&) = default;
};

struct AmpliconSet {
    std::vector<Amplicon> amplicons;  // in the order of their first primers
    std::vector<int> ampliconOf;      // per primer: its amplicon's position in `amplicons`
    // Set when two amplicons seem to share a name (kAmpliconNameShared), so
    // that their primers were put together: no split of them means anything.
    std::optional<Error> sharedName;
};

// "<scheme>_<n>" of a primer-scheme name "<scheme>_<n>_LEFT[_<alt>]" or
// "<scheme>_<n>_RIGHT[_<alt>]"; nothing for any other name.
std::optional<std::string> SchemeAmpliconName(std::string_view primerName);

// Groups the primers into amplicons. A table's amplicon column decides where
// it holds a value; otherwise primer-scheme names with the same stem, then
// names that differ only in a final 'F' or 'R', share an amplicon. Any other
// primer is an amplicon of its own. An amplicon with two primers of one name,
// or with two primers of one direction that do not overlap (an alternate
// overlaps the primer it stands in for) is two amplicons under one name:
// `sharedName` says which.
AmpliconSet GroupAmplicons(const PrimerList& primers);

// Spans on the same reference that share a base (BED ends are exclusive).
bool Overlap(const Amplicon& a, const Amplicon& b);

// Every overlapping pair (first < second), sorted.
std::vector<std::pair<int, int>> OverlappingAmplicons(std::span<const Amplicon> amplicons);

// Amplicons that a tiling scheme's numbering puts side by side: those whose
// primers are named "<scheme>_<n>_LEFT"/"_RIGHT" and "<scheme>_<n+1>_..." of
// one scheme. Every overlapping pair (first < second), sorted.
std::vector<std::pair<int, int>> TilingNeighbours(const PrimerList& primers,
                                                  const AmpliconSet& set);

// The amplicons that may not share a pool, and what the user should hear
// about how far they are known.
struct AmpliconOverlaps {
    std::vector<std::pair<int, int>> pairs;  // first < second, sorted, each once
    std::int64_t fromCoordinates = 0;        // pairs whose spans overlap
    std::int64_t fromTiling = 0;             // pairs of neighbours by number
    // Empty when the overlaps are known; otherwise a sentence saying which
    // amplicons have no coordinates, so that their overlaps are unknown.
    std::string unknown;
};

// The overlaps of the amplicons' spans, and with `tiling` those of
// neighbours by number.
AmpliconOverlaps FindAmpliconOverlaps(const PrimerList& primers, const AmpliconSet& set,
                                      bool tiling);

// The distinct pool values of the primers, in natural order ("2" before
// "10"); empty values left out.
std::vector<std::string> PoolLabels(const PrimerList& primers);

// Per primer, which tube it shares: primers with the same pool value share
// one (those without a value share one too). All zero for a list file.
std::vector<int> PoolGroups(const PrimerList& primers);

// Text order with runs of digits compared as numbers.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace vantrel
