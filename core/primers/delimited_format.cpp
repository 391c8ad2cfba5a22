// TSV and CSV primer tables: a header row naming a name and a sequence column.
#include "core/primers/delimited_format.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "core/common/quoted_text.hpp"
#include "core/primers/primer_file.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {
namespace {

// Header words, most telling first: a table with both "name" and "id" takes "name".
constexpr std::array<std::string_view, 8> kNameWords{
    "name", "primer_name", "primername", "primer", "oligo_name", "oligo", "id", "primer_id"};
constexpr std::array<std::string_view, 7> kSequenceWords{
    "seq",      "sequence", "primer_sequence", "primer_seq", "primersequence", "oligo_sequence",
    "oligo_seq"};

// Optional columns: the tube a primer goes in, and the amplicon it belongs to.
constexpr std::array<std::string_view, 3> kPoolWords{"pool", "primer_pool", "pool_name"};
constexpr std::array<std::string_view, 3> kAmpliconWords{"amplicon", "amplicon_name",
                                                         "amplicon_id"};
constexpr std::array<std::string_view, 3> kTailWords{"tail", "adapter", "tail_sequence"};

// A header cell as a word: trimmed, lower case, blanks and hyphens as '_'.
std::string HeaderWord(std::string_view cell) {
    std::string word(Trim(cell));
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ' || c == '-') c = '_';
    }
    return word;
}

std::string WordList(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view w : words) out += fmt::format("{}{}", out.empty() ? "" : ", ", w);
    return out;
}

struct Field {
    std::string text;
    std::size_t column = 0;  // 1-based
};

class DelimitedParser {
  public:
    DelimitedParser(std::string_view source, bool tabs, const ReadOptions& options)
        : rules_(source, options), tabs_(tabs) {}

    Result<PrimerList> Parse(std::string_view text) && {
        const Status read = rules_.ForEachLine(
            text, [this](std::string_view line, std::size_t number) { return Line(line, number); });
        if (!read) return read.error();
        return std::move(rules_).Finish(haveHeader_ ? "" : " (and no header row)");
    }

  private:
    Status Line(std::string_view text, std::size_t line) {
        line_ = line;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty()) return Ok{};
        if (!haveHeader_ && trimmed.front() == '#') return Ok{};
        std::vector<Field> fields;
        if (Status split = Split(text, fields); !split) return split;
        if (!haveHeader_) return Header(fields);
        return Row(fields);
    }

    // Splits a line into fields; double-quoted fields lose their quotes, and a
    // doubled quote inside stands for one.
    Status Split(std::string_view text, std::vector<Field>& fields) {
        if (!tabs_ && !haveHeader_) {
            // A spreadsheet set to a comma as decimal separator writes semicolons.
            delimiter_ =
                text.find(',') == std::string_view::npos && text.find(';') != std::string_view::npos
                    ? ';'
                    : ',';
        }
        const char delimiter = tabs_ ? '\t' : delimiter_;
        std::size_t pos = 0;
        for (;;) {
            Field field;
            field.column = fields.size() + 1;
            // Blanks before a quote do not count.
            std::size_t p = pos;
            while (p < text.size() && text[p] == ' ') ++p;
            if (p < text.size() && text[p] == '"') {
                const std::size_t open = p;
                ++p;
                bool closed = false;
                while (p < text.size()) {
                    if (text[p] == '"') {
                        if (p + 1 < text.size() && text[p + 1] == '"') {
                            field.text.push_back('"');
                            p += 2;
                            continue;
                        }
                        closed = true;
                        ++p;
                        break;
                    }
                    field.text.push_back(text[p++]);
                }
                if (!closed) {
                    return rules_.At(
                        kBadQuote, line_, field.column,
                        fmt::format("the quote at character {} is not closed on its line",
                                    open + 1));
                }
                while (p < text.size() && text[p] == ' ') ++p;
                if (p < text.size() && text[p] != delimiter) {
                    return rules_.At(
                        kBadQuote, line_, field.column,
                        fmt::format("text follows the closing quote at character {}", p));
                }
            } else {
                const std::size_t end = std::min(text.find(delimiter, pos), text.size());
                field.text.assign(text.substr(pos, end - pos));
                p = end;
            }
            fields.push_back(std::move(field));
            if (p >= text.size()) break;
            pos = p + 1;  // past the delimiter
        }
        return Ok{};
    }

    Status Header(const std::vector<Field>& fields) {
        haveHeader_ = true;
        auto find = [&](std::span<const std::string_view> words) -> std::optional<std::size_t> {
            for (std::string_view word : words)
                for (const Field& f : fields)
                    if (HeaderWord(f.text) == word) return f.column - 1;
            return std::nullopt;
        };
        const auto name = find(kNameWords);
        const auto sequence = find(kSequenceWords);
        if (!name || !sequence) {
            const bool neither = !name && !sequence;
            return rules_.At(
                kMissingColumn, line_,
                fmt::format(
                    "the header row names no {} column{} (read as {}, the first line that is "
                    "not empty or a '#' comment is the header){}{}",
                    neither ? "name or sequence" : (name ? "sequence" : "name"), neither ? "s" : "",
                    tabs_ ? "TSV" : "CSV",
                    !name ? fmt::format("; a name column is called one of {}", WordList(kNameWords))
                          : "",
                    !sequence ? fmt::format("; a sequence column is called one of {}",
                                            WordList(kSequenceWords))
                              : ""));
        }
        nameColumn_ = *name;
        sequenceColumn_ = *sequence;
        poolColumn_ = find(kPoolWords);
        ampliconColumn_ = find(kAmpliconWords);
        tailColumn_ = find(kTailWords);
        // Both match a header word, so they hold letters, blanks, '_' and '-' only.
        nameHeader_ = Trim(fields[*name].text);
        sequenceHeader_ = Trim(fields[*sequence].text);
        return Ok{};
    }

    Status Row(const std::vector<Field>& fields) {
        for (auto [column, header] :
             {std::pair{nameColumn_, nameHeader_}, std::pair{sequenceColumn_, sequenceHeader_}}) {
            if (column >= fields.size()) {
                return rules_.At(
                    kMissingColumn, line_, column + 1,
                    fmt::format("the row has {} column{}; \"{}\" is column {}", fields.size(),
                                fields.size() == 1 ? "" : "s", header, column + 1));
            }
        }
        PrimerSite site;
        // A row that ends before an optional column leaves it unset.
        if (poolColumn_ && *poolColumn_ < fields.size())
            site.pool = Trim(fields[*poolColumn_].text);
        if (ampliconColumn_ && *ampliconColumn_ < fields.size())
            site.amplicon = Trim(fields[*ampliconColumn_].text);
        if (tailColumn_ && *tailColumn_ < fields.size()) {
            for (char c : Trim(fields[*tailColumn_].text))
                if (c != ' ') site.tail.push_back(c);
        }
        return AddTablePrimer(rules_, Trim(fields[nameColumn_].text), fields[sequenceColumn_].text,
                              sequenceHeader_, line_, sequenceColumn_ + 1, std::move(site));
    }

    PrimerFileRules rules_;
    const bool tabs_;
    std::size_t line_ = 1;
    bool haveHeader_ = false;
    char delimiter_ = ',';
    std::size_t nameColumn_ = 0;      // 0-based
    std::size_t sequenceColumn_ = 0;  // 0-based
    std::optional<std::size_t> poolColumn_;
    std::optional<std::size_t> ampliconColumn_;
    std::optional<std::size_t> tailColumn_;
    std::string nameHeader_;
    std::string sequenceHeader_;
};

}  // namespace

Result<PrimerList> TsvFormat::Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options) {
    return DelimitedParser(sourceName, /*tabs=*/true, options).Parse(text);
}

Result<PrimerList> CsvFormat::Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options) {
    return DelimitedParser(sourceName, /*tabs=*/false, options).Parse(text);
}

}  // namespace vantrel::detail
