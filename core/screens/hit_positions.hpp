#pragma once

#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/hit.hpp"

// Where a hit pairs: which bases face each other, how near a 3' end they
// lie and whether they lie in the tails; the rules a run keeps hits by.
namespace vantrel {

// The two bases that one position of a hit's marker sets against each other,
// numbered from 1 at the 5' end of their primers. For a primer-dimer hit
// `first` is a base of the primer that gave S and `second` one of the primer
// that gave L; for a hairpin, `first` lies on the 5' arm and `second` on the
// 3' arm of the same primer.
struct FacingBases {
    int first = 0;
    int second = 0;
    friend bool operator==(const FacingBases&, const FacingBases&) = default;
};

// One entry per marker character, in marker order (a hairpin's two loop
// positions included). `firstLength` and `secondLength` are the lengths of
// the two primers' sequences (equal for a hairpin).
std::vector<FacingBases> FacingPositions(const Hit& hit, int firstLength, int secondLength);

// Whether a paired position of the hit holds the 3'-terminal base of either
// primer: the polymerase can extend such a dimer or fold, which is what ruins
// a multiplex reaction.
bool TouchesThreePrimeEnd(const Hit& hit, const PrimerList& primers);

// How near the hit pairs to a 3' end: the least, over its paired positions
// and both primers, of the position's distance from its primer's 3' end,
// counting the 3'-terminal base as 1 (so TouchesThreePrimeEnd is a distance
// of 1). 0 for a hit without a paired position.
int ThreePrimeDistance(const Hit& hit, const PrimerList& primers);

// Whether every paired position of the hit lies in the added 5' tails of
// both primers (`primers.tailLengths`): an adapter dimer, which forms in the
// tube but says nothing of the primers' own design. False without tails and
// for a hit without a paired position.
bool InTailsOnly(const Hit& hit, const PrimerList& primers);

// The paired positions of the hit that lie in the added 5' tails
// (`primers.tailLengths`): for each side of the pairing, as FacingBases
// numbers it (1-based from the tailed sequence's 5' end), ascending. Empty
// without tails.
struct TailPairs {
    std::vector<int> first;
    std::vector<int> second;
    friend bool operator==(const TailPairs&, const TailPairs&) = default;
};
TailPairs PairedInTails(const Hit& hit, const PrimerList& primers);

// Whether a run with `filters` keeps the hit: the one rule that the screens
// apply to every output and the window's "Hide tail-only hits" follows.
bool PassesPositionFilters(const PositionFilters& filters, const Hit& hit,
                           const PrimerList& primers);

}  // namespace vantrel
