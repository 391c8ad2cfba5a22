/*
 * Entry points for candidate files and the builder their parsers share. ReadCandidates loads the
 * text, and ParseCandidates takes the format, given or guessed by DetectCandidateFormat, and hands
 * the text to the Boulder or table parser. Both parsers fill a CandidateCollector in one order:
 * Target interns a target name, CandidateOf a label within that target, and AddPrimer adds a
 * primer through the shared primer rules and ties it to its candidate. Finish then refuses any
 * target left without candidates and moves the set out.
 */
#include "core/primers/candidates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/common/error_codes.hpp"
#include "core/common/quoted_text.hpp"
#include "core/primers/boulder_format.hpp"
#include "core/primers/candidate_table.hpp"
#include "core/primers/primer_file.hpp"

namespace vantrel {

std::string_view CandidateFormatName(CandidateFormat format) {
    switch (format) {
        case CandidateFormat::Boulder:
            return "boulder";
        case CandidateFormat::Tsv:
            return "tsv";
        case CandidateFormat::Csv:
            return "csv";
    }
    // Reached only for a value outside the three enumerators.
    return "boulder";
}

std::optional<CandidateFormat> ParseCandidateFormat(std::string_view name) {
    std::string lower(name);
    // Case-insensitive: "TSV" and "tsv" both give Tsv; an unknown name gives nothing.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (CandidateFormat f : {CandidateFormat::Boulder, CandidateFormat::Tsv, CandidateFormat::Csv})
        if (CandidateFormatName(f) == lower) return f;
    return std::nullopt;
}

CandidateFormat DetectCandidateFormat(std::string_view text) {
    // Skips a UTF-8 byte order mark; lines end at either '\r' or '\n', and blank and '#' lines are
    // passed over, so the first other line alone decides.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = detail::Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        // A TAG=VALUE line: the tag is capitals, digits and '_' (or nothing,
        // the record's end).
        const std::size_t eq = line.find('=');
        // Worked: "SEQUENCE_ID=amp1" and a bare "=" (an empty tag) are Boulder;
        // "target\tcandidate", or any line holding a tab, is TSV; "target,candidate" or a
        // lower-case tag as in "seq=x" is CSV.
        if (eq != std::string_view::npos && line.find('\t') == std::string_view::npos &&
            std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(eq), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            }))
            return CandidateFormat::Boulder;
        return line.find('\t') != std::string_view::npos ? CandidateFormat::Tsv
                                                         : CandidateFormat::Csv;
    }
    // Text with no such line is read as Boulder.
    return CandidateFormat::Boulder;
}

Result<CandidateSet> ParseCandidates(std::string_view text, std::string_view sourceName,
                                     std::optional<CandidateFormat> format,
                                     const ReadOptions& options) {
    switch (format.value_or(DetectCandidateFormat(text))) {
        case CandidateFormat::Boulder:
            return detail::ParseBoulder(text, sourceName, options);
        case CandidateFormat::Tsv:
            return detail::ParseCandidateTable(text, sourceName, /*tabs=*/true, options);
        case CandidateFormat::Csv:
            return detail::ParseCandidateTable(text, sourceName, /*tabs=*/false, options);
    }
    return detail::ParseBoulder(text, sourceName, options);
}

Result<CandidateSet> ReadCandidates(const std::filesystem::path& path,
                                    std::optional<CandidateFormat> format,
                                    const ReadOptions& options) {
    // The read is capped at options.maxFileBytes, and the path's text names the source in
    // messages.
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    return ParseCandidates(*text, path.string(), format, options);
}

namespace detail {

int CandidateCollector::Target(std::string_view name, std::size_t line) {
    // A known name returns its index and keeps its first line; labels_ grows with targets, so each
    // target has its own label list.
    if (auto found = targetOf_.find(std::string(name)); found != targetOf_.end())
        return found->second;
    CandidateTarget target;
    target.name = std::string(name);
    target.line = line;
    set_.targets.push_back(std::move(target));
    labels_.emplace_back();
    const int t = static_cast<int>(set_.targets.size()) - 1;
    targetOf_.emplace(std::string(name), t);
    return t;
}

int CandidateCollector::CandidateOf(int target, std::string_view label) {
    auto& known = labels_[static_cast<std::size_t>(target)];
    // Labels are searched only within this target, so two targets may both have a candidate "1".
    for (const auto& [l, c] : known)
        if (l == label) return c;
    Candidate candidate;
    candidate.target = target;
    candidate.label = std::string(label);
    set_.candidates.push_back(std::move(candidate));
    const int c = static_cast<int>(set_.candidates.size()) - 1;
    known.emplace_back(std::string(label), c);
    set_.targets[static_cast<std::size_t>(target)].candidates.push_back(c);
    return c;
}

Status CandidateCollector::AddPrimer(int candidate, std::string name, std::string_view sequence,
                                     std::string_view label, std::size_t line, std::size_t column,
                                     PrimerSite site) {
    // Start, end and reference are copied before the site is moved into AddTablePrimer.
    const std::int64_t start = site.start;
    const std::int64_t end = site.end;
    const std::string reference = site.reference;
    if (Status added = AddTablePrimer(rules_, name, sequence, label, line, column, std::move(site));
        !added)
        return added;
    // The primer just added is the last one rules_ counts, and candidateOf gets one entry per
    // primer in that order.
    const int primer = static_cast<int>(rules_.count()) - 1;
    Candidate& c = set_.candidates[static_cast<std::size_t>(candidate)];
    c.primers.push_back(primer);
    set_.candidateOf.push_back(candidate);
    // Only placed primers shape the target's span: the first sets it, and primers at 100–120 and
    // 300–320 on one reference give 100–320; a primer on another reference is an error.
    if (start >= 0 && end >= 0) {
        CandidateTarget& t = set_.targets[static_cast<std::size_t>(c.target)];
        if (!t.hasSpan()) {
            t.reference = reference;
            t.start = start;
            t.end = end;
        } else if (t.reference == reference) {
            t.start = std::min(t.start, start);
            t.end = std::max(t.end, end);
        } else {
            return rules_.At(
                kBadField, line,
                fmt::format("target {} has primers on references {} and {}; a "
                            "target's candidates lie on one reference",
                            QuoteFound(t.name), QuoteFound(t.reference), QuoteFound(reference)));
        }
    }
    return Ok{};
}

Result<CandidateSet> CandidateCollector::Finish(CandidateFormat format) && {
    std::vector<std::string> empty;
    for (const CandidateTarget& t : set_.targets)
        if (t.candidates.empty()) empty.push_back(t.name);
    if (!empty.empty()) {
        // At most eight names are listed: eleven empty targets show eight names and " and 3 more".
        constexpr std::size_t kShown = 8;
        std::string names;
        for (std::size_t i = 0; i < empty.size() && i < kShown; ++i)
            names += (i == 0 ? "" : ", ") + QuoteFound(empty[i]);
        if (empty.size() > kShown) names += fmt::format(" and {} more", empty.size() - kShown);
        return Error{
            kNoCandidates,
            fmt::format("{}: no candidates for {} target{} of {}: {}", QuotePath(source_),
                        empty.size(), empty.size() == 1 ? "" : "s", set_.targets.size(), names)};
    }
    // Only when every target has a candidate are the primers finished and moved into the set.
    auto list = std::move(rules_).Finish(" (and no target with a candidate)");
    if (!list) return list.error();
    set_.primers = std::move(*list);
    set_.format = format;
    return std::move(set_);
}

}  // namespace detail
}  // namespace vantrel
