// The commands of vantrel-cli, each in its own file: each adds itself to the
// program's parser with its own options and help, and runs when chosen.
#pragma once

#include <CLI/CLI.hpp>

namespace vantrel::cli {

void AddDimerCommand(CLI::App& app);
void AddHairpinCommand(CLI::App& app);
void AddMatrixCommand(CLI::App& app);
void AddPoolsCommand(CLI::App& app);
void AddChooseCommand(CLI::App& app);
void AddMergeCommand(CLI::App& app);
void AddDuplexesCommand(CLI::App& app);
void AddFoldsCommand(CLI::App& app);

}  // namespace vantrel::cli
