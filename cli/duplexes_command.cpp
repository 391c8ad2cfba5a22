/*
 * Registers the duplexes subcommand. Its callback reads the conditions, the cut-off and the tails,
 * then reads the primers and adds the tails to them. It then walks every pair (i, j) with i <= j
 * in the file's order and, under --within-pools, keeps only pairs whose pool groups match. Pairs
 * are gathered in blocks of at most kPairsAtOnce and handed to ThermoRows: one callback computes a
 * pair's structure through a DuplexPanel prepared once, and the other builds its row. Finish then
 * records the run's settings and counts.
 */
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <utility>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/thermo_command.hpp"
#include "core/pools/amplicons.hpp"

namespace vantrel::cli {
namespace {

// The pairs listed at once.
constexpr std::size_t kPairsAtOnce = std::size_t{1} << 16;

// Adds to ThermoOptions the two options only this command has. IsMember limits `mode` to "any" or
// "end".
struct DuplexesOptions : ThermoOptions {
    std::string mode = "any";
    bool withinPools = false;
};

}  // namespace

void AddDuplexesCommand(CLI::App& parent) {
    {
        CLI::App& app = *parent.add_subcommand(
            "duplexes",
            "The most stable structure of every pair of primers, each primer with itself too "
            "(first <= second, in the file's order), by the complete nearest-neighbour "
            "estimate: a row per pair with its dg (kcal/mol, two decimals), tm (C, one "
            "decimal) and drawing (its lines joined by ';'); empty where the pair forms none.");
        // The callback captures the options by shared_ptr and the subcommand by reference; the
        // subcommand is owned by `parent`.
        auto held = std::make_shared<DuplexesOptions>();
        AddThermoOptions(app, *held);
        app.add_option("--mode", held->mode,
                       "any: the most stable dimer; end: the most stable one with a primer's "
                       "3'-terminal base paired (default any)")
            ->check(CLI::IsMember({"any", "end"}));
        app.add_flag("--within-pools", held->withinPools,
                     "only pairs of the same pool (BED column 5 or the table's pool column), "
                     "with each primer's pool in two more columns");
        app.callback([&app, held] {
            const ThermoOptions& options = *held;
            const std::string& mode = held->mode;
            const bool withinPools = held->withinPools;

            const DuplexSetup setup = ReadDuplexSetup(app, options);
            const DuplexConditions& conditions = setup.conditions;
            const std::optional<double>& maxDg = setup.maxDeltaG;
            ReadOptions readOptions;
            readOptions.capacity = options.maxPrimers;
            // The primer count is capped at --max-primers. A read failure ends the command with
            // exit code 2.
            PrimerList primers = ReadPrimerInput(options.file, options.inputFormat, readOptions);
            // The tails are added before the panel is prepared, so the structures are computed on
            // the tailed sequences.
            AddTails(primers, setup.tails);
            // Any value but "end" means Any; the IsMember check leaves no third value.
            const DuplexMode duplexMode = mode == "end" ? DuplexMode::End : DuplexMode::Any;

            // The pairs in the dimer screen's order, i <= j row by row, taken a
            // block at a time so that a large panel's pairs are never all held.
            const std::vector<int> groups =
                withinPools ? PoolGroups(primers) : std::vector<int>(primers.sequences.size(), 0);
            // Without --within-pools every primer is in group 0, so the group test below keeps
            // every pair.
            const int n = primers.count();
            std::vector<std::pair<int, int>> pairs;
            // Counts only the pairs that passed the group test, so with --within-pools it can be
            // below n(n+1)/2.
            std::int64_t compared = 0;
            // The cursor persists across blocks, so each block resumes exactly where the previous
            // one stopped.
            int nextFirst = 0;
            int nextSecond = 0;

            // The core's panel rules out, by their lower bound, the pairs that
            // cannot stay under the cut-off as the rows write it, so that a
            // row written -9.00 is kept by --max-dg -9 and nothing kept is missed.
            Result<DuplexPanel> panel = DuplexPanel::Prepare(
                primers.sequences, duplexMode, conditions, maxDg, CutOffRule::AsWritten);
            // A panel that cannot be prepared ends the command as a run failure: exit code 1, or 3
            // if memory ran out.
            if (!panel) Fail(panel.error(), Stage::Run);

            ThermoRows rows(options, false, withinPools);
            while (nextFirst < n) {
                pairs.clear();
                // For n = 3 the cursor visits (0,0) (0,1) (0,2); when nextSecond reaches 3 both
                // become 1, giving (1,1) (1,2) (2,2); then nextFirst is 3 and the loop ends. That
                // is 6 = 3*4/2 pairs. nextFirst < n is tested first, so `groups` is never read at
                // index n. The last block may be empty if the group test drops every remaining
                // pair.
                while (nextFirst < n && pairs.size() < kPairsAtOnce) {
                    if (groups[static_cast<std::size_t>(nextFirst)] ==
                        groups[static_cast<std::size_t>(nextSecond)])
                        pairs.emplace_back(nextFirst, nextSecond);
                    if (++nextSecond == n) nextSecond = ++nextFirst;
                }
                compared += static_cast<std::int64_t>(pairs.size());
                // k indexes this block's `pairs`, which is cleared when the next block starts.
                rows.Add(
                    static_cast<std::int64_t>(pairs.size()), maxDg,
                    [&](std::int64_t k) -> Result<DuplexStructure> {
                        const auto [i, j] = pairs[static_cast<std::size_t>(k)];
                        auto outcome =
                            panel->Pair(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
                        // Primers are numbered from 1 in the message: i = 0 and j = 4 read
                        // "(primers 1 and 5)".
                        if (!outcome)
                            return Error{outcome.error().code,
                                         fmt::format("{} (primers {} and {})",
                                                     outcome.error().message, i + 1, j + 1)};
                        // A pair ruled out has no row: its empty structure stays
                        // out under the cut-off.
                        return outcome->structure ? std::move(*outcome->structure)
                                                  : DuplexStructure{};
                    },
                    [&](std::int64_t k, const DuplexStructure& s) {
                        // The row points at `s` rather than copying it. The pool of each primer
                        // fills the two extra columns.
                        const auto [i, j] = pairs[static_cast<std::size_t>(k)];
                        return DuplexRow{primers.names[static_cast<std::size_t>(i)],
                                         primers.names[static_cast<std::size_t>(j)],
                                         PoolOf(primers, i), PoolOf(primers, j), &s};
                    });
            }
            DuplexRunSettings settings;
            settings.primerFile = primers.fileName;
            settings.mode = mode;
            settings.maxDg = maxDg;
            settings.withinPools = withinPools;
            settings.conditions = conditions;
            // Finish gets the number of primers, the number of pairs compared and the unit that
            // names them.
            rows.Finish(settings, primers.count(), compared, "pairs");
        });
    }
}

}  // namespace vantrel::cli
