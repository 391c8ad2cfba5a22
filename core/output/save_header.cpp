/*
 * Builds the saved report's header text. Hit and sequence counts, Na+ and Ct lines always appear.
 * Further lines appear only for settings the run used, and an empty line ends the header. Each
 * number passes through ShortestNumberText and then the header's NumberFormatter, or a C-locale
 * formatter when none is set.
 */
#include "core/output/save_header.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/common/number_text.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {

std::string SaveHeaderText(const SaveHeader& header) {
    const CLocaleFormatter plain;
    // plain is a local that lives for this call, and numbers refers to it when header.numbers is
    // null.
    const NumberFormatter& numbers = header.numbers ? *header.numbers : plain;
    const auto number = [&numbers](double value) {
        return numbers.Number(ShortestNumberText(value));
    };
    const RunRecord& run = header.run;
    std::string text;
    text += fmt::format("Number of Hits = {}{}", header.hitCount, kLineEnd);
    text += fmt::format("Number of Sequences = {}{}", header.primerCount, kLineEnd);
    text += fmt::format("Na+ = {} Ct = {}{}", number(header.naMolarity), header.ctText, kLineEnd);
    // The line appears when either text is given; a missing one prints as empty between its
    // labels.
    if (!run.mgText.empty() || !run.dntpText.empty())
        text += fmt::format("Mg2+ = {} mM dNTP = {} mM{}", run.mgText, run.dntpText, kLineEnd);
    if (header.withThreshold)
        text +=
            fmt::format("Threshold Score = {}{}",
                        std::isinf(run.threshold) && run.threshold < 0 ? std::string(kAnyScoreText)
                                                                       : number(run.threshold),
                        kLineEnd);
    if (run.cutOffs.maxDeltaG)
        text += fmt::format("Max dG = {} kcal/mol{}", number(*run.cutOffs.maxDeltaG), kLineEnd);
    if (run.cutOffs.minTm)
        text += fmt::format("Min Tm = {} C{}", number(*run.cutOffs.minTm), kLineEnd);
    if (run.degenerate == DegenerateMode::WorstCase)
        text += fmt::format("Degenerate bases = worst case{}", kLineEnd);
    if (!run.tails.left.empty()) text += fmt::format("Left tail = {}{}", run.tails.left, kLineEnd);
    if (!run.tails.right.empty())
        text += fmt::format("Right tail = {}{}", run.tails.right, kLineEnd);
    // A value of zero or less means no position filter, so no line is written.
    if (run.positions.threePrimeWithin > 0)
        text += fmt::format("3' end within = {} bases{}", run.positions.threePrimeWithin, kLineEnd);
    if (run.positions.hideTailOnly) text += fmt::format("Tail-only hits = hidden{}", kLineEnd);
    if (run.withinPools) text += fmt::format("Pairs compared = within pools{}", kLineEnd);
    // The empty line separates the header from the report that follows.
    text += kLineEnd;
    return text;
}

}  // namespace vantrel
