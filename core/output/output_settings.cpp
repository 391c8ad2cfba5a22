/*
 * Derives what writers and exports need from OutputSettings. It names the formats, switches a run
 * to comparing within pools, and builds the RunRecord that exports and save headers carry. The
 * export settings and the save header both get their run record from RunRecordOf.
 */
#include "core/output/output_settings.hpp"

#include <utility>

#include "core/pools/amplicons.hpp"

namespace vantrel {

const char* FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Report:
            return "report";
        case OutputFormat::Tsv:
            return "tsv";
        case OutputFormat::Json:
            return "json";
        case OutputFormat::Matrix:
            return "matrix";
    }
    // A value outside the listed cases falls back to "report".
    return "report";
}

void CompareWithinPools(OutputSettings& settings, const PrimerList& primers) {
    // The groups and the pool columns are set together, so the writers show the pools that the run
    // compared.
    settings.run.groups = PoolGroups(primers);
    settings.poolColumns = true;
}

RunRecord RunRecordOf(const OutputSettings& settings, const ConditionTexts& texts) {
    RunRecord run;
    run.thresholdText = settings.thresholdText;
    run.threshold = settings.run.threshold;
    run.cutOffs = settings.run.cutOffs;
    run.degenerate = settings.run.degenerate;
    run.tails = settings.tails;
    run.positions = settings.run.positions;
    run.saltText = texts.salt;
    run.ctText = texts.ct;
    run.dgTempText = texts.dgTemp;
    run.mgText = settings.mgText;
    run.dntpText = settings.dntpText;
    // withinPools is recorded from poolColumns, which CompareWithinPools sets.
    run.withinPools = settings.poolColumns;
    run.version = ProgramVersion();
    return run;
}

ExportSettings ExportSettingsOf(const OutputSettings& settings, const PrimerList& primers,
                                const ConditionTexts& texts) {
    return {ScreenName(settings.screen), primers.fileName, RunRecordOf(settings, texts)};
}

SaveHeader SaveHeaderOf(const OutputSettings& settings, std::int64_t hits, int primers,
                        double naMolarity, std::string ctText, bool withThreshold) {
    SaveHeader header;
    header.hitCount = hits;
    header.primerCount = primers;
    header.naMolarity = naMolarity;
    header.ctText = std::move(ctText);
    header.withThreshold = withThreshold;
    // Passes empty ConditionTexts, so the record's salt, ct and temperature texts are empty; the
    // header carries naMolarity and ctText in its own fields.
    header.run = RunRecordOf(settings, {});
    return header;
}

}  // namespace vantrel
