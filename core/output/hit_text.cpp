/*
 * Writes a run's hits in the format the settings chose: report blocks, TSV rows or JSON objects. A
 * HitText is used as Head, then Append for one or more batches of hits, then Tail. The report has
 * neither head nor tail, and the matrix writes nothing here. HitsExport runs all three steps into
 * one string using a C-locale number formatter.
 */
#include "core/output/hit_text.hpp"

#include "core/screens/report_lines.hpp"

namespace vantrel {

HitText::HitText(const OutputSettings& settings, const PrimerList& primers,
                 const NumberFormatter& numbers)
    : format_(settings.format),
      poolColumns_(settings.poolColumns),
      tailColumns_(!primers.tailLengths.empty()),
      degenerate_(settings.run.degenerate),
      primers_(primers),
      numbers_(numbers) {}

std::string HitText::Head() const {
    switch (format_) {
        case OutputFormat::Tsv:
            return HitTsvHeader(poolColumns_, tailColumns_);
        case OutputFormat::Json:
            return JsonHitsWriter::Head();
        case OutputFormat::Report:
        case OutputFormat::Matrix:
            break;
    }
    return {};
}

HitRow HitText::RowOf(const Hit& hit) const {
    // Pool columns follow settings.poolColumns, which CompareWithinPools turns on.
    HitRow row = poolColumns_ ? MakeHitRowWithPools(hit, primers_) : MakeHitRow(hit, primers_);
    if (tailColumns_) AddTailPairs(row, hit, primers_);
    return row;
}

void HitText::Append(std::string& out, std::span<const Hit> hits) {
    switch (format_) {
        case OutputFormat::Report:
            for (const Hit& hit : hits) WriteBlock(out, hit, primers_, numbers_, degenerate_);
            break;
        case OutputFormat::Tsv:
            for (const Hit& hit : hits) AppendHitTsvRow(out, RowOf(hit));
            break;
        case OutputFormat::Json:
            for (const Hit& hit : hits) json_.Append(out, RowOf(hit));
            break;
        case OutputFormat::Matrix:
            break;
    }
}

std::string HitText::Tail(const ExportSettings& settings, const ExportCounts& counts) const {
    return format_ == OutputFormat::Json ? JsonHitsWriter::Tail(settings, counts) : std::string();
}

std::string HitsExport(const OutputSettings& settings, const ExportSettings& exportSettings,
                       const ExportCounts& counts, std::span<const Hit> hits,
                       const PrimerList& primers) {
    // The formatter is a local that the HitText refers to; both live only within this call.
    const CLocaleFormatter numbers;
    HitText text(settings, primers, numbers);
    std::string out = text.Head();
    text.Append(out, hits);
    out += text.Tail(exportSettings, counts);
    return out;
}

}  // namespace vantrel
