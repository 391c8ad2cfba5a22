// The primer list file: records of names ('#' or '>') and sequences.
#include "core/primers/list_format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"

namespace vantrel::detail {
namespace {

// A name followed by two or more lines of one sequence each is how FASTA
// wraps a long sequence; read as a list, each of those lines is a primer of
// its own, all but the first unnamed. Counts such names for a note.
class WrappedFastaSigns {
  public:
    // One line's records: how many, and whether the only one is a name.
    void OnLine(std::size_t line, int records, bool name) {
        if (records == 0) return;  // a blank line changes nothing
        if (records == 1 && name) {
            nameLine_ = line;
            sequenceLines_ = 0;
            return;
        }
        if (records == 1 && nameLine_ != 0 && ++sequenceLines_ == 2) {
            if (wrapped_++ == 0) firstLine_ = nameLine_;
            return;
        }
        if (records > 1) nameLine_ = 0;
    }

    [[nodiscard]] std::string Note(std::string_view source) const {
        if (wrapped_ == 0) return {};
        return fmt::format(
            "{} looks like FASTA with wrapped sequences: {} followed by two or more "
            "sequence lines (the first at line {}), and a primer list reads each such line as "
            "a primer of its own. Read it as FASTA (the fasta format, or a file name ending "
            ".fa, .fasta or .fna) to join them",
            QuotePath(source),
            wrapped_ == 1 ? std::string("a name is") : fmt::format("{} names are", wrapped_),
            firstLine_);
    }

  private:
    std::size_t nameLine_ = 0;  // the line of the name whose sequence lines are counted; 0: none
    int sequenceLines_ = 0;
    std::size_t firstLine_ = 0;
    int wrapped_ = 0;
};

}  // namespace

Result<PrimerList> ListFormat::Parse(std::string_view text, std::string_view sourceName,
                                     const ReadOptions& options) {
    PrimerFileRules rules(sourceName, options);
    std::string pendingName;
    WrappedFastaSigns wrapped;
    // Records end at a comma as well as at a line end; blanks around them go;
    // a name waits for the sequence that completes its primer.
    const Status read =
        rules.ForEachLine(text, [&](std::string_view line, std::size_t number) -> Status {
            int records = 0;
            bool name = false;
            for (std::size_t start = 0; start <= line.size();) {
                const std::size_t end = std::min(line.find(',', start), line.size());
                const std::string_view record = Trim(line.substr(start, end - start));
                start = end + 1;
                if (record.empty()) continue;
                if (Status room = rules.CheckRoom(number); !room) return room;
                ++records;
                name = record.front() == '#' || record.front() == '>';
                if (name) {
                    pendingName.assign(record.substr(1));
                    continue;
                }
                if (Status added = rules.Add(std::exchange(pendingName, {}), record, number);
                    !added)
                    return added;
            }
            wrapped.OnLine(number, records, name);
            return Ok{};
        });
    if (!read) return read.error();
    auto list = std::move(rules).Finish();
    if (list) list->note = wrapped.Note(sourceName);
    return list;
}

}  // namespace vantrel::detail
