/*
 * Converts hit kinds to and from their fixed words, builds hits-table rows from a hit and a primer
 * list, and recomputes a hit's complete structure. MakeHitRowWithPools and AddTailPairs extend a
 * row that MakeHitRow has built. CompleteStructureOf checks the hit's indices before it reads any
 * sequence.
 */
#include "core/analysis/hit_table.hpp"

#include <algorithm>
#include <array>

#include "core/common/error_codes.hpp"

namespace vantrel {
namespace {

constexpr std::array<std::pair<HitKind, std::string_view>, 5> kKindTexts{{
    {HitKind::FivePrimeEnd, "5'-end"},
    {HitKind::ThreePrimeEnd, "3'-end"},
    {HitKind::Internal, "internal"},
    {HitKind::HairpinLoop4, "hairpin 4-base loop"},
    {HitKind::HairpinLoop5, "hairpin 5-base loop"},
}};

}  // namespace

std::string_view KindText(HitKind kind) {
    // A linear search of the five kinds; a kind outside the table gives "unknown".
    for (const auto& [k, text] : kKindTexts)
        if (k == kind) return text;
    return "unknown";
}

std::optional<HitKind> KindFromText(std::string_view text) {
    // Only an exact, case-sensitive match of a table word gives a kind; any other text gives none.
    for (const auto& [k, t] : kKindTexts)
        if (t == text) return k;
    return std::nullopt;
}

HitRow MakeHitRow(const Hit& hit, const PrimerList& primers) {
    HitRow row;
    row.first = hit.first;
    row.second = hit.second;
    // Both indices must lie inside primers.names.
    row.firstName = primers.names[static_cast<std::size_t>(hit.first)];
    row.secondName = primers.names[static_cast<std::size_t>(hit.second)];
    row.kind = hit.kind;
    row.offset = hit.offset;
    row.matches = hit.matches;
    row.score = hit.score;
    row.tm = hit.tm;
    row.deltaG = hit.deltaG;
    row.paired = hit.paired;
    row.threePrimeEnd = TouchesThreePrimeEnd(hit, primers);
    row.tailOnly = InTailsOnly(hit, primers);
    return row;
}

HitRow MakeHitRowWithPools(const Hit& hit, const PrimerList& primers) {
    HitRow row = MakeHitRow(hit, primers);
    row.withPools = true;
    const auto pool = [&](int primer) {
        const auto u = static_cast<std::size_t>(primer);
        // A primer beyond the list's sites gets an empty pool rather than an error.
        return u < primers.sites.size() ? primers.sites[u].pool : std::string();
    };
    row.firstPool = pool(hit.first);
    row.secondPool = pool(hit.second);
    return row;
}

void AddTailPairs(HitRow& row, const Hit& hit, const PrimerList& primers) {
    row.withTails = true;
    row.tailPairs = PairedInTails(hit, primers);
}

Result<DuplexStructure> CompleteStructureOf(const Hit& hit, const PrimerList& primers,
                                            const DuplexConditions& conditions) {
    const auto count = static_cast<int>(primers.sequences.size());
    // A negative or too-large index ends with kOutOfRange before any sequence is read.
    if (hit.first < 0 || hit.second < 0 || hit.first >= count || hit.second >= count)
        return Error{kOutOfRange, "the hit names a primer outside the list"};
    // In list order, as the rows of every pair are, so that both primers'
    // hits show one drawing.
    const auto first = static_cast<std::size_t>(std::min(hit.first, hit.second));
    const auto second = static_cast<std::size_t>(std::max(hit.first, hit.second));
    // A hairpin folds the lower-indexed primer alone; other kinds pair both primers in mode any.
    if (IsHairpin(hit.kind)) return ComputeHairpin(primers.sequences[first], conditions);
    return ComputeDuplex(primers.sequences[first], primers.sequences[second], DuplexMode::Any,
                         conditions);
}

}  // namespace vantrel
