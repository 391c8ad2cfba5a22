#pragma once

#include <string>
#include <string_view>

#include "core/primers/tails.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// What a run was: the settings that decide its hits, as typed and as read,
// and the version that ran it. The JSON export's settings, the saved header
// and a shard's record all hold this one value, so that a new setting is
// added here once and every record of a run carries it.
struct RunRecord {
    std::string thresholdText;  // as typed
    double threshold = 0.0;     // minus infinity for any score
    CutOffs cutOffs;
    DegenerateMode degenerate = DegenerateMode::Off;
    Tails tails;  // the tails given for every primer
    PositionFilters positions;
    // The conditions as the estimates last read them (replacements included):
    // Na+ in mol/L, the strand concentration in micromolar and the temperature
    // of the free energy in degrees Celsius.
    std::string saltText;
    std::string ctText;
    std::string dgTempText;
    // Mg2+ and dNTP in mmol/L as given; both empty when neither was.
    std::string mgText;
    std::string dntpText;
    bool withinPools = false;  // only primers of the same pool were compared
    std::string version;       // of the program that ran it; empty where a record names none

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// The version of this program, as records name it.
std::string_view ProgramVersion();

}  // namespace vantrel
