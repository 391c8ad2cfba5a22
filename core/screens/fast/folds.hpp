#pragma once

#include <cstdint>
#include <vector>

#include "core/screens/cut_offs.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/fast/planes.hpp"
#include "core/screens/hit.hpp"

namespace vantrel::detail {

// Appends the folds of primer i whose score reaches `leastScore` and whose
// stem passes the cut-offs, in report
// order (by fold point, the four-base loop first), first/second set to i.
// The pairs of a fold are counted on the primer's planes; the strings are
// built only for the folds that are kept.
void AppendFolds(const EncodedPanel& panel, int i, std::int64_t leastScore,
                 const CutOffTest& cutOffs, HitOut& out);

}  // namespace vantrel::detail
