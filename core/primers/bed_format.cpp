// Primer-scheme BED: chrom, start, end, name, pool, strand, sequence.
#include "core/primers/bed_format.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {
namespace {

// The fewest tab-separated fields a primer line may have; fields past the seventh are read but not
// used, and the indices below are 0-based into them.
constexpr std::size_t kBedColumns = 7;
constexpr std::size_t kBedReference = 0;  // 0-based: column 1
constexpr std::size_t kBedName = 3;       // column 4
constexpr std::size_t kBedPool = 4;       // column 5
constexpr std::size_t kBedStrand = 5;     // column 6
constexpr std::size_t kBedSequence = 6;   // column 7

// Digits only, checked by the caller; a number past the range counts as unknown.
std::int64_t ParseCoordinate(std::string_view text) {
    // Trims first, so padding around the digits is allowed; the caller has already rejected
    // anything but digits, so each character adds its digit, e.g. "123" builds 1, 12, 123.
    text = Trim(text);
    std::int64_t value = 0;
    for (char c : text) {
        // Checked before each step, so value * 10 + digit never overflows; any value that could
        // pass the maximum with a last digit of 9 already returns -1.
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Result<PrimerList> BedFormat::Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options) {
    PrimerFileRules rules(sourceName, options);
    const Status read =
        rules.ForEachLine(text, [&](std::string_view line, std::size_t number) -> Status {
            const std::string_view trimmed = Trim(line);
            // Blank lines, '#' comments and track or browser header lines carry no primer.
            if (trimmed.empty() || trimmed.front() == '#' || trimmed.starts_with("track") ||
                trimmed.starts_with("browser"))
                return Ok{};
            std::vector<std::string_view> fields;
            // Splits the untrimmed line at every tab and keeps empty fields, so "a\t\tb" gives
            // three; each field is trimmed where it is used.
            for (std::size_t start = 0;;) {
                const std::size_t end = std::min(line.find('\t', start), line.size());
                fields.push_back(line.substr(start, end - start));
                if (end == line.size()) break;
                start = end + 1;
            }
            // The column reported is the first missing one: a line of five fields points at column
            // 6.
            if (fields.size() < kBedColumns) {
                return rules.At(
                    kMissingColumn, number, fields.size() + 1,
                    fmt::format("the line has {} column{}; a primer BED line has 7, separated "
                                "by tabs: chrom, start, end, name, pool, strand, sequence",
                                fields.size(), fields.size() == 1 ? "" : "s"));
            }
            // Start and end (fields 1 and 2) must be non-empty runs of digits after trimming, so
            // signs, decimal points and inner spaces are rejected before ParseCoordinate runs.
            for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
                const std::string_view value = Trim(fields[i]);
                if (value.empty() ||
                    value.find_first_not_of("0123456789") != std::string_view::npos) {
                    return rules.At(kBadField, number, i + 1,
                                    fmt::format("the {} coordinate {} is not a whole number",
                                                i == 1 ? "start" : "end", QuoteFound(fields[i])));
                }
            }
            PrimerSite site;
            site.reference = Trim(fields[kBedReference]);
            site.start = ParseCoordinate(fields[1]);
            site.end = ParseCoordinate(fields[2]);
            const std::string_view strand = Trim(fields[kBedStrand]);
            // Any strand but "+" or "-" leaves the site's default strand.
            if (strand == "+" || strand == "-") site.strand = strand.front();
            site.pool = Trim(fields[kBedPool]);
            return AddTablePrimer(rules, Trim(fields[kBedName]), fields[kBedSequence], "sequence",
                                  number, kBedSequence + 1, std::move(site));
        });
    if (!read) return read.error();
    return std::move(rules).Finish();
}

}  // namespace vantrel::detail
