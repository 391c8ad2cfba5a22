#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/output/output_settings.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {

// What a user can set for a run, by a neutral name: the command line words it
// as a flag, the window as a box and Python as a keyword (SettingFlag gives the
// command line's).
enum class Setting {
    Threshold,
    MaxDeltaG,
    MinTm,
    Salt,
    Ct,
    DgTemp,
    Mg,
    Dntp,
    TailLeft,
    TailRight,
    Degenerate,
    Engine,
    ThreePrimeWithin,
    Format,
    Header,
    WithinPools,
    MaxPrimers,
    ThreePrimeOnly,
    HideTailOnly,
    MatrixValue,
};

// "--threshold", "--salt", ...: the command line's name of a setting.
std::string_view SettingFlag(Setting setting);

// A refused input: which setting, and what is wrong with it, worded to follow
// the setting's name ("is not a number: \"abc\"").
struct InputError {
    Setting setting = Setting::Threshold;
    Error error;

    // The error with `name` in front: "1101: --salt is not a number: \"abc\"".
    [[nodiscard]] Error Named(std::string_view name) const;
};

// The most primers a file may hold for the command line and Python, which screen
// pools far past what the window shows (the window keeps kDefaultPrimerCapacity).
inline constexpr int kPipelinePrimerCapacity = 10'000'000;

// A screen's inputs as the user gave them; an empty optional was not given.
// A blank cut-off is none (an empty box), a blank minimum score with a cut-off
// is any score.
struct ScreenInputs {
    ScreenKind screen = ScreenKind::Dimer;
    std::optional<std::string> threshold;
    std::optional<std::string> maxDeltaG;
    std::optional<std::string> minTm;
    std::optional<std::string> salt;
    std::optional<std::string> ct;
    std::optional<std::string> dgTemp;
    std::optional<std::string> mg;    // mmol/L
    std::optional<std::string> dntp;  // mmol/L
    std::string tailLeft;
    std::string tailRight;
    std::string degenerate = "off";  // off or worst-case
    std::string engine = "fast";     // fast or reference
    bool threePrimeOnly = false;
    std::optional<int> threePrimeWithin;  // bases from the 3' end, 1 the last
    bool hideTailOnly = false;
    bool withinPools = false;
    std::string format = "report";  // report, tsv, json or matrix
    std::string header;             // empty, save-data or save-as
    unsigned threads = 0;
    bool oversubscribe = false;
    // What the matrix's cells hold: score (the worst hit's) or duplex-dg (the
    // complete estimate's free energy of the pair, mode any).
    std::string matrixValue = "score";
};

// The complete estimate's conditions, cut-off and tails as given; empty: not given.
struct DuplexInputs {
    std::optional<std::string> salt;
    std::optional<std::string> mg;
    std::optional<std::string> dntp;
    std::optional<std::string> ct;
    std::optional<std::string> temp;
    std::optional<std::string> maxDeltaG;
    std::string tailLeft;
    std::string tailRight;
};

struct DuplexSetup {
    DuplexConditions conditions;
    std::optional<double> maxDeltaG;
    Tails tails;  // added to every primer once the file is read
};

Result<DuplexSetup, InputError> ResolveDuplexes(const DuplexInputs& inputs);

// What a screen's inputs come to: the settings every writer reads, and the
// condition texts the estimates start from (a value they must replace is
// replaced by them, with its note, as the run reads it).
struct ScreenSetup {
    OutputSettings output;
    ConditionTexts conditions;
    // Mg2+ and dNTP when either is given (the other then 0), for the
    // estimates' ConditionSource; their texts are in output.
    std::optional<DivalentIons> divalent;
    bool withinPools = false;  // CompareWithinPools once the primers are read
    // A matrix of the complete estimate's free energies: its conditions,
    // cut-off and tails, read as ResolveDuplexes reads them.
    std::optional<DuplexSetup> duplexMatrix;
};

// The defaults, the rules and how the options combine, decided once: a cut-off
// without a minimum score means any score; --header goes with the report only;
// the same-pool run is the dimer screen's and the matrix's; Mg2+ and dNTP
// follow the complete estimate's rules (numbers of at least zero). A matrix of
// duplex-dg reads its conditions by the complete estimate's rules and refuses
// what only the screen's scores use.
Result<ScreenSetup, InputError> ResolveScreen(const ScreenInputs& inputs);

// The notes the estimates print when they replace a concentration or a
// temperature of `texts` (empty when none is replaced), so that a run that
// never reached an estimate still tells them.
std::string ReplacementNotes(const ConditionTexts& texts);

}  // namespace vantrel
