/*
 * Shared plumbing of the CLI subcommands: failures become a thrown CommandError whose exit code
 * comes from the error's code and the stage it arose in; primer input is read from a file or a
 * capped standard input; and common options are registered. Fail never returns, so callers may use
 * a value right after checking it.
 */
#include "cli/command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/common/error_codes.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::cli {
namespace {

// The core's failures that are the user's to correct, whenever they arise.
bool UserError(int code) {
    // The ranges take every code between each pair of bounding constants as a user error, so they
    // depend on how error_codes numbers them.
    return code == kConditionNotANumber || (code >= kNotAChoice && code <= kUnparsedCommand) ||
           code == kBadShardSpec || (code >= kShardRecordMissing && code <= kMergeOutputIsInput) ||
           (code >= kBadPoolCount && code <= kKeptPoolsConflict) || code == kAmpliconNameShared ||
           code == kBadDuplexCondition;
}

}  // namespace

// Out of memory wins even at the input stage. Any input-stage failure or user error is a usage
// exit, and everything else is an output exit.
int ExitCodeOf(const Error& error, Stage stage) {
    if (error.code == kOutOfMemory) return kExitOutOfMemory;
    if (stage == Stage::Input || UserError(error.code)) return kExitUsage;
    return kExitOutput;
}

void Fail(const Error& error, Stage stage) {
    throw CommandError{ExitCodeOf(error, stage), error};
}

void Fail(const InputError& error) {
    // Reports the error under the command-line flag of the setting it concerns.
    Fail(error.Named(SettingFlag(error.setting)), Stage::Input);
}

// Sets the exit code directly, bypassing ExitCodeOf, for cases such as an interrupt or a timeout.
void Fail(int exitCode, const Error& error) {
    throw CommandError{exitCode, error};
}

std::optional<std::string> Given(const CLI::App& app, const std::string& option,
                                 const std::string& text) {
    const CLI::Option* given = app.get_option_no_throw(option);
    // Returns nothing both when the app has no such option and when it was not on the command
    // line, so an option left at its default never counts as given.
    if (given == nullptr || given->count() == 0) return std::nullopt;
    return text;
}

bool IsStandardInput(const std::string& path) {
    return path == "-" || path == "/dev/stdin";
}

std::string ReadInputText(const std::string& path, std::size_t maxBytes) {
    if (!IsStandardInput(path)) {
        auto text = ReadPrimerFileText(path, maxBytes);
        if (!text) Fail(text.error(), Stage::Input);
        return std::move(*text);
    }
    // Standard input is the one pipe read: whatever it is, no more than a
    // primer file may hold is kept, and one byte past it tells it is too long.
    std::string text;
    // Reads in chunks of 64 KiB held on the stack.
    char chunk[1 << 16];
    // Keeps reading only while the text is within the cap. With maxBytes 100, a read that brings
    // the text to 101 or more bytes ends the loop and fails below; the text can pass the cap by up
    // to one chunk.
    while (text.size() <= maxBytes) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            // A read broken by a signal is simply retried.
            if (errno == EINTR) continue;
            Fail(Error{errno, fmt::format("Cannot read the primers from {}: {}", kStandardInputName,
                                          std::strerror(errno))},
                 Stage::Input);
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (text.size() > maxBytes)
        Fail(Error{kFileTooLarge, fmt::format("{} is more than {} bytes long; a primer file may "
                                              "hold at most {}",
                                              kStandardInputName, maxBytes, maxBytes)},
             Stage::Input);
    return text;
}

PrimerList ReadPrimerInput(const std::string& path, const std::string& format,
                           const ReadOptions& options) {
    const std::optional<PrimerFileFormat> chosen =
        format == "auto" ? std::nullopt : ParsePrimerFileFormat(format);
    if (!IsStandardInput(path)) {
        auto primers = ReadPrimers(path, chosen, options);
        if (!primers) Fail(primers.error(), Stage::Input);
        // A note from the reader is printed and the read still succeeds.
        if (!primers->note.empty()) std::cerr << "vantrel-cli: note: " << primers->note << '\n';
        return std::move(*primers);
    }
    const std::string text = ReadInputText(path, options.maxFileBytes);
    auto primers =
        ParsePrimers(text, kStandardInputName, chosen.value_or(PrimerFileFormat::List), options);
    if (!primers) Fail(primers.error(), Stage::Input);
    if (!primers->note.empty()) std::cerr << "vantrel-cli: note: " << primers->note << '\n';
    return std::move(*primers);
}

std::string OutputPath(const std::string& output) {
    return output == "-" ? std::string() : output;
}

void NoteThreads(unsigned asked, unsigned used) {
    // Prints only when fewer threads run than were asked.
    if (asked > used)
        std::cerr << fmt::format(
            "vantrel-cli: note: --threads {} runs {} threads, one per core; "
            "--oversubscribe runs {}\n",
            asked, used, asked);
}

void AddOutputOption(CLI::App& app, std::string& output) {
    app.add_option("-o,--output", output,
                   "write to FILE instead of standard output (- is standard output)");
}

void AddInputOptions(CLI::App& app, std::string& file, std::string& format, int& maxPrimers,
                     std::string& tailLeft, std::string& tailRight) {
    app.add_option("primer_file", file,
                   "the primer list file, or a primer table: BED (name in column 4, sequence in "
                   "column 7), or TSV or CSV with a header row naming a name and a sequence "
                   "column, or FASTA; - reads it from standard input")
        ->required();
    app.add_option("--input-format", format,
                   "list, bed, tsv, csv, fasta, or auto: by the file's extension (.bed, .tsv, "
                   ".csv, .fa, .fasta, .fna; anything else, and standard input, is a primer "
                   "list) (default auto)")
        ->check(CLI::IsMember({"list", "bed", "tsv", "csv", "fasta", "auto"}));
    app.add_option(
           "--max-primers", maxPrimers,
           fmt::format("the most primers a file may hold (default {})", kPipelinePrimerCapacity))
        ->check(CLI::Range(1, kPipelinePrimerCapacity));
    app.add_option("--tail-left", tailLeft,
                   "add this tail to the 5' end of the forward primers (BED strand +, names "
                   "ending LEFT or F); a table's tail column gives a primer's own");
    app.add_option("--tail-right", tailRight,
                   "add this tail to the 5' end of the reverse primers (strand -, names ending "
                   "RIGHT or R)");
}

}  // namespace vantrel::cli
