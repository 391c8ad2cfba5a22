// TSV and CSV primer tables: a header row naming a name and a sequence column.
#include "core/primers/delimited_format.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdint>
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
// Matching works as for the name words: the earliest word in this list that any header cell
// matches decides the column, whatever that column's position.
constexpr std::array<std::string_view, 7> kSequenceWords{
    "seq",      "sequence", "primer_sequence", "primer_seq", "primersequence", "oligo_sequence",
    "oligo_seq"};

// Optional columns: the tube a primer goes in, and the amplicon it belongs to.
constexpr std::array<std::string_view, 3> kPoolWords{"pool", "primer_pool", "pool_name"};
// Like the pool words, these are looked up after a header has both a name and a sequence column;
// when none matches, the column stays unset.
constexpr std::array<std::string_view, 3> kAmpliconWords{"amplicon", "amplicon_name",
                                                         "amplicon_id"};
// A tail cell has its blanks removed in Row, so "AC GT" becomes "ACGT".
constexpr std::array<std::string_view, 3> kTailWords{"tail", "adapter", "tail_sequence"};
// Where a primer sits, in BED's convention: 0-based start, exclusive end. A
// table without a reference column holds one reference; one without both a
// start and an end column has no places.
constexpr std::array<std::string_view, 3> kReferenceWords{"reference", "chrom", "chromosome"};
// A start column is kept only when an end column is also found; Header clears both otherwise.
constexpr std::array<std::string_view, 2> kStartWords{"start", "chromstart"};
constexpr std::array<std::string_view, 2> kEndWords{"end", "chromend"};
// Coordinates are accepted up to this value, inclusive; Place caps the digit count at 16 so that
// accumulating the number cannot overflow int64 before this comparison.
constexpr std::int64_t kMostCoordinate = std::int64_t{1} << 53;

// A header cell as a word: trimmed, lower case, blanks and hyphens as '_'.
std::string HeaderWord(std::string_view cell) {
    // For example, " Primer-Name " becomes "primer_name" and matches kNameWords.
    std::string word(Trim(cell));
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ' || c == '-') c = '_';
    }
    return word;
}

// Joins words with ", " for error messages, e.g. {"pool", "primer_pool"} gives "pool,
// primer_pool".
std::string WordList(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view w : words) out += fmt::format("{}{}", out.empty() ? "" : ", ", w);
    return out;
}

// The column is kept with the text so messages can point at the field even after quotes are
// stripped.
struct Field {
    std::string text;
    std::size_t column = 0;  // 1-based
};

// One parser per call: the first line that is neither blank nor a '#' comment is the header, and
// every later non-blank line is a row handed to rules_.
class DelimitedParser {
  public:
    DelimitedParser(std::string_view source, bool tabs, const ReadOptions& options)
        : rules_(source, options), tabs_(tabs) {}

    // Rvalue-qualified because Finish moves rules_ out; the note is appended to the "holds no
    // primer sequence" message when not even a header was found.
    Result<PrimerList> Parse(std::string_view text) && {
        const Status read = rules_.ForEachLine(
            text, [this](std::string_view line, std::size_t number) { return Line(line, number); });
        if (!read) return read.error();
        return std::move(rules_).Finish(haveHeader_ ? "" : " (and no header row)");
    }

  private:
    // '#' lines are skipped only before the header; after it, such a line is parsed as a row.
    Status Line(std::string_view text, std::size_t line) {
        line_ = line;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty()) return Ok{};
        if (!haveHeader_ && trimmed.front() == '#') return Ok{};
        std::vector<Field> fields;
        // The untrimmed line is split, so unquoted fields keep surrounding blanks until Row trims
        // them.
        if (Status split = Split(text, fields); !split) return split;
        if (!haveHeader_) return Header(fields);
        return Row(fields);
    }

    // Splits a line into fields; double-quoted fields lose their quotes, and a
    // doubled quote inside stands for one.
    Status Split(std::string_view text, std::vector<Field>& fields) {
        // Runs on each line until the header is read, so the header line fixes the delimiter:
        // "name;seq" gives ';', while "name,seq;x" gives ','.
        if (!tabs_ && !haveHeader_) {
            // A spreadsheet set to a comma as decimal separator writes semicolons.
            delimiter_ =
                text.find(',') == std::string_view::npos && text.find(';') != std::string_view::npos
                    ? ';'
                    : ',';
        }
        const char delimiter = tabs_ ? '\t' : delimiter_;
        std::size_t pos = 0;
        // Each pass reads one field; a trailing delimiter yields a final empty field, so "a,b,"
        // splits into "a", "b" and "".
        for (;;) {
            Field field;
            field.column = fields.size() + 1;
            // Blanks before a quote do not count.
            std::size_t p = pos;
            while (p < text.size() && text[p] == ' ') ++p;
            // Leading blanks are skipped only when a quote follows; an unquoted field keeps them
            // from pos.
            if (p < text.size() && text[p] == '"') {
                const std::size_t open = p;
                ++p;
                bool closed = false;
                while (p < text.size()) {
                    if (text[p] == '"') {
                        // A doubled quote stands for one, so "a""b" reads as a"b.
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
                // A quoted field cannot span lines, because ForEachLine hands over one line at a
                // time.
                if (!closed) {
                    return rules_.At(
                        kBadQuote, line_, field.column,
                        fmt::format("the quote at character {} is not closed on its line",
                                    open + 1));
                }
                while (p < text.size() && text[p] == ' ') ++p;
                // After the closing quote and any blanks, only the delimiter or the line end may
                // follow.
                if (p < text.size() && text[p] != delimiter) {
                    return rules_.At(
                        kBadQuote, line_, field.column,
                        fmt::format("text follows the closing quote at character {}", p));
                }
            } else {
                // A missing delimiter makes find return npos, which min turns into the line's end.
                const std::size_t end = std::min(text.find(delimiter, pos), text.size());
                field.text.assign(text.substr(pos, end - pos));
                p = end;
            }
            fields.push_back(std::move(field));
            // Otherwise p sits on the delimiter, and the next field starts just past it.
            if (p >= text.size()) break;
            pos = p + 1;  // past the delimiter
        }
        return Ok{};
    }

    // find loops over words outside and fields inside, returning a 0-based index; when two columns
    // carry the same word, the leftmost wins.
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
        // The message names whichever of the two columns is missing and lists the words each could
        // have been called.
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
        referenceColumn_ = find(kReferenceWords);
        startColumn_ = find(kStartWords);
        endColumn_ = find(kEndWords);
        // A start without an end (or the reverse) is some other table's
        // column, read before places were: it stays ignored, as it was.
        if (!startColumn_ || !endColumn_) startColumn_ = endColumn_ = referenceColumn_ = {};
        // Both match a header word, so they hold letters, blanks, '_' and '-' only.
        nameHeader_ = Trim(fields[*name].text);
        // Kept for messages: Row names it when a row is too short, and it is the label in "the
        // Sequence is empty".
        sequenceHeader_ = Trim(fields[*sequence].text);
        return Ok{};
    }

    // For example, with header "name,seq" the row "p1" is refused with "the row has 1 column;
    // "seq" is column 2".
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
        // Optional columns a short row does not reach stay unset rather than failing the row.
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
        // Coordinates are checked before AddTablePrimer, so a row with a bad place is never added.
        if (Status placed = Place(fields, site); !placed) return placed;
        // The name is trimmed, but the sequence is passed as is; Add later drops its spaces. The
        // column is 1-based for messages.
        return AddTablePrimer(rules_, Trim(fields[nameColumn_].text), fields[sequenceColumn_].text,
                              sequenceHeader_, line_, sequenceColumn_ + 1, std::move(site));
    }

    // A row with its start and end left empty has no place; one with only
    // one of them is refused, as is an end before its start.
    Status Place(const std::vector<Field>& fields, PrimerSite& site) {
        // startColumn_ is set only together with endColumn_, so both dereferences below are valid.
        if (!startColumn_) return Ok{};
        // A row shorter than the column reads as an empty cell.
        auto cell = [&](std::optional<std::size_t> column) -> std::string_view {
            return column && *column < fields.size() ? Trim(fields[*column].text)
                                                     : std::string_view{};
        };
        const std::string_view start = cell(startColumn_);
        const std::string_view end = cell(endColumn_);
        // Both empty means no place, and the reference cell is then not looked at.
        if (start.empty() && end.empty()) return Ok{};
        std::int64_t values[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const std::string_view text = i == 0 ? start : end;
            const std::size_t column = (i == 0 ? *startColumn_ : *endColumn_) + 1;
            const char* what = i == 0 ? "start" : "end";
            if (text.empty())
                return rules_.At(kBadField, line_, column,
                                 fmt::format("the {} is empty where the {} is given", what,
                                             i == 0 ? "end" : "start"));
            // Only digits are allowed, so "-1", "1e5" and "12.0" are refused.
            if (text.find_first_not_of("0123456789") != std::string_view::npos || text.size() > 16)
                return rules_.At(kBadField, line_, column,
                                 fmt::format("the {} {} is not a whole number from 0 to {}", what,
                                             QuoteFound(text), kMostCoordinate));
            for (char c : text) values[i] = values[i] * 10 + (c - '0');
            if (values[i] > kMostCoordinate)
                return rules_.At(kBadField, line_, column,
                                 fmt::format("the {} {} is not a whole number from 0 to {}", what,
                                             QuoteFound(text), kMostCoordinate));
        }
        // The end is exclusive: start 100 with end 100 is refused, while end 101 covers one base.
        if (values[1] <= values[0])
            return rules_.At(kBadField, line_, *endColumn_ + 1,
                             fmt::format("the end {} is not past the start {} (the end is "
                                         "exclusive, as in BED)",
                                         values[1], values[0]));
        site.start = values[0];
        site.end = values[1];
        // Without a reference column, site.reference is left as it was.
        if (referenceColumn_) {
            site.reference = std::string(cell(referenceColumn_));
            if (site.reference.empty())
                return rules_.At(kBadField, line_, *referenceColumn_ + 1,
                                 "the reference is empty where a start and an end are given");
        }
        return Ok{};
    }

    PrimerFileRules rules_;
    const bool tabs_;
    // The current line number, used in every message this parser raises.
    std::size_t line_ = 1;
    bool haveHeader_ = false;
    // For CSV only; it is fixed once the header line has been split.
    char delimiter_ = ',';
    std::size_t nameColumn_ = 0;      // 0-based
    std::size_t sequenceColumn_ = 0;  // 0-based
    std::optional<std::size_t> poolColumn_;
    std::optional<std::size_t> ampliconColumn_;
    std::optional<std::size_t> tailColumn_;
    std::optional<std::size_t> referenceColumn_;
    // Set only when the end column is set as well.
    std::optional<std::size_t> startColumn_;
    std::optional<std::size_t> endColumn_;
    std::string nameHeader_;
    std::string sequenceHeader_;
};

}  // namespace

// Each call builds a fresh parser, so no state carries over between files.
Result<PrimerList> TsvFormat::Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options) {
    return DelimitedParser(sourceName, /*tabs=*/true, options).Parse(text);
}

Result<PrimerList> CsvFormat::Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options) {
    return DelimitedParser(sourceName, /*tabs=*/false, options).Parse(text);
}

}  // namespace vantrel::detail
