#include "core/primers/table_reader.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel {
namespace {

constexpr std::array<std::pair<PrimerFileFormat, std::string_view>, 4> kFormatNames{{
    {PrimerFileFormat::List, "list"},
    {PrimerFileFormat::Bed, "bed"},
    {PrimerFileFormat::Tsv, "tsv"},
    {PrimerFileFormat::Csv, "csv"},
}};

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

constexpr std::size_t kBedColumns = 7;
constexpr std::size_t kBedReference = 0;  // 0-based: column 1
constexpr std::size_t kBedName = 3;       // column 4
constexpr std::size_t kBedPool = 4;       // column 5
constexpr std::size_t kBedStrand = 5;     // column 6
constexpr std::size_t kBedSequence = 6;   // column 7

std::string Quoted(std::string_view name) {
    return fmt::format("\"{}\"", name);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsForeignControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A header cell as a word: trimmed, lower case, blanks and hyphens as '_'.
std::string HeaderWord(std::string_view cell) {
    std::string word = Lower(Trim(cell));
    for (char& c : word)
        if (c == ' ' || c == '-') c = '_';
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

class TableParser {
  public:
    TableParser(std::string_view source, PrimerFileFormat format, const ReadOptions& options)
        : source_(source), format_(format), options_(options) {}

    Result<PrimerList> Parse(std::string_view text) {
        if (text.size() > options_.maxFileBytes) {
            return Error{kFileTooLarge,
                         fmt::format("{} is {} bytes long; a primer file may hold at most {}",
                                     Quoted(source_), text.size(), options_.maxFileBytes)};
        }
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

        std::size_t start = 0;
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            const bool atEnd = pos == text.size();
            const char c = atEnd ? '\n' : text[pos];
            if (c != '\n' && c != '\r') continue;
            if (auto error = Line(text.substr(start, pos - start))) return *error;
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            ++line_;
            start = pos + 1;
        }
        if (list_.sequences.empty()) {
            return Error{kNoSequences, fmt::format("{} holds no primer{}", Quoted(source_),
                                                   format_ != PrimerFileFormat::Bed && !haveHeader_
                                                       ? " (and no header row)"
                                                       : "")};
        }
        list_.fileName.assign(source_);
        return std::move(list_);
    }

  private:
    Error At(int code, std::size_t column, std::string_view what) const {
        return Error{
            code, fmt::format("{}, line {}, column {}: {}", Quoted(source_), line_, column, what)};
    }
    Error AtLine(int code, std::string_view what) const {
        return Error{code, fmt::format("{}, line {}: {}", Quoted(source_), line_, what)};
    }

    std::optional<Error> Line(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (IsForeignControl(c)) {
                return AtLine(kNotText,
                              fmt::format("control byte 0x{:02X} at character {}; this is "
                                          "not a text file",
                                          c, i + 1));
            }
        }
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty()) return std::nullopt;
        if (format_ == PrimerFileFormat::Bed) {
            if (trimmed.front() == '#' || trimmed.starts_with("track") ||
                trimmed.starts_with("browser"))
                return std::nullopt;
            return BedLine(text);
        }
        if (!haveHeader_ && trimmed.front() == '#') return std::nullopt;
        std::vector<Field> fields;
        if (auto error = Split(text, fields)) return error;
        if (!haveHeader_) return Header(fields);
        return TableRow(fields);
    }

    std::optional<Error> BedLine(std::string_view text) {
        std::vector<Field> fields;
        std::size_t start = 0;
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            if (pos < text.size() && text[pos] != '\t') continue;
            fields.push_back({std::string(text.substr(start, pos - start)), fields.size() + 1});
            start = pos + 1;
        }
        if (fields.size() < kBedColumns) {
            return At(kMissingColumn, fields.size() + 1,
                      fmt::format("the line has {} column{}; a primer BED line has 7, separated by "
                                  "tabs: chrom, start, end, name, pool, strand, sequence",
                                  fields.size(), fields.size() == 1 ? "" : "s"));
        }
        for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
            const std::string_view value = Trim(fields[i].text);
            const bool digits =
                !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
            if (!digits) {
                return At(kBadField, i + 1,
                          fmt::format("the {} coordinate \"{}\" is not a whole number",
                                      i == 1 ? "start" : "end", fields[i].text));
            }
        }
        PrimerSite site;
        site.reference = Trim(fields[kBedReference].text);
        site.start = ParseCoordinate(fields[1].text);
        site.end = ParseCoordinate(fields[2].text);
        const std::string_view strand = Trim(fields[kBedStrand].text);
        if (strand == "+" || strand == "-") site.strand = strand.front();
        site.pool = Trim(fields[kBedPool].text);
        return AddPrimer(fields[kBedName], fields[kBedSequence], "sequence", std::move(site));
    }

    // Digits only, checked by the caller; a number past the range counts as unknown.
    static std::int64_t ParseCoordinate(std::string_view text) {
        text = Trim(text);
        std::int64_t value = 0;
        for (char c : text) {
            if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    // Splits a TSV or CSV line into fields; double-quoted fields lose their
    // quotes, and a doubled quote inside stands for one.
    std::optional<Error> Split(std::string_view text, std::vector<Field>& fields) {
        if (format_ == PrimerFileFormat::Csv && !haveHeader_) {
            // A spreadsheet set to a comma as decimal separator writes semicolons.
            delimiter_ =
                text.find(',') == std::string_view::npos && text.find(';') != std::string_view::npos
                    ? ';'
                    : ',';
        }
        const char delimiter = format_ == PrimerFileFormat::Tsv ? '\t' : delimiter_;
        std::size_t pos = 0;
        for (;;) {
            Field field;
            field.column = fields.size() + 1;
            // Blanks before a quote do not count; a tab is a blank only in CSV.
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
                    return At(kBadQuote, field.column,
                              fmt::format("the quote at character {} is not closed on its line",
                                          open + 1));
                }
                while (p < text.size() && text[p] == ' ') ++p;
                if (p < text.size() && text[p] != delimiter) {
                    return At(kBadQuote, field.column,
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
        return std::nullopt;
    }

    std::optional<Error> Header(const std::vector<Field>& fields) {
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
            return AtLine(
                kMissingColumn,
                fmt::format(
                    "the header row names no {} column{} (read as {}, the first line that is "
                    "not empty or a '#' comment is the header){}{}",
                    neither ? "name or sequence" : (name ? "sequence" : "name"), neither ? "s" : "",
                    format_ == PrimerFileFormat::Tsv ? "TSV" : "CSV",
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
        nameHeader_ = Trim(fields[*name].text);
        sequenceHeader_ = Trim(fields[*sequence].text);
        return std::nullopt;
    }

    std::optional<Error> TableRow(const std::vector<Field>& fields) {
        for (auto [column, header] :
             {std::pair{nameColumn_, nameHeader_}, std::pair{sequenceColumn_, sequenceHeader_}}) {
            if (column >= fields.size()) {
                return At(kMissingColumn, column + 1,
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
        return AddPrimer(fields[nameColumn_], fields[sequenceColumn_], sequenceHeader_,
                         std::move(site));
    }

    std::optional<Error> AddPrimer(const Field& name, const Field& sequenceField,
                                   std::string_view sequenceHeader, PrimerSite site) {
        if (static_cast<int>(list_.sequences.size()) >= options_.capacity) {
            return AtLine(kTooManyPrimers, fmt::format("more than {} primers; the limit is {}",
                                                       options_.capacity, options_.capacity));
        }
        std::string sequence;
        sequence.reserve(sequenceField.text.size());
        for (char c : sequenceField.text)
            if (c != ' ') sequence.push_back(c);
        const std::string_view label = sequenceHeader;
        if (sequence.empty())
            return At(kBadField, sequenceField.column, fmt::format("the {} is empty", label));
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const auto c = static_cast<unsigned char>(sequence[i]);
            if (!std::isalpha(c)) {
                return At(kBadField, sequenceField.column,
                          fmt::format("the {} \"{}\" holds '{}', which is no base letter", label,
                                      Trim(sequenceField.text), sequence[i]));
            }
        }
        if (sequence.size() > kMaxSequenceLength) {
            return At(kSequenceTooLong, sequenceField.column,
                      fmt::format("primer {} \"{}\" is {} characters long; the limit is {}",
                                  list_.sequences.size() + 1, Trim(name.text), sequence.size(),
                                  kMaxSequenceLength));
        }
        list_.names.emplace_back(Trim(name.text));
        list_.sequences.push_back(std::move(sequence));
        site.line = line_;
        list_.sites.push_back(std::move(site));
        return std::nullopt;
    }

    std::string_view source_;
    PrimerFileFormat format_;
    const ReadOptions& options_;
    PrimerList list_;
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

std::string_view FormatName(PrimerFileFormat format) {
    for (const auto& [f, name] : kFormatNames)
        if (f == format) return name;
    return "list";
}

std::optional<PrimerFileFormat> ParsePrimerFileFormat(std::string_view name) {
    const std::string lower = Lower(name);
    for (const auto& [f, n] : kFormatNames)
        if (n == lower) return f;
    return std::nullopt;
}

PrimerFileFormat FormatForPath(const std::filesystem::path& path) {
    const std::string ext = Lower(path.extension().string());
    if (ext == ".bed") return PrimerFileFormat::Bed;
    if (ext == ".tsv") return PrimerFileFormat::Tsv;
    if (ext == ".csv") return PrimerFileFormat::Csv;
    return PrimerFileFormat::List;
}

Result<PrimerList> ParsePrimerTable(std::string_view text, std::string_view sourceName,
                                    PrimerFileFormat format, const ReadOptions& options) {
    if (format == PrimerFileFormat::List) return ParsePrimerText(text, sourceName, options);
    return TableParser(sourceName, format, options).Parse(text);
}

Result<PrimerList> ReadPrimerTable(const std::filesystem::path& path, PrimerFileFormat format,
                                   const ReadOptions& options) {
    if (format == PrimerFileFormat::List) return ReadPrimerFile(path, options);
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    return ParsePrimerTable(*text, path.string(), format, options);
}

Result<PrimerList> ReadAnyPrimerFile(const std::filesystem::path& path,
                                     std::optional<PrimerFileFormat> format,
                                     const ReadOptions& options) {
    return ReadPrimerTable(path, format.value_or(FormatForPath(path)), options);
}

}  // namespace vantrel
