#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/screens/cut_offs.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/pairing.hpp"

namespace vantrel {

// The working values of one primer pair and its hits, as the report needs them.
struct PairComparison {
    std::string S, L;  // shorter and longer sequence, upper case (S is the first primer's on a tie)
    std::string RS, RL;      // ReverseSequence of each
    bool firstGaveS = true;  // whether S came from the first sequence handed in
    std::vector<Hit> hits;  // kinds 1, 2, 3 in report order; first/second are 0 (caller fills them)
};

// Lays the two strands antiparallel at every overlap and keeps every alignment
// whose score reaches the threshold and whose estimates pass the cut-offs: phase 1 by increasing k
// (5'-end before 3'-end at the same k), then phase 2 by increasing W. The straightforward reference
// for every faster engine. With degenerate codes read as their bases, the
// paired-base string holds the most stable bases the codes allow.
PairComparison ComparePair(std::string_view first, std::string_view second, double threshold,
                           const CutOffTest& cutOffs = {}, const PairingRule& pairing = {});

// The same hits put in `out` as they are found, named by the primers' indices:
// `firstIndex` for the first sequence, `secondIndex` for the second.
void ComparePairTo(std::string_view first, std::string_view second, int firstIndex, int secondIndex,
                   double threshold, const CutOffTest& cutOffs, const PairingRule& pairing,
                   HitOut& out);

}  // namespace vantrel
