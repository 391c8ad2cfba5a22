#pragma once

#include <string_view>
#include <vector>

#include "core/screens/cut_offs.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/pairing.hpp"

namespace vantrel {

// Folds one sequence at every fold point j = 4 .. length-5, with the four-base
// and then the five-base loop, and keeps every fold whose score reaches the
// threshold and whose stem passes the cut-offs, in report order. first/second of the hits are 0
// (caller fills them).
std::vector<Hit> ScanFolds(std::string_view sequence, double threshold,
                           const CutOffTest& cutOffs = {}, const PairingRule& pairing = {});

// The same folds put in `out` as they are found, named by the primer's index.
void ScanFoldsTo(std::string_view sequence, int index, double threshold, const CutOffTest& cutOffs,
                 const PairingRule& pairing, HitOut& out);

}  // namespace vantrel
