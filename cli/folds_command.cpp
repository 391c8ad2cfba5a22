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
            const PrimerList primers = ReadPrimers(options);

            ThermoOutput output(options.output);
            DuplexText text(
                options.format == "json" ? DuplexTextFormat::Json : DuplexTextFormat::Tsv, true,
                false);
            std::string pending = text.Head();
            std::int64_t rows = 0;
            const Status run = ComputeInOrder(
                primers.count(), ThreadsOf(options),
                [&](std::int64_t k) -> Result<DuplexStructure> {
                    auto s =
                        ComputeHairpin(primers.sequences[static_cast<std::size_t>(k)], conditions);
                    if (!s)
                        return Error{s.error().code,
                                     fmt::format("{} (primer {})", s.error().message, k + 1)};
                    return s;
                },
                [&](std::int64_t k, const DuplexStructure& s) -> Status {
                    if (!WithinMaxDg(s, maxDg)) return Ok{};
                    text.Append(pending, FoldRow{primers.names[static_cast<std::size_t>(k)], &s});
                    ++rows;
                    return pending.size() >= kWriteBytes ? output.Write(pending) : Status(Ok{});
                });
            if (!run) Fail(run.error(), Stage::Run);
            DuplexRunSettings settings;
            settings.primerFile = primers.fileName;
            settings.mode = "hairpin";
            settings.maxDg = maxDg;
            settings.conditions = conditions;
            pending += text.Tail(settings, primers.count(), primers.count(), rows);
            if (Status s = output.Write(pending); !s) Fail(s.error(), Stage::Run);
            output.Finish();
            std::cerr << fmt::format("{} primers compared, {} row{}\n", primers.count(), rows,
                                     rows == 1 ? "" : "s");
        });
    }
}

}  // namespace vantrel::cli
