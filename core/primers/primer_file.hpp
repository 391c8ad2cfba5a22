#pragma once

// The rules every primer file format shares (the list, BED, TSV, CSV, FASTA):
// the size limit, the byte-order mark, line ends, control bytes, the primer
// count and sequence length limits, and one wording for their messages. Each
// format's own file adds only how it finds a name and a sequence on a line.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

bool IsBlank(char c);
std::string_view Trim(std::string_view text);

// Collects a file's primers under the shared limits; messages name the file,
// the line and, where the format has them, the column.
class PrimerFileRules {
  public:
    PrimerFileRules(std::string_view source, const ReadOptions& options)
        : source_(source), options_(options) {}

    // "\"file\", line L[, column C]: what".
    [[nodiscard]] Error At(int code, std::size_t line, std::string_view what) const;
    [[nodiscard]] Error At(int code, std::size_t line, std::size_t column,
                           std::string_view what) const;

    // Refuses a file past the size limit, skips a UTF-8 byte-order mark,
    // refuses control bytes other than tab, CR and LF, and hands each line
    // (ended by LF, CR or CR LF, without its end) to `onLine` with its number.
    using LineHandler = std::function<Status(std::string_view line, std::size_t)>;
    [[nodiscard]] Status ForEachLine(std::string_view text, const LineHandler& onLine) const;

    // Refuses a record past the primer limit (a name after the last primer
    // that fits counts too, in the list format).
    [[nodiscard]] Status CheckRoom(std::size_t line) const;

    // Adds a primer: `sequence` loses its spaces and must fit the length limit.
    // `column` is 0 where the format has no columns; a table gives each
    // primer its site, a list file none.
    [[nodiscard]] Status Add(std::string name, std::string_view sequence, std::size_t line,
                             std::size_t column = 0, std::optional<PrimerSite> site = std::nullopt);

    // The list, or why the file holds none; `note` follows the message.
    Result<PrimerList> Finish(std::string_view note = {}) &&;

    [[nodiscard]] std::size_t count() const { return list_.sequences.size(); }

  private:
    std::string_view source_;
    const ReadOptions& options_;
    PrimerList list_;
};

// Refuses a sequence (or a line of one) holding anything but letters and
// spaces, quoting it; `label` names it in the message ("the sequence").
Status CheckBaseLetters(const PrimerFileRules& rules, std::string_view sequence,
                        std::string_view label, std::size_t line, std::size_t column);

// A primer of a table: the sequence must be there and hold letters only
// (spaces go); `label` names the sequence column in messages.
Status AddTablePrimer(PrimerFileRules& rules, std::string_view name, std::string_view sequence,
                      std::string_view label, std::size_t line, std::size_t column,
                      PrimerSite site);

}  // namespace vantrel::detail
