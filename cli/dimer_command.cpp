// vantrel-cli dimer: every pair of primers, each primer with itself too.
#include <memory>

#include "cli/commands.hpp"
#include "cli/screen_options.hpp"

namespace vantrel::cli {

// The options sit in a shared_ptr that the callback captures, so they outlive this function and
// CLI11 parses into them before the callback reads them.
void AddDimerCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "dimer",
        "The primer-dimer screen: every pair of primers, each primer with itself too. Prints "
        "the report, or the hits as TSV or JSON.");
    auto options = std::make_shared<ScreenOptions>();
    options->inputs.screen = ScreenKind::Dimer;
    AddScreenOptions(*command, *options);
    AddHitOptions(*command, *options);
    AddReportOptions(*command, *options);
    AddWithinPoolsOption(*command, *options);
    AddShardOption(*command, *options);
    command->callback([command, options] {
        // The format is copied into the inputs only here, after parsing has filled `format`, so
        // the screen runs with the user's value.
        options->inputs.format = options->format;
        RunScreenCommand(*command, *options);
    });
}

}  // namespace vantrel::cli
