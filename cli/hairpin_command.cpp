// vantrel-cli hairpin: each primer folding on itself.
#include <memory>

#include "cli/commands.hpp"
#include "cli/screen_options.hpp"

namespace vantrel::cli {

void AddHairpinCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "hairpin",
        "The hairpin screen: each primer folding on itself. Prints the report, or the hits as "
        "TSV or JSON.");
    // The shared_ptr keeps the options alive for the callback, which runs after CLI11 has parsed
    // into them.
    auto options = std::make_shared<ScreenOptions>();
    options->inputs.screen = ScreenKind::Hairpin;
    AddScreenOptions(*command, *options);
    AddHitOptions(*command, *options);
    AddReportOptions(*command, *options);
    AddShardOption(*command, *options);
    command->callback([command, options] {
        // This copy happens only after parsing, so the inputs carry the format the user chose.
        options->inputs.format = options->format;
        RunScreenCommand(*command, *options);
    });
}

}  // namespace vantrel::cli
