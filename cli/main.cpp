// vantrel-cli: the primer-dimer and hairpin screens, the interaction matrix,
// the split into pools, the choice among candidate primers, the merge of
// shards and the complete estimates from the command line. Each command lives in its own file; this
// one only picks the command and turns a failure into its message and exit code.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "core/common/error_codes.hpp"
#include "core/common/quoted_text.hpp"
#include "core/screens/runs.hpp"
#include "report/temp_files.hpp"

namespace {

using namespace vantrel;

constexpr std::string_view kCommands[] = {"dimer",  "hairpin", "matrix",   "pools",
                                          "choose", "merge",   "duplexes", "folds"};

bool IsCommand(std::string_view word) {
    return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

// Options written before the command (vantrel-cli -t 5 dimer FILE) belong to
// it: the command moves to the front, its options keep their order.
std::vector<char*> CommandFirst(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (args.size() < 2 || IsCommand(args[1]) || std::string_view(args[1]) == "--help" ||
        std::string_view(args[1]) == "-h" || std::string_view(args[1]) == "--version")
        return args;
    const auto command =
        std::find_if(args.begin() + 1, args.end(), [](const char* a) { return IsCommand(a); });
    if (command != args.end()) std::rotate(args.begin() + 1, command, command + 1);
    return args;
}

void PrintError(const Error& error) {
    std::cerr << "vantrel-cli: error: " << error.Text() << '\n';
}

int Run(int argc, char** argv) {
    CLI::App app{
        "Screens a primer list for primer-dimers and hairpins: the report or the hits as TSV "
        "or JSON, the matrix of the worst interaction of each pair, a split into pools, the "
        "choice of one candidate primer pair per target with its pool, the "
        "merge of a run's shards, and each pair's and primer's most stable structure. "
        "vantrel-cli COMMAND --help lists a command's options.",
        "vantrel-cli"};
    app.set_version_flag("--version", std::string("vantrel-cli ") + VANTREL_VERSION);
    app.require_subcommand(1);
    cli::AddDimerCommand(app);
    cli::AddHairpinCommand(app);
    cli::AddMatrixCommand(app);
    cli::AddPoolsCommand(app);
    cli::AddChooseCommand(app);
    cli::AddMergeCommand(app);
    cli::AddDuplexesCommand(app);
    cli::AddFoldsCommand(app);

    std::vector<char*> args = CommandFirst(argc, argv);
    if (args.size() >= 2 && args[1][0] != '-' && !IsCommand(args[1])) {
        PrintError(Error{kUnparsedCommand,
                         fmt::format("{} is not a command: dimer, hairpin, matrix, pools, choose, "
                                     "merge, duplexes or folds",
                                     QuoteFound(args[1]))});
        return cli::kExitUsage;
    }
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        // The command's name first: which one refused the option.
        const auto chosen = app.get_subcommands();
        PrintError(Error{kUnparsedCommand,
                         chosen.empty()
                             ? std::string(e.what())
                             : fmt::format("{}: {}", chosen.front()->get_name(), e.what())});
        std::cerr << "Run with --help for more information.\n";
        return cli::kExitUsage;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RemoveTempFilesOnSignals();  // an -o cut short leaves no temporary file
    try {
        return Run(argc, argv);
    } catch (const cli::CommandError& failure) {
        PrintError(failure.error);
        return failure.exitCode;
    } catch (const std::bad_alloc&) {
        // Reading, the matrix or the output: wherever memory ran out, the same.
        PrintError(OutOfMemoryError());
        return cli::kExitOutOfMemory;
    } catch (const std::exception& e) {
        PrintError(Error{kRunFailed, e.what()});
        return cli::kExitOutput;
    }
}
