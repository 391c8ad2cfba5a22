// FASTA: a '>' header per record, its first word the primer's name and the
// rest a description, and the sequence on the lines that follow, wrapped at
// whatever width the writing program chose.
#include "core/primers/fasta_format.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"

namespace vantrel::detail {

Result<PrimerList> FastaFormat::Parse(std::string_view text, std::string_view sourceName,
                                      const ReadOptions& options) {
    PrimerFileRules rules(sourceName, options);
    // The record under way: its header's line (0 before the first header),
    // its name, its sequence so far and the line where that began.
    std::size_t headerLine = 0;
    std::string name;
    std::string sequence;
    std::size_t sequenceLine = 0;
    const auto finishRecord = [&]() -> Status {
        if (headerLine == 0) return Ok{};
        if (sequence.empty())
            return rules.At(kBadField, headerLine,
                            fmt::format("the record {} has no sequence", QuoteFound(name)));
        return rules.Add(std::exchange(name, {}), std::exchange(sequence, {}), sequenceLine);
    };
    const Status read =
        rules.ForEachLine(text, [&](std::string_view line, std::size_t number) -> Status {
            const std::string_view record = Trim(line);
            // Blank lines and the old ';' comment lines carry nothing.
            if (record.empty() || record.front() == ';') return Ok{};
            if (record.front() == '>') {
                if (Status done = finishRecord(); !done) return done;
                if (Status room = rules.CheckRoom(number); !room) return room;
                const std::string_view header = Trim(record.substr(1));
                std::size_t end = 0;
                while (end < header.size() && !IsBlank(header[end])) ++end;
                headerLine = number;
                name.assign(header.substr(0, end));
                sequenceLine = 0;
                return Ok{};
            }
            if (headerLine == 0)
                return rules.At(kBadField, number,
                                fmt::format("the sequence {} comes before the first '>' header; "
                                            "a FASTA record starts with one",
                                            QuoteFound(record)));
            if (Status letters = CheckBaseLetters(rules, record, "sequence", number, 0); !letters)
                return letters;
            if (sequenceLine == 0) sequenceLine = number;
            sequence.append(record);
            return Ok{};
        });
    if (!read) return read.error();
    if (Status last = finishRecord(); !last) return last.error();
    return std::move(rules).Finish();
}

}  // namespace vantrel::detail
