#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/reader.hpp"

namespace vantrel {

// The files a primer list can come from: the primer list file, and the
// tables that primer design tools write.
enum class PrimerFileFormat {
    List,   // records of names ('#' or '>') and sequences
    Bed,    // primer-scheme BED: chrom, start, end, name, pool, strand, sequence
    Tsv,    // a header row naming a name and a sequence column, tab-separated
    Csv,    // the same, comma-separated (semicolons where the header has no comma)
    Fasta,  // '>' headers (the name is their first word), each sequence over one or more lines
};

// "list", "bed", "tsv", "csv", "fasta".
std::string_view FormatName(PrimerFileFormat format);
std::optional<PrimerFileFormat> ParsePrimerFileFormat(std::string_view name);

// The extensions of the primer files Vantrel reads, each with the format it
// reads as: the one list that reading by extension and the window's file
// choices both follow.
struct PrimerFileExtension {
    std::string_view extension;  // with its dot, lower case: ".bed"
    PrimerFileFormat format;
};
std::span<const PrimerFileExtension> PrimerFileExtensions();

// By the extension, in any letter case, as PrimerFileExtensions lists them;
// anything else is the primer list file.
PrimerFileFormat FormatForPath(const std::filesystem::path& path);

// Reads a BED, TSV, CSV or FASTA primer file (a List format reads as ReadPrimerFile
// does). Names keep their text without surrounding blanks; sequences lose
// every space and keep their letter case, and must hold letters only. The
// capacity, sequence-length and file-size limits are those of the primer
// list file. Errors name the file, the line and the column; on failure
// nothing is returned but the error, so callers keep what they had.
Result<PrimerList> ReadPrimerTable(const std::filesystem::path& path, PrimerFileFormat format,
                                   const ReadOptions& options = {});
Result<PrimerList> ParsePrimerTable(std::string_view text, std::string_view sourceName,
                                    PrimerFileFormat format, const ReadOptions& options = {});

// Reads a primer file in the given format, or in the one its extension names.
Result<PrimerList> ReadAnyPrimerFile(const std::filesystem::path& path,
                                     std::optional<PrimerFileFormat> format,
                                     const ReadOptions& options = {});

}  // namespace vantrel
