// What every command of vantrel-cli shares: how a failure ends it, with which
// exit code, and how a parsed command line reaches the core's resolver.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "core/options/run_inputs.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::cli {

inline constexpr int kExitOutput = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutOfMemory = 3;
inline constexpr int kExitInterrupted = 130;  // as a shell reports a program that SIGINT ended

// Where a failure arose: in what the user gave (the options, the primer file),
// or while the command ran and wrote.
enum class Stage { Input, Run };

// The one mapping from an error to the exit code: 3 where memory ran out, 2
// for what the user gave, 1 for a run or an output that failed.
int ExitCodeOf(const Error& error, Stage stage);

// Ends a command: main prints the message and exits with the code.
struct CommandError {
    int exitCode = kExitOutput;
    Error error;
};

[[noreturn]] void Fail(const Error& error, Stage stage);
[[noreturn]] void Fail(const InputError& error);  // worded with the option's flag
[[noreturn]] void Fail(int exitCode, const Error& error);

// An option's text when given on the command line, none otherwise: the
// resolver then applies its default.
std::optional<std::string> Given(const CLI::App& app, const std::string& option,
                                 const std::string& text);

// "-" and /dev/stdin: the primer file comes from standard input, which
// messages and the report name so.
bool IsStandardInput(const std::string& path);
inline constexpr const char* kStandardInputName = "standard input";

// The bytes of the primer file or of standard input, at most `maxBytes`.
std::string ReadInputText(const std::string& path, std::size_t maxBytes);

// Reads the primer file (or standard input, under the same size limit) in
// `format` ("auto": by the file's extension; standard input is then a list).
// A failure ends the command with exit code 2.
PrimerList ReadPrimerInput(const std::string& path, const std::string& format,
                           const ReadOptions& options);

// -o's value: empty or "-" write to standard output.
std::string OutputPath(const std::string& output);

// The note when --threads asks for more threads than a run gives it.
void NoteThreads(unsigned asked, unsigned used);

// Adds -o/--output.
void AddOutputOption(CLI::App& app, std::string& output);

// Adds the primer file and how it is read, for the screens and the complete
// estimate alike: the positional file (or -), --input-format, --max-primers,
// and --tail-left and --tail-right.
void AddInputOptions(CLI::App& app, std::string& file, std::string& format, int& maxPrimers,
                     std::string& tailLeft, std::string& tailRight);

}  // namespace vantrel::cli
