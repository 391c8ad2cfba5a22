/*
 * Writes the pools chosen for each amplicon back into the primer file they came from.
 * TableWithPools maps each primer's source line number to its amplicon's pool. It then walks the
 * text line by line, keeping every line ending and any UTF-8 byte order mark, and rewrites only
 * the lines that hold a primer: BED column 5 in place, or in a TSV or CSV table the field under
 * the pool heading, which is added when the header has none. SplitFields and HeaderWord find that
 * heading's column, and ListAsTable builds a fresh TSV when there is no table to edit.
 */
#include "core/pools/pool_table.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel {
namespace {

// Byte offsets into the line, end exclusive; a span includes its field's leading spaces and
// quotes, so replacing it replaces the whole cell.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Field spans of a TSV or CSV line; a double-quoted field runs to its closing quote.
std::vector<Span> SplitFields(std::string_view line, char delimiter) {
    std::vector<Span> fields;
    std::size_t pos = 0;
    for (;;) {
        // Leading spaces are skipped only to spot an opening quote; the recorded span still starts
        // at pos.
        std::size_t p = pos;
        while (p < line.size() && line[p] == ' ') ++p;
        if (p < line.size() && line[p] == '"') {
            ++p;
            while (p < line.size()) {
                if (line[p] == '"') {
                    // A doubled quote is an escaped quote inside the field, not its end; an
                    // unclosed quote runs to the end of the line.
                    if (p + 1 < line.size() && line[p + 1] == '"') {
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                ++p;
            }
            p = std::min(line.find(delimiter, p), line.size());
        } else {
            p = std::min(line.find(delimiter, pos), line.size());
        }
        fields.push_back({pos, p});
        // A trailing delimiter yields one more, empty field, and an empty line yields a single
        // empty span, so the result is never empty.
        if (p >= line.size()) break;
        pos = p + 1;
    }
    return fields;
}

// Normalises a header cell for matching: quotes dropped, spaces and hyphens turned into
// underscores, letters lowercased and outer underscores trimmed, so ` "Primer-Pool" ` gives
// primer_pool; a cell of only quotes, spaces or hyphens gives an empty word.
std::string HeaderWord(std::string_view cell) {
    std::string word;
    for (char c : cell) {
        if (c == '"') continue;
        word.push_back(c == ' ' || c == '-'
                           ? '_'
                           : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    const auto first = word.find_first_not_of('_');
    const auto last = word.find_last_not_of('_');
    return first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
}

bool IsPoolWord(std::string_view word) {
    return word == "pool" || word == "primer_pool" || word == "pool_name";
}

std::string ListAsTable(const PrimerList& primers, const AmpliconSet& set,
                        std::span<const int> poolOf) {
    // Tabs in names would shift the columns, so they become spaces; sequences go out unchanged.
    auto clean = [](std::string text) {
        std::replace(text.begin(), text.end(), '\t', ' ');
        return text;
    };
    std::string out = "name\tsequence\tamplicon\tpool\n";
    for (int i = 0; i < primers.count(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        const int a = set.ampliconOf[u];
        // Pools are kept 0-based and written from 1.
        out += clean(primers.names[u]) + '\t' + primers.sequences[u] + '\t' +
               clean(set.amplicons[static_cast<std::size_t>(a)].name) + '\t' +
               std::to_string(poolOf[static_cast<std::size_t>(a)] + 1) + '\n';
    }
    return out;
}

}  // namespace

std::string TableWithPools(std::string_view text, PrimerFileFormat format,
                           const PrimerList& primers, const AmpliconSet& set,
                           std::span<const int> poolOf) {
    // Without one site per primer the lines can't be matched to primers, so the file is rebuilt as
    // a list table instead.
    if (format == PrimerFileFormat::List || primers.sites.size() != primers.names.size())
        return ListAsTable(primers, set, poolOf);

    // The pool of each primer line, by its line number as the reader counted.
    std::unordered_map<std::size_t, std::string> poolAt;
    for (std::size_t i = 0; i < primers.sites.size(); ++i)
        poolAt[primers.sites[i].line] =
            std::to_string(poolOf[static_cast<std::size_t>(set.ampliconOf[i])] + 1);

    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // The byte order mark is copied through ahead of everything, so the first header cell is
    // matched without it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        out.append(text.substr(0, 3));
        text.remove_prefix(3);
    }
    const bool bed = format == PrimerFileFormat::Bed;
    // BED lines are edited by tab position, so the delimiter matters only for TSV and CSV.
    char delimiter = format == PrimerFileFormat::Tsv ? '\t' : ',';
    bool haveHeader = false;
    std::optional<std::size_t> poolColumn;
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        const bool atEnd = pos == text.size();
        // Lines end at \n, \r\n or a lone \r; the ending is copied back unchanged after the body.
        if (!atEnd && text[pos] != '\n' && text[pos] != '\r') continue;
        std::size_t next = pos;
        if (!atEnd)
            next = text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2
                                                                                       : pos + 1;
        const std::string_view body = text.substr(start, pos - start);
        const std::string_view ending = text.substr(pos, next - pos);
        std::string_view trimmed = body;
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove_prefix(1);

        const auto pool = poolAt.find(line);
        if (bed && pool != poolAt.end()) {
            // Column 5, between the fourth and the fifth tab; the reader saw seven columns.
            std::size_t begin = 0;
            for (int tab = 0; tab < 4; ++tab) begin = body.find('\t', begin) + 1;
            const std::size_t end = body.find('\t', begin);
            std::string edited(body);
            edited.replace(begin, end - begin, pool->second);
            out += edited;
        } else if (!bed && !haveHeader && !trimmed.empty() && trimmed.front() != '#') {
            haveHeader = true;
            // A CSV header with semicolons but no comma makes the whole table semicolon-separated,
            // header and later rows alike.
            if (format == PrimerFileFormat::Csv && body.find(',') == std::string_view::npos &&
                body.find(';') != std::string_view::npos)
                delimiter = ';';
            const auto fields = SplitFields(body, delimiter);
            for (std::size_t c = 0; c < fields.size() && !poolColumn; ++c)
                if (IsPoolWord(
                        HeaderWord(body.substr(fields[c].begin, fields[c].end - fields[c].begin))))
                    poolColumn = c;
            out += body;
            // With no pool heading, a column is added at the end and primer rows get their pool
            // there.
            if (!poolColumn) {
                poolColumn = fields.size();
                out += delimiter;
                out += "pool";
            }
        } else if (!bed && pool != poolAt.end()) {
            const auto fields = SplitFields(body, delimiter);
            std::string edited(body);
            // The pool cell is overwritten whole, quotes and leading spaces included, keeping the
            // bytes around it.
            if (*poolColumn < fields.size()) {
                const Span f = fields[*poolColumn];
                edited.replace(f.begin, f.end - f.begin, pool->second);
            } else {
                // A short row is padded with empty fields up to the pool column: with 3 fields and
                // the pool column at 4, two delimiters and the pool turn a,b,c into a,b,c,,1.
                edited.append(*poolColumn - fields.size() + 1, delimiter);
                edited += pool->second;
            }
            out += edited;
        } else {
            // Comments, blank lines and rows with no primer pass through untouched.
            out += body;
        }
        out += ending;
        if (atEnd) break;
        ++line;
        start = next;
        // The loop's increment then lands pos on the next line's first byte; with \r\n that skips
        // both bytes.
        pos = next - 1;
    }
    return out;
}

}  // namespace vantrel
