#pragma once

#include "core/screens/cut_offs.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// How a screen reads the letters of its primers when it pairs them.
struct PairingRule {
    DegenerateMode degenerate = DegenerateMode::Off;
    // The conditions at which the most stable bases of degenerate codes are
    // chosen: the run's, as its estimates use them.
    EstimateConditions conditions;

    [[nodiscard]] bool worstCase() const { return degenerate == DegenerateMode::WorstCase; }
};

}  // namespace vantrel
