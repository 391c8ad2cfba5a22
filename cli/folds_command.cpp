/*
 * Registers the folds subcommand. Its callback reads the conditions and the primers in the same
 * way as duplexes, adds the tails, then gives ThermoRows one row per primer. Each row's structure
 * comes from ComputeHairpin on the tailed sequence. Finish records the settings, with the mode
 * written as "hairpin".
 */
#include <fmt/format.h>

#include <iostream>
#include <memory>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/thermo_command.hpp"

namespace vantrel::cli {

void AddFoldsCommand(CLI::App& parent) {
    {
        CLI::App& app = *parent.add_subcommand(
            "folds",
            "The most stable hairpin of every primer by the complete nearest-neighbour "
            "estimate: a row per primer with its dg (kcal/mol, two decimals), tm (C, one "
            "decimal) and drawing (the sequence and its brackets, joined by ';'); empty where "
            "the primer forms none.");
        auto held = std::make_shared<ThermoOptions>();
        AddThermoOptions(app, *held);
        app.callback([&app, held] {
            const ThermoOptions& options = *held;

            const DuplexSetup setup = ReadDuplexSetup(app, options);
            const DuplexConditions& conditions = setup.conditions;
            const std::optional<double>& maxDg = setup.maxDeltaG;
            ReadOptions readOptions;
            readOptions.capacity = options.maxPrimers;
            PrimerList primers = ReadPrimerInput(options.file, options.inputFormat, readOptions);
            AddTails(primers, setup.tails);

            ThermoRows rows(options, true, false);
            // All primers go to a single Add call with no blocks: the number of rows grows with n,
            // not with the n squared of the pair commands.
            rows.Add(
                primers.count(), maxDg,
                [&](std::int64_t k) -> Result<DuplexStructure> {
                    auto s =
                        ComputeHairpin(primers.sequences[static_cast<std::size_t>(k)], conditions);
                    // Primers are numbered from 1 in the message: k = 0 reads "(primer 1)".
                    if (!s)
                        return Error{s.error().code,
                                     fmt::format("{} (primer {})", s.error().message, k + 1)};
                    return s;
                },
                [&](std::int64_t k, const DuplexStructure& s) {
                    return FoldRow{primers.names[static_cast<std::size_t>(k)], &s};
                });
            DuplexRunSettings settings;
            settings.primerFile = primers.fileName;
            settings.mode = "hairpin";
            settings.maxDg = maxDg;
            settings.conditions = conditions;
            // The primer count is passed twice because each primer is compared exactly once.
            rows.Finish(settings, primers.count(), primers.count(), "primers");
        });
    }
}

}  // namespace vantrel::cli
