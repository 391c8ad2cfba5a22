#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"

// Reading a primer list from a file or from text, in any of the formats
// Vantrel reads: the one entry every front end calls.
namespace vantrel {

struct ReadOptions {
    int capacity = kDefaultPrimerCapacity;
    std::size_t maxFileBytes = kMaxPrimerFileBytes;
};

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

// Reads a primer file in `format`, or in the one its extension names. The
// list's fileName is the path as given. Names keep their text without
// surrounding blanks; sequences lose every space and keep their letter case,
// and must hold letters only. The capacity, sequence-length and file-size
// limits are the same in every format. Errors name the file, the line and,
// where the format has them, the column; on failure nothing is returned but
// the error, so callers keep what they had.
Result<PrimerList> ReadPrimers(const std::filesystem::path& path,
                               std::optional<PrimerFileFormat> format = std::nullopt,
                               const ReadOptions& options = {});

// The same over text already in memory; `sourceName` names it in messages.
Result<PrimerList> ParsePrimers(std::string_view text, std::string_view sourceName,
                                PrimerFileFormat format = PrimerFileFormat::List,
                                const ReadOptions& options = {});

// The bytes of a primer file: at most maxBytes + 1 of them, so that a huge file
// is refused by the parser without ever filling memory. Only a regular file is
// read: a FIFO or a device is refused at once instead of blocking. Errors name
// the file.
Result<std::string> ReadPrimerFileText(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace vantrel
