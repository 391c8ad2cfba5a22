/*
 * Reads a TSV or CSV table of primer candidates into a CandidateSet. TableParser takes the first
 * line that is neither blank nor a '#' comment as the header and matches its cells to the eight
 * known columns through kWords. Each later row is cut into fields by Split and becomes one primer
 * of a candidate through CandidateCollector. Cells of every column other than target, candidate,
 * name and sequence are kept beside the primers. The first error, reported through PrimerFileRules
 * with its line and column, ends the read.
 */
#include "core/primers/candidate_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"

namespace vantrel::detail {
namespace {

// Each value indexes kWords and column_; kColumns is their count, eight.
enum Column { kTarget, kCandidate, kName, kSequence, kPenalty, kReference, kStart, kEnd, kColumns };

// Header words per column, most telling first.
const std::array<std::vector<std::string_view>, kColumns> kWords{{
    {"target", "target_name", "sequence_id", "amplicon"},
    {"candidate", "candidate_id", "design", "rank"},
    {"name", "primer_name", "primer", "id"},
    {"sequence", "seq", "primer_sequence", "primer_seq"},
    {"penalty", "pair_penalty"},
    {"reference", "chrom", "chromosome"},
    {"start", "chromstart"},
    {"end", "chromend"},
}};
// 2^53, that is 9007199254740992; a start or end above it is rejected.
constexpr std::int64_t kMostCoordinate = std::int64_t{1} << 53;

// Normalizes a header cell for matching: " Primer Name " and "primer-name" both give
// "primer_name".
std::string HeaderWord(std::string_view cell) {
    std::string word(Trim(cell));
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ' || c == '-') c = '_';
    }
    return word;
}

class TableParser {
  public:
    TableParser(std::string_view source, bool tabs, const ReadOptions& options)
        : rules_(source, options), collector_(rules_, source), tabs_(tabs) {}

    Result<CandidateSet> Parse(std::string_view text) && {
        const Status read = rules_.ForEachLine(
            text, [this](std::string_view line, std::size_t number) { return Line(line, number); });
        if (!read) return read.error();
        CandidateSet& set = collector_.set();
        for (std::size_t c : others_) set.otherColumns.push_back(headers_[c]);
        return std::move(collector_).Finish(tabs_ ? CandidateFormat::Tsv : CandidateFormat::Csv);
    }

  private:
    Status Line(std::string_view text, std::size_t line) {
        line_ = line;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty()) return Ok{};
        // A '#' line is a comment only before the header; after it, it is read as a data row.
        if (headers_.empty() && trimmed.front() == '#') return Ok{};
        std::vector<std::string> fields;
        // The header is split like any row, so quoted column names work.
        if (Status split = Split(text, fields); !split) return split;
        if (headers_.empty()) return Header(fields);
        return Row(fields);
    }

    // Fields between the delimiters; a double-quoted field loses its quotes,
    // and a doubled quote inside stands for one.
    Status Split(std::string_view text, std::vector<std::string>& fields) {
        const char delimiter = tabs_ ? '\t' : ',';
        std::size_t p = 0;
        for (;;) {
            std::string field;
            std::size_t q = p;
            while (q < text.size() && text[q] == ' ') ++q;
            if (q < text.size() && text[q] == '"') {
                const std::size_t open = q++;
                bool closed = false;
                while (q < text.size()) {
                    if (text[q] == '"') {
                        // Worked: the CSV line a, "b ""c""" ,d gives a, b "c" and d; the doubled
                        // quotes become one and the spaces around the quoted field are dropped.
                        if (q + 1 < text.size() && text[q + 1] == '"') {
                            field.push_back('"');
                            q += 2;
                            continue;
                        }
                        closed = true;
                        ++q;
                        break;
                    }
                    field.push_back(text[q++]);
                }
                if (!closed)
                    return rules_.At(kBadQuote, line_, fields.size() + 1,
                                     fmt::format("the quote at character {} is not closed on its "
                                                 "line",
                                                 open + 1));
                while (q < text.size() && text[q] == ' ') ++q;
                // After the closing quote only spaces may come before the delimiter or the end of
                // the line.
                if (q < text.size() && text[q] != delimiter)
                    return rules_.At(
                        kBadQuote, line_, fields.size() + 1,
                        fmt::format("text follows the closing quote at character {}", q));
            } else {
                q = std::min(text.find(delimiter, p), text.size());
                field.assign(text.substr(p, q - p));
            }
            fields.push_back(std::move(field));
            // A trailing delimiter leaves one more, empty field: "a," gives "a" and "", because
            // the next pass finds no delimiter and takes the empty rest.
            if (q >= text.size()) return Ok{};
            p = q + 1;
        }
    }

    Status Header(const std::vector<std::string>& fields) {
        // Trimmed original names, used as labels in messages and for the kept columns.
        for (const std::string& f : fields) headers_.emplace_back(Trim(f));
        std::vector<bool> used(fields.size(), false);
        for (int c = 0; c < kColumns; ++c) {
            // Words are tried in order and each takes the first unclaimed matching cell, so with
            // the header id, primer, seq the name column gets primer, its third word, before id,
            // its fourth; a cell claimed by an earlier column is not seen again.
            for (std::string_view word : kWords[static_cast<std::size_t>(c)]) {
                for (std::size_t i = 0; i < fields.size() && !column_[c]; ++i)
                    if (!used[i] && HeaderWord(fields[i]) == word) {
                        column_[c] = i;
                        used[i] = true;
                    }
                if (column_[c]) break;
            }
        }
        std::string missing;
        // The four required columns; the message lists the missing ones by their first word, e.g.
        // "candidate, sequence".
        for (int c : {kTarget, kCandidate, kName, kSequence})
            if (!column_[c])
                missing += fmt::format("{}{}", missing.empty() ? "" : ", ",
                                       kWords[static_cast<std::size_t>(c)].front());
        if (!missing.empty())
            return rules_.At(kMissingColumn, line_,
                             fmt::format("the header row names no {} column (read as {}; a "
                                         "candidates table has the columns target, candidate, "
                                         "name and sequence, and optionally penalty, reference, "
                                         "start and end)",
                                         missing, tabs_ ? "TSV" : "CSV"));
        // Places need both start and end; with either missing, a reference column alone is dropped
        // as well.
        if (!column_[kStart] || !column_[kEnd]) {
            column_[kReference] = column_[kStart] = column_[kEnd] = std::nullopt;
        }
        // Every other column is kept for the output, the penalty and places too.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            bool main = false;
            // Every required column was found above, so each of these optionals holds a value.
            for (int c : {kTarget, kCandidate, kName, kSequence}) main = main || *column_[c] == i;
            if (!main) others_.push_back(i);
        }
        return Ok{};
    }

    // An absent column or a row shorter than the header reads as empty; the view points into
    // fields.
    std::string_view Cell(const std::vector<std::string>& fields, int c) const {
        return column_[c] && *column_[c] < fields.size() ? Trim(fields[*column_[c]])
                                                         : std::string_view{};
    }

    Status Row(const std::vector<std::string>& fields) {
        const std::string_view target = Cell(fields, kTarget);
        const std::string_view label = Cell(fields, kCandidate);
        const std::string_view sequence = Cell(fields, kSequence);
        if (target.empty())
            return rules_.At(kBadField, line_, *column_[kTarget] + 1,
                             "the target is empty; every row names its target");
        // The target is registered before the emptiness check, so a row holding only a target adds
        // a target without candidates.
        const int t = collector_.Target(target, line_);
        if (label.empty() && sequence.empty() && Cell(fields, kName).empty())
            return Ok{};  // a target whose design found nothing
        if (label.empty())
            return rules_.At(
                kBadField, line_, *column_[kCandidate] + 1,
                fmt::format("the candidate is empty in a row of target {}", QuoteFound(target)));
        const int candidate = collector_.CandidateOf(t, label);
        if (const std::string_view penalty = Cell(fields, kPenalty); !penalty.empty()) {
            const auto value = ParseNumber(penalty);
            if (!value)
                return rules_.At(
                    kBadField, line_, *column_[kPenalty] + 1,
                    fmt::format("the penalty {} is not a number", QuoteFound(penalty)));
            // The first penalty given for a candidate stays; every other row must give the same
            // value as a double, so "1" and "1.0" agree but "1" and "1.5" do not.
            auto& known = penalties_.emplace(candidate, *value).first->second;
            if (known != *value)
                return rules_.At(kBadField, line_, *column_[kPenalty] + 1,
                                 fmt::format("the penalty {} differs from the {} of another row "
                                             "of candidate {} of target {}",
                                             QuoteFound(penalty), GeneralNumberText(known),
                                             QuoteFound(label), QuoteFound(target)));
            collector_.SetPenalty(candidate, *value);
        }
        PrimerSite site;
        if (Status placed = Place(fields, site); !placed) return placed;
        // The sequence goes in untrimmed, with its 1-based column and the header's own name as the
        // label for messages.
        const std::size_t column = *column_[kSequence] + 1;
        const std::string_view raw = *column_[kSequence] < fields.size()
                                         ? std::string_view(fields[*column_[kSequence]])
                                         : std::string_view{};
        if (Status added =
                collector_.AddPrimer(candidate, std::string(Cell(fields, kName)), raw,
                                     headers_[*column_[kSequence]], line_, column, std::move(site));
            !added)
            return added;
        // One entry per added primer, in others_ order; the cells are untrimmed, and a row shorter
        // than the header gives empty ones.
        std::vector<std::string> cells;
        for (std::size_t c : others_) cells.push_back(c < fields.size() ? fields[c] : "");
        collector_.set().otherCells.push_back(std::move(cells));
        return Ok{};
    }

    Status Place(const std::vector<std::string>& fields, PrimerSite& site) {
        // No place when the header lacks start or end, or when both cells of the row are empty;
        // one empty cell alone is an error.
        if (!column_[kStart]) return Ok{};
        const std::string_view start = Cell(fields, kStart);
        const std::string_view end = Cell(fields, kEnd);
        if (start.empty() && end.empty()) return Ok{};
        std::int64_t values[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const std::string_view text = i == 0 ? start : end;
            const std::size_t column = *column_[i == 0 ? kStart : kEnd] + 1;
            const char* what = i == 0 ? "start" : "end";
            // At most 16 digits, so the int64 sum below cannot overflow before it is compared with
            // kMostCoordinate.
            if (text.empty() || text.size() > 16 ||
                text.find_first_not_of("0123456789") != std::string_view::npos)
                return rules_.At(kBadField, line_, column,
                                 fmt::format("the {} {} is not a whole number from 0 to {}", what,
                                             QuoteFound(text), kMostCoordinate));
            for (char c : text) values[i] = values[i] * 10 + (c - '0');
            if (values[i] > kMostCoordinate)
                return rules_.At(kBadField, line_, column,
                                 fmt::format("the {} {} is not a whole number from 0 to {}", what,
                                             QuoteFound(text), kMostCoordinate));
        }
        // The end is exclusive: start 100, end 120 covers 20 bases, while start 120, end 120 is
        // rejected.
        if (values[1] <= values[0])
            return rules_.At(kBadField, line_, *column_[kEnd] + 1,
                             fmt::format("the end {} is not past the start {} (the end is "
                                         "exclusive, as in BED)",
                                         values[1], values[0]));
        site.start = values[0];
        site.end = values[1];
        site.reference = std::string(Cell(fields, kReference));
        return Ok{};
    }

    PrimerFileRules rules_;
    CandidateCollector collector_;
    const bool tabs_;
    std::size_t line_ = 1;
    std::vector<std::string> headers_;
    // Header index of each Column, set only if a header cell matched it.
    std::optional<std::size_t> column_[kColumns];
    std::vector<std::size_t> others_;  // the columns kept beside the four, in order
    std::map<int, double> penalties_;  // per candidate, as first given
};

}  // namespace

Result<CandidateSet> ParseCandidateTable(std::string_view text, std::string_view sourceName,
                                         bool tabs, const ReadOptions& options) {
    return TableParser(sourceName, tabs, options).Parse(text);
}

}  // namespace vantrel::detail
