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
    return "report";
}

void CompareWithinPools(OutputSettings& settings, const PrimerList& primers) {
    settings.run.groups = PoolGroups(primers);
    settings.poolColumns = true;
}

ExportSettings ExportSettingsOf(const OutputSettings& settings, const PrimerList& primers,
                                const ConditionTexts& texts) {
    ExportSettings out;
    out.screen = ScreenName(settings.screen);
    out.primerFile = primers.fileName;
    out.thresholdText = settings.thresholdText;
    out.threshold = settings.run.threshold;
    out.cutOffs = settings.run.cutOffs;
    out.degenerate = settings.run.degenerate;
    out.tails = settings.tails;
    out.positions = settings.run.positions;
    out.saltText = texts.salt;
    out.ctText = texts.ct;
    out.dgTempText = texts.dgTemp;
    return out;
}

SaveHeader SaveHeaderOf(const OutputSettings& settings, std::int64_t hits, int primers,
                        double naMolarity, std::string ctText, bool withThreshold) {
    SaveHeader header;
    header.hitCount = hits;
    header.primerCount = primers;
    header.naMolarity = naMolarity;
    header.ctText = std::move(ctText);
    header.withThreshold = withThreshold;
    header.threshold = settings.run.threshold;
    header.cutOffs = settings.run.cutOffs;
    header.degenerate = settings.run.degenerate;
    header.tails = settings.tails;
    header.positions = settings.run.positions;
    return header;
}

}  // namespace vantrel
