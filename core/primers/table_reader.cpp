/*
 * Routes a primer file to the parser for its format: BED, TSV, CSV and FASTA text go to the detail
 * parsers, and list text goes to ParsePrimerText, or to ReadPrimerFile when read from disk. The
 * format comes from the caller or, if none is given, from the extension table, searched regardless
 * of case; an unlisted extension reads as a list file. Format names and extensions live in two
 * fixed tables, which FormatName, ParsePrimerFileFormat and FormatForPath search.
 */
#include "core/primers/table_reader.hpp"

#include <array>
#include <cctype>
#include <string>

#include "core/primers/primer_file.hpp"

namespace vantrel {
namespace {

// ParsePrimerFileFormat compares lower-cased input against these names, so each name here must
// stay lower case.
constexpr std::array<std::pair<PrimerFileFormat, std::string_view>, 5> kFormatNames{{
    {PrimerFileFormat::List, "list"},
    {PrimerFileFormat::Bed, "bed"},
    {PrimerFileFormat::Tsv, "tsv"},
    {PrimerFileFormat::Csv, "csv"},
    {PrimerFileFormat::Fasta, "fasta"},
}};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string_view FormatName(PrimerFileFormat format) {
    for (const auto& [f, name] : kFormatNames)
        if (f == format) return name;
    // An enum value missing from the table gets the name "list".
    return "list";
}

std::optional<PrimerFileFormat> ParsePrimerFileFormat(std::string_view name) {
    const std::string lower = Lower(name);
    for (const auto& [f, n] : kFormatNames)
        if (n == lower) return f;
    return std::nullopt;
}

// Each extension keeps its dot and is lower case, matching what FormatForPath builds; three
// extensions map to Fasta.
std::span<const PrimerFileExtension> PrimerFileExtensions() {
    static constexpr std::array<PrimerFileExtension, 7> kExtensions{{
        {".txt", PrimerFileFormat::List},
        {".bed", PrimerFileFormat::Bed},
        {".tsv", PrimerFileFormat::Tsv},
        {".csv", PrimerFileFormat::Csv},
        {".fa", PrimerFileFormat::Fasta},
        {".fasta", PrimerFileFormat::Fasta},
        {".fna", PrimerFileFormat::Fasta},
    }};
    return kExtensions;
}

// ".FASTA" lowers to ".fasta" and reads as Fasta, while ".gz" or no extension matches no row and
// reads as List.
PrimerFileFormat FormatForPath(const std::filesystem::path& path) {
    const std::string ext = Lower(path.extension().string());
    for (const PrimerFileExtension& known : PrimerFileExtensions())
        if (known.extension == ext) return known.format;
    return PrimerFileFormat::List;
}

// TSV and CSV share one parser, and the bool tells it the text is tab-separated. List leaves the
// switch and reaches the list reader, as does any value outside the enum.
Result<PrimerList> ParsePrimerTable(std::string_view text, std::string_view sourceName,
                                    PrimerFileFormat format, const ReadOptions& options) {
    switch (format) {
        case PrimerFileFormat::Bed:
            return detail::ParseBedText(text, sourceName, options);
        case PrimerFileFormat::Tsv:
        case PrimerFileFormat::Csv:
            return detail::ParseDelimitedText(text, sourceName, format == PrimerFileFormat::Tsv,
                                              options);
        case PrimerFileFormat::Fasta:
            return detail::ParseFastaText(text, sourceName, options);
        case PrimerFileFormat::List:
            break;
    }
    return ParsePrimerText(text, sourceName, options);
}

Result<PrimerList> ReadPrimerTable(const std::filesystem::path& path, PrimerFileFormat format,
                                   const ReadOptions& options) {
    // A list file goes through ReadPrimerFile, which reads the bytes and parses them itself.
    if (format == PrimerFileFormat::List) return ReadPrimerFile(path, options);
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    return ParsePrimerTable(*text, path.string(), format, options);
}

Result<PrimerList> ReadAnyPrimerFile(const std::filesystem::path& path,
                                     std::optional<PrimerFileFormat> format,
                                     const ReadOptions& options) {
    // A format given by the caller takes precedence; otherwise the extension picks the format.
    return ReadPrimerTable(path, format.value_or(FormatForPath(path)), options);
}

}  // namespace vantrel
