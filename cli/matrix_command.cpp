// vantrel-cli matrix: the worst score of each pair of the primer-dimer screen,
// or each pair's complete duplex free energy.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/heat_map_image.hpp"
#include "cli/png_file.hpp"
#include "cli/screen_options.hpp"
#include "core/analysis/duplex_matrix.hpp"
#include "core/common/error_codes.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/pools/amplicons.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"
#include "report/screen_output.hpp"

namespace vantrel::cli {
namespace {

// The TSV gathered before it is handed to the output.
constexpr std::size_t kWriteBytes = std::size_t{1} << 16;

// The matrix of the complete estimate's free energies: every pair (of one
// pool with --within-pools) computed, the TSV written as the score matrix is,
// and its heat map when asked.
void RunDuplexMatrix(const CLI::App& app, const ScreenOptions& o, const ScreenSetup& setup) {
    // Only reached when the resolver set duplexMatrix, which is the --value duplex-dg path; it
    // carries the tails, the conditions and the --max-dg cap.
    const DuplexSetup& duplex = *setup.duplexMatrix;
    // Refuses a --png that was given with an empty value, since the o.png.empty() test further
    // down would otherwise silently skip the picture.
    const CLI::Option* png = app.get_option_no_throw("--png");
    if (png != nullptr && png->count() > 0 && o.png.empty())
        Fail(Error{kOptionsConflict, "--png needs a file name"}, Stage::Input);
    // Shards divide the screen's scores; the duplex-dg matrix is always computed whole, so asking
    // for a shard is an input error.
    if (Given(app, "--shard", o.shard))
        Fail(Error{kOptionsConflict,
                   "--shard applies to the screen's scores, not to the duplex-dg matrix"},
             Stage::Input);

    ReadOptions readOptions;
    readOptions.capacity = o.maxPrimers;
    PrimerList primers = ReadPrimerInput(o.file, o.inputFormat, readOptions);
    // Tails are added before the matrix is computed, so each pair's free energy includes them.
    AddTails(primers, duplex.tails);
    // With --within-pools, each primer carries its pool's group and only pairs within one pool are
    // computed. An empty vector compares every pair.
    const std::vector<int> groups = setup.withinPools ? PoolGroups(primers) : std::vector<int>{};
    const unsigned threads = RunThreads(setup.output.run);
    NoteThreads(o.inputs.threads, threads);

    auto matrix = ComputeDuplexDgMatrix(primers.sequences, groups, duplex.conditions,
                                        duplex.maxDeltaG, threads);
    if (!matrix) Fail(matrix.error(), Stage::Run);

    // The output is opened only after the matrix has succeeded, so a failed computation never
    // opens it.
    auto output = OutputFile::Open(OutputPath(o.output), stdout);
    if (!output) Fail(output.error(), Stage::Run);
    std::string text;
    AppendMatrixTsvHeader(text, primers);
    // Rows build up in text and are written each time it reaches kWriteBytes (64 KiB), which
    // bounds memory for a large matrix. The loop leaves a remainder below that size, written after
    // it.
    for (int row = 0; row < matrix->size(); ++row) {
        AppendDuplexMatrixTsvRow(text, *matrix, primers, row);
        if (text.size() < kWriteBytes) continue;
        if (Status s = output->Write(text); !s) Fail(s.error(), Stage::Run);
        text.clear();
    }
    if (Status s = output->Write(text); !s) Fail(s.error(), Stage::Run);
    // Finish closes the TSV before the picture is made, so a failure in drawing or encoding comes
    // after the TSV is complete.
    if (Status s = output->Finish(); !s) Fail(s.error(), Stage::Run);
    if (!o.png.empty()) {
        // The heat map uses the same groups as the matrix, so pairs that were never compared are
        // drawn in kNotComparedColour.
        auto bytes = EncodePng(RenderHeatMap(*matrix, HeatMapAxesOf(primers, groups)));
        if (!bytes) Fail(bytes.error(), Stage::Run);
        // The PNG always goes to its own named file, never to standard output, where the TSV may
        // be going.
        if (Status s = WriteFileAtomically(o.png, *bytes); !s) Fail(s.error(), Stage::Run);
    }
    // Standard output is flushed last so that a write error there is caught while errno still
    // names its cause.
    if (std::fflush(stdout) != 0)
        Fail(Error{errno, fmt::format("Cannot write the matrix: {}", std::strerror(errno))},
             Stage::Run);
    // The counts go to standard error so they never mix with the TSV.
    std::cerr << fmt::format("{} pairs compared, {} with a value\n", matrix->compared(),
                             matrix->valued());
}

}  // namespace

void AddMatrixCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "matrix",
        "The worst score of each pair of the primer-dimer screen, or with --value duplex-dg its "
        "complete duplex free energy, as TSV; --png draws it too.");
    // The options are shared with the callback, so they outlive this function until CLI11 parses
    // and invokes it.
    auto options = std::make_shared<ScreenOptions>();
    // The matrix command is the dimer screen with the matrix output format preset.
    options->inputs.screen = ScreenKind::Dimer;
    options->inputs.format = "matrix";
    AddScreenOptions(*command, *options);
    AddHitOptions(*command, *options);
    AddWithinPoolsOption(*command, *options);
    AddShardOption(*command, *options);
    command->add_option("--png", options->png,
                        "also draw the matrix as a heat map with its legend into FILE (PNG)");
    command
        ->add_option("--value", options->inputs.matrixValue,
                     "score: the highest score of the pair's hits; duplex-dg: the pair's most "
                     "stable dimer by the complete nearest-neighbour estimate (as duplexes --mode "
                     "any), kcal/mol with two decimals, at --salt, --mg, --dntp, --ct and --temp, "
                     "--max-dg keeping the values at most X (default score)")
        ->check(CLI::IsMember({"score", "duplex-dg"}));
    // Resolves first. Only duplex-dg takes its own path; every other value runs the common screen
    // with the matrix format.
    command->callback([command, options] {
        ScreenSetup setup = ResolveScreenOptions(*command, *options);
        if (setup.duplexMatrix)
            RunDuplexMatrix(*command, *options, setup);
        else
            RunScreenCommand(*command, *options, std::move(setup));
    });
}

}  // namespace vantrel::cli
