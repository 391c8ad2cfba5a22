/*
 * Picks a parser for a primer file from one table of formats, where each entry holds the format's
 * enum value, its lower-case name, its extensions and its parse function. FormatName,
 * ParsePrimerFileFormat, PrimerFileExtensions and FormatForPath all search that one table, so
 * adding a format means adding an entry. ParsePrimers hands text to the entry's parser.
 * ReadPrimers first loads the bytes with ReadPrimerFileText, then parses them in the given format
 * or the one the extension names.
 */
#include "core/primers/read_primers.hpp"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/primers/bed_format.hpp"
#include "core/primers/delimited_format.hpp"
#include "core/primers/fasta_format.hpp"
#include "core/primers/list_format.hpp"

namespace vantrel {
namespace {

using Parser = Result<PrimerList> (*)(std::string_view, std::string_view, const ReadOptions&);

// One row of kFormats, built by EntryOf from a format type's static members; parse takes the text,
// the source name and the options.
struct FormatEntry {
    PrimerFileFormat format;
    std::string_view name;
    std::span<const std::string_view> extensions;
    Parser parse;
};

template <typename Format>
constexpr FormatEntry EntryOf() {
    return {Format::kFormat, Format::kName, Format::kExtensions, &Format::Parse};
}

// Every format Vantrel reads, each carrying its name and extensions; the list
// file comes first, as it is what a file of any other extension reads as.
constexpr std::array kFormats{
    EntryOf<detail::ListFormat>(), EntryOf<detail::BedFormat>(),   EntryOf<detail::TsvFormat>(),
    EntryOf<detail::CsvFormat>(),  EntryOf<detail::FastaFormat>(),
};

// A linear search; a value that matches no entry falls back to the first entry, the list format,
// so callers always get an entry.
const FormatEntry& EntryFor(PrimerFileFormat format) {
    for (const FormatEntry& entry : kFormats)
        if (entry.format == format) return entry;
    return kFormats.front();
}

// Byte-wise ASCII lower case; the cast to unsigned char keeps tolower defined for bytes above
// 0x7F.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string_view FormatName(PrimerFileFormat format) {
    return EntryFor(format).name;
}

// Matches names regardless of case: "BED" lowers to "bed" and yields Bed, while an unknown name
// yields nullopt.
std::optional<PrimerFileFormat> ParsePrimerFileFormat(std::string_view name) {
    const std::string lower = Lower(name);
    for (const FormatEntry& entry : kFormats)
        if (entry.name == lower) return entry.format;
    return std::nullopt;
}

// Built once on the first call, in kFormats order; the span stays valid because the vector is a
// function-local static.
std::span<const PrimerFileExtension> PrimerFileExtensions() {
    static const std::vector<PrimerFileExtension> extensions = [] {
        std::vector<PrimerFileExtension> all;
        for (const FormatEntry& entry : kFormats)
            for (std::string_view extension : entry.extensions)
                all.push_back({extension, entry.format});
        return all;
    }();
    return extensions;
}

// path.extension() keeps its dot, as the listed extensions do, so "primers.BED" gives ".bed" and
// reads as Bed; an extension that is not listed reads as List.
PrimerFileFormat FormatForPath(const std::filesystem::path& path) {
    const std::string ext = Lower(path.extension().string());
    for (const PrimerFileExtension& known : PrimerFileExtensions())
        if (known.extension == ext) return known.format;
    return PrimerFileFormat::List;
}

Result<PrimerList> ParsePrimers(std::string_view text, std::string_view sourceName,
                                PrimerFileFormat format, const ReadOptions& options) {
    return EntryFor(format).parse(text, sourceName, options);
}

Result<PrimerList> ReadPrimers(const std::filesystem::path& path,
                               std::optional<PrimerFileFormat> format, const ReadOptions& options) {
    // At most maxFileBytes + 1 bytes come back, so a file over the limit is still visible as such;
    // a read error returns before any parsing.
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    // The path string is the source name that messages quote, and a format given by the caller
    // takes precedence over the extension.
    return ParsePrimers(*text, path.string(), format.value_or(FormatForPath(path)), options);
}

}  // namespace vantrel
