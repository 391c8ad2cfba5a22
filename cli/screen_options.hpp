// What the dimer, hairpin and matrix commands (and pools, in part) share:
// their options and the run of a screen from them.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "core/options/run_inputs.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel::cli {

// The options as given; the resolver decides what they mean.
struct ScreenOptions {
    std::string file;
    std::string inputFormat = "auto";
    int maxPrimers = kPipelinePrimerCapacity;
    std::string output;
    std::string threshold;
    std::string maxDg;
    std::string minTm;
    std::string salt;
    std::string ct;
    std::string temp;
    std::string mg;
    std::string dntp;
    std::string format = "report";
    std::string header;
    std::string png;
    std::string shard;
    ScreenInputs inputs;  // the flags, choices and tails, read in place
};

// The options every screen takes, pools included: the primer file and its
// format and limit, the output, the minimum score, the tails, Na+, Mg2+, dNTP
// and the temperature, the engine and the threads.
void AddScreenOptions(CLI::App& app, ScreenOptions& options);

// What the hits are kept by and how they are estimated: the cut-offs, the
// 3'-end and tail rules, the degenerate codes, the strand concentration.
void AddHitOptions(CLI::App& app, ScreenOptions& options);

// --format and --header of the dimer and hairpin reports.
void AddReportOptions(CLI::App& app, ScreenOptions& options);

// --within-pools, for the dimer screen and the matrix.
void AddWithinPoolsOption(CLI::App& app, ScreenOptions& options);

// --shard I/N.
void AddShardOption(CLI::App& app, ScreenOptions& options);

// The parsed `app`'s options as the core's resolver reads them; a refused
// one throws CommandError.
ScreenSetup ResolveScreenOptions(const CLI::App& app, ScreenOptions& options);

// Runs the screen the parsed `app` asks for; a failure throws CommandError.
void RunScreenCommand(const CLI::App& app, ScreenOptions& options);
void RunScreenCommand(const CLI::App& app, ScreenOptions& options, ScreenSetup setup);

}  // namespace vantrel::cli
