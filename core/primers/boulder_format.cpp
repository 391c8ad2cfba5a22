/*
 * Turns Boulder-IO primer design output into a CandidateSet, one target per record and one
 * candidate per numbered design. Line gathers the current record's tags in record_ and checks
 * repeats; a line "=" or the end of the text hands the record to EndRecord, which registers the
 * target and its candidates through CandidateCollector. DesignTag decodes the numbered PRIMER_
 * tags for both steps. The first error, raised through PrimerFileRules with its line, stops the
 * read; Parse finishes the collector by move, so it runs once on a temporary parser.
 */
#include "core/primers/boulder_format.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>

#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"

namespace vantrel::detail {
namespace {

// Index 0 to 2 is a role in Design::primers and in primer names; DesignTag gives index 3 to PAIR,
// which has no slot here.
constexpr std::string_view kRoles[] = {"LEFT", "RIGHT", "INTERNAL"};

struct Design {
    std::optional<std::pair<std::string, std::size_t>> primers[3];  // sequence and line, by role
    std::optional<double> penalty;
};

// One record's tags, until its "=".
struct Record {
    std::size_t firstLine = 0;
    std::optional<std::pair<std::string, std::size_t>> id;  // SEQUENCE_ID and its line
    std::optional<long> pairsReturned;
    std::string error;                                     // PRIMER_ERROR
    std::map<int, Design> designs;                         // by the file's number
    // Only SEQUENCE_ID, PRIMER_PAIR_NUM_RETURNED and numbered SEQUENCE or PENALTY tags are
    // entered, so other settings may repeat freely.
    std::map<std::string, std::size_t, std::less<>> seen;  // tags that count, and their lines
    // Set by the first TAG=VALUE line, so a stretch of blank lines or a bare "=" ends as nothing.
    bool any = false;
};

// "PRIMER_<ROLE>_<n>_<what>": the role's index, n and what; nothing otherwise.
std::optional<std::pair<int, int>> DesignTag(std::string_view tag, std::string_view what) {
    constexpr std::string_view kPrefix = "PRIMER_";
    if (tag.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    tag.remove_prefix(kPrefix.size());
    const std::string suffix = "_" + std::string(what);
    if (tag.size() <= suffix.size() || tag.substr(tag.size() - suffix.size()) != suffix)
        return std::nullopt;
    tag.remove_suffix(suffix.size());
    // Worked: "PRIMER_LEFT_12_SEQUENCE" with "SEQUENCE" loses prefix and suffix to "LEFT_12"; role
    // 0 matches, the '_' follows, and the digits "12" give {0, 12}. "PRIMER_PAIR_3_PENALTY" gives
    // {3, 3}.
    for (int role = 0; role < 4; ++role) {
        const std::string_view name = role < 3 ? kRoles[role] : "PAIR";
        if (tag.substr(0, name.size()) != name || tag.size() < name.size() + 2 ||
            tag[name.size()] != '_')
            continue;
        const std::string_view digits = tag.substr(name.size() + 1);
        // Up to six digits keep n below a million, well inside int; a non-digit after a matched
        // role, as in "LEFT_0_END", gives nothing rather than trying the other roles.
        if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        int n = 0;
        for (char c : digits) n = n * 10 + (c - '0');
        return std::pair{role, n};
    }
    return std::nullopt;
}

class BoulderParser {
  public:
    BoulderParser(std::string_view source, const ReadOptions& options)
        : source_(source), rules_(source, options), collector_(rules_, source) {}

    Result<CandidateSet> Parse(std::string_view text) && {
        const Status read = rules_.ForEachLine(
            text, [this](std::string_view line, std::size_t number) { return Line(line, number); });
        if (!read) return read.error();
        // A last record without its "=" still counts.
        if (record_.any)
            if (Status s = EndRecord(lastLine_); !s) return s.error();
        return std::move(collector_).Finish(CandidateFormat::Boulder);
    }

  private:
    Status Line(std::string_view line, std::size_t number) {
        lastLine_ = number;
        if (Trim(line).empty()) return Ok{};
        if (line == "=") return EndRecord(number);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return rules_.At(kBadField, number,
                             fmt::format("{} is no TAG=VALUE line, as Boulder-IO has them "
                                         "(each record ends with a line \"=\")",
                                         QuoteFound(line)));
        if (!record_.any) record_.firstLine = number;
        record_.any = true;
        const std::string_view tag = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        const bool counts = tag == "SEQUENCE_ID" || tag == "PRIMER_PAIR_NUM_RETURNED" ||
                            DesignTag(tag, "SEQUENCE") || DesignTag(tag, "PENALTY");
        if (counts) {
            // A second counted tag in one record is an error naming the line of the first.
            if (auto [at, added] = record_.seen.emplace(std::string(tag), number); !added)
                return rules_.At(kTargetRepeated, number,
                                 fmt::format("{} is given twice in one record (first on line {})",
                                             QuoteFound(tag), at->second));
        }
        if (tag == "SEQUENCE_ID") {
            record_.id.emplace(std::string(Trim(value)), number);
        } else if (tag == "PRIMER_ERROR") {
            record_.error = std::string(value);
        } else if (tag == "PRIMER_PAIR_NUM_RETURNED") {
            const auto n = ParseNumber(value);
            // ParseNumber gives a double; it must be non-negative and equal its own truncation, so
            // "3" passes while "2.5" or "-1" fail.
            if (!n || *n < 0 || *n != static_cast<double>(static_cast<long>(*n)))
                return rules_.At(kBadField, number,
                                 fmt::format("PRIMER_PAIR_NUM_RETURNED {} is not a whole number",
                                             QuoteFound(value)));
            record_.pairsReturned = static_cast<long>(*n);
        } else if (auto seq = DesignTag(tag, "SEQUENCE"); seq && seq->first < 3) {
            record_.designs[seq->second].primers[seq->first].emplace(std::string(value), number);
        } else if (auto pen = DesignTag(tag, "PENALTY"); pen && pen->first == 3) {
            const auto p = ParseNumber(value);
            if (!p)
                return rules_.At(kBadField, number,
                                 fmt::format("the penalty {} is not a number", QuoteFound(value)));
            record_.designs[pen->second].penalty = *p;
        }
        return Ok{};
    }

    Status EndRecord(std::size_t line) {
        // Moved out and reset first, so the next record starts empty whichever way this one ends.
        Record record = std::move(record_);
        record_ = Record{};
        if (!record.any) return Ok{};
        bool hasDesign = false;
        for (const auto& [n, d] : record.designs)
            for (const auto& p : d.primers) hasDesign = hasDesign || p.has_value();
        if (!record.id) {
            // A record of settings alone names no target.
            if (!hasDesign && !record.pairsReturned) return Ok{};
            return rules_.At(kMissingColumn, line,
                             fmt::format("the record from line {} has no SEQUENCE_ID; each "
                                         "target needs its name",
                                         record.firstLine));
        }
        const auto& [name, idLine] = *record.id;
        if (name.empty())
            return rules_.At(kBadField, idLine,
                             "the SEQUENCE_ID is empty; each target needs its name");
        // Target returns the existing index for a name it knows without adding one, so an
        // unchanged count means this SEQUENCE_ID already named an earlier record.
        const std::size_t before = collector_.set().targets.size();
        const int target = collector_.Target(name, idLine);
        if (collector_.set().targets.size() == before)
            return rules_.At(
                kTargetRepeated, idLine,
                fmt::format("target {} was named before, on line {}", QuoteFound(name),
                            collector_.set().targets[static_cast<std::size_t>(target)].line));
        // No pair returned: whatever single primers the record holds are no candidates.
        if (record.pairsReturned && *record.pairsReturned == 0) return Ok{};
        // The map is ordered by number, so designs given as 2, 0, 1 become candidates labelled 0,
        // 1, 2, created in that order; a design with only a penalty is skipped. A zero-pair record
        // has already left its target registered without candidates, which
        // CandidateCollector::Finish reports.
        for (const auto& [n, design] : record.designs) {
            bool any = false;
            for (const auto& p : design.primers) any = any || p.has_value();
            if (!any) continue;
            const std::string label = std::to_string(n);
            const int candidate = collector_.CandidateOf(target, label);
            if (design.penalty) collector_.SetPenalty(candidate, *design.penalty);
            for (int role = 0; role < 3; ++role) {
                if (!design.primers[role]) continue;
                const auto& [sequence, at] = *design.primers[role];
                PrimerSite site;
                // Design 0's left primer of target amp1 is named "amp1_0_LEFT", labelled by its
                // tag for messages, at column 0 since Boulder lines have no columns; the site
                // keeps its defaults.
                if (Status s = collector_.AddPrimer(
                        candidate, fmt::format("{}_{}_{}", name, n, kRoles[role]), sequence,
                        fmt::format("PRIMER_{}_{}_SEQUENCE", kRoles[role], n), at, 0,
                        std::move(site));
                    !s)
                    return s;
            }
        }
        return Ok{};
    }

    std::string_view source_;
    PrimerFileRules rules_;
    CandidateCollector collector_;
    Record record_;
    std::size_t lastLine_ = 1;
};

}  // namespace

Result<CandidateSet> ParseBoulder(std::string_view text, std::string_view sourceName,
                                  const ReadOptions& options) {
    return BoulderParser(sourceName, options).Parse(text);
}

}  // namespace vantrel::detail
