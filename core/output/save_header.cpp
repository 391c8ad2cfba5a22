#include "core/output/save_header.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/common/number_text.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {

std::string SaveHeaderText(const SaveHeader& header) {
    const CLocaleFormatter plain;
    const NumberFormatter& numbers = header.numbers ? *header.numbers : plain;
    const auto number = [&numbers](double value) {
        return numbers.Number(ShortestNumberText(value));
    };
    std::string text;
    text += fmt::format("Number of Hits = {}{}", header.hitCount, kLineEnd);
    text += fmt::format("Number of Sequences = {}{}", header.primerCount, kLineEnd);
    text += fmt::format("Na+ = {} Ct = {}{}", number(header.naMolarity), header.ctText, kLineEnd);
    if (header.withThreshold)
        text += fmt::format("Threshold Score = {}{}",
                            std::isinf(header.threshold) && header.threshold < 0
                                ? std::string(kAnyScoreText)
                                : number(header.threshold),
                            kLineEnd);
    if (header.cutOffs.maxDeltaG)
        text += fmt::format("Max dG = {} kcal/mol{}", number(*header.cutOffs.maxDeltaG), kLineEnd);
    if (header.cutOffs.minTm)
        text += fmt::format("Min Tm = {} C{}", number(*header.cutOffs.minTm), kLineEnd);
    if (header.degenerate == DegenerateMode::WorstCase)
        text += fmt::format("Degenerate bases = worst case{}", kLineEnd);
    if (!header.tails.left.empty())
        text += fmt::format("Left tail = {}{}", header.tails.left, kLineEnd);
    if (!header.tails.right.empty())
        text += fmt::format("Right tail = {}{}", header.tails.right, kLineEnd);
    if (header.positions.threePrimeWithin > 0)
        text +=
            fmt::format("3' end within = {} bases{}", header.positions.threePrimeWithin, kLineEnd);
    if (header.positions.hideTailOnly) text += fmt::format("Tail-only hits = hidden{}", kLineEnd);
    text += kLineEnd;
    return text;
}

}  // namespace vantrel
