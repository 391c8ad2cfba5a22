// vantrel-cli matrix: the worst score of each pair of the primer-dimer screen.
#include <memory>

#include "cli/commands.hpp"
#include "cli/screen_options.hpp"

namespace vantrel::cli {

void AddMatrixCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "matrix",
        "The worst score of each pair of the primer-dimer screen, as TSV; --png draws it too.");
    auto options = std::make_shared<ScreenOptions>();
    options->inputs.screen = ScreenKind::Dimer;
    options->inputs.format = "matrix";
    AddScreenOptions(*command, *options);
    AddHitOptions(*command, *options);
    AddWithinPoolsOption(*command, *options);
    AddShardOption(*command, *options);
    command->add_option("--png", options->png,
                        "also draw the matrix as a heat map with its legend into FILE (PNG)");
    command->callback([command, options] { RunScreenCommand(*command, *options); });
}

}  // namespace vantrel::cli
