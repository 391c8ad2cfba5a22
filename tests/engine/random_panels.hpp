#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "core/primers/primer_list.hpp"

namespace vantrel::testing {

// What a generated panel may hold.
struct PanelShape {
    int primers = 24;
    int shortest = 1;
    int longest = 40;     // of the ordinary primers
    int longOnes = 3;     // primers drawn from the awkward lengths (63, 64, 65, 128, 200...)
    bool foreign = true;  // lower case, U, N and bytes that are no base at all
};

// A seeded panel in which many primers are built from others (a stretch read
// backward and complemented, a few bases changed, case and T/U swapped) or
// fold onto themselves, so that both weak and strong placements occur.
PrimerList RandomPanel(std::uint32_t seed, const PanelShape& shape = {});

}  // namespace vantrel::testing
