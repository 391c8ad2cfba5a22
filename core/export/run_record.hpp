#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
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

// The one JSON form of a run, added to `out` after the keys it holds: the
// threshold as {text, value} (value null for any score); the cut-offs, the
// degenerate mode, the tails and the position filters only when used; the
// conditions as {text, value}; within_pools and version always. Texts that
// are not valid UTF-8 are read as Latin-1.
void PutRunRecord(nlohmann::ordered_json& out, const RunRecord& run);

// The run that PutRunRecord wrote into `in` (other keys are left alone); an
// error names the key that is missing or of the wrong kind.
Result<RunRecord> ReadRunRecord(const nlohmann::ordered_json& in);

}  // namespace vantrel
