#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/export/hit_export.hpp"
#include "core/output/save_header.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/passes.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {

// What a run writes: the report's blocks, a row per hit, one JSON document,
// or the interaction matrix as TSV.
enum class OutputFormat { Report, Tsv, Json, Matrix };

// "report", "tsv", "json" or "matrix", as options and shard records name them.
const char* FormatName(OutputFormat format);

// The saved report's header before a report: none, the SAVE DATA header (with
// the minimum score) or the File/SaveAs one (without).
enum class HeaderKind { None, SaveData, SaveAs };

// Everything that decides the bytes of a run's outputs, filled in once where
// the run is set up (the CLI's options, the window's boxes) and handed to every
// writer: the report, the saved header, TSV, JSON, the matrix and the shard
// record all read it, none of them reads the options again.
//
// A new option goes here once: a member (in `run` when the screen itself reads
// it), set by the CLI's parser and the window's StartScreen, read by the
// writers below that change with it (SaveHeaderOf, ExportSettingsOf,
// HitText, ShardRecordOf). Both front ends then write it the same way.
struct OutputSettings {
    ScreenKind screen = ScreenKind::Dimer;
    OutputFormat format = OutputFormat::Report;
    RunOptions run;             // threshold, cut-offs, 3' ends, degenerate bases, pools, passes
    Tails tails;                // the tails given for every primer (already added to the list)
    std::string thresholdText;  // the minimum score as typed ("none" for any score)
    bool poolColumns = false;   // a same-pool run: rows carry each primer's pool
    HeaderKind header = HeaderKind::None;
    // Mg2+ and dNTP as given, mmol/L; both empty when neither was, and the
    // records then name neither.
    std::string mgText;
    std::string dntpText;
    std::optional<ShardSpec> shard;
    // The options that decide the output as given, one a line, for a shard's
    // record: shards run with different ones do not belong together.
    std::string recordedOptions;
};

// Makes the run a same-pool run: only primers of the same pool are compared,
// and the hit rows name each primer's pool.
void CompareWithinPools(OutputSettings& settings, const PrimerList& primers);

// The condition texts as the estimates last read them (replacements included).
struct ConditionTexts {
    std::string salt;
    std::string ct;
    std::string dgTemp;
};

// What the run was, with the conditions as the estimates last read them.
RunRecord RunRecordOf(const OutputSettings& settings, const ConditionTexts& texts);

// The JSON export's settings of a run over `primers`.
ExportSettings ExportSettingsOf(const OutputSettings& settings, const PrimerList& primers,
                                const ConditionTexts& texts);

// The saved report's header of a run with `hits` blocks; `withThreshold`:
// SAVE DATA's header rather than File/SaveAs's.
SaveHeader SaveHeaderOf(const OutputSettings& settings, std::int64_t hits, int primers,
                        double naMolarity, std::string ctText, bool withThreshold);

}  // namespace vantrel
