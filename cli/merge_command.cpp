// vantrel-cli merge: the shards of one run joined into the whole run's bytes.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "core/common/error_codes.hpp"
#include "core/output/output_settings.hpp"
#include "core/screens/report_lines.hpp"
#include "core/shards/shard_merge.hpp"
#include "report/screen_output.hpp"

namespace vantrel::cli {
namespace {

// The merge command's options as parsed: the positional format, the shard files, -o and --header.
struct MergeOptionsGiven {
    std::string format;
    std::vector<std::string> files;
    std::string output;
    std::string header;
};

void RunMerge(const MergeOptionsGiven& o) {
    // --header applies only to the report format. Any other format fails as an input error before
    // an output file is opened.
    if (!o.header.empty() && o.format != "report")
        Fail(
            Error{kOptionsConflict, fmt::format("--header applies to report, not to {}", o.format)},
            Stage::Input);
    // The resolved path is used both to open the destination and to let MergeShards refuse an -o
    // that is also one of its inputs.
    const std::string output = OutputPath(o.output);
    auto destination = OutputFile::Open(output, stdout);
    if (!destination) Fail(destination.error(), Stage::Run);
    // An empty ReportHead means no header is written. With --header, the lambda builds one from
    // the whole run's merged counts and the settings in a shard's record.
    ReportHead reportHead;
    if (!o.header.empty()) {
        reportHead = [&](const MergeSummary& summary, const ShardRecord& read) {
            SaveHeader head;
            head.hitCount = summary.hits;
            head.primerCount = summary.primers;
            head.naMolarity = read.naMolarity;
            head.ctText = read.run.ctText;
            // save-data writes the header with the threshold; save-as writes it without.
            head.withThreshold = o.header == "save-data";
            head.run = read.run;
            return SaveHeaderText(head);
        };
    }
    // The shard paths are passed in the order given, since the shard files may be given in any
    // order.
    const std::vector<std::filesystem::path> paths(o.files.begin(), o.files.end());
    // The merged text streams straight into the destination through the writer callback, and that
    // callback's Status carries write failures back.
    const auto summary = MergeShards(
        paths, MergeOptions{o.format, output},
        [&](std::string_view text) { return destination->Write(text); }, reportHead);
    if (!summary) Fail(summary.error(), Stage::Run);
    // Finish runs only after a successful merge; a failed merge calls Fail first.
    if (Status s = destination->Finish(); !s) Fail(s.error(), Stage::Run);

    // Hairpin runs count primers and dimer runs count pairs; the no-hits line is chosen the same
    // way.
    const bool hairpin = summary->screen == "hairpin";
    std::cerr << fmt::format("{} {} compared, {} hits\n", summary->comparisons,
                             hairpin ? "primers" : "pairs", summary->hits);
    if (summary->hits == 0) std::cerr << (hairpin ? kNoHairpinHitsText : kNoDimerHitsText) << '\n';
}

}  // namespace

void AddMergeCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "merge",
        "Joins the files that the shards of one run wrote (vantrel-cli ... --shard I/N -o FILE, "
        "each with FILE.shard.json beside it) into exactly the bytes of the whole run. Refuses "
        "shards of different panels, settings, formats or N, a missing or repeated shard, a "
        "truncated shard file, a shard file or record changed since its shard wrote it, a record "
        "without checksums, and an -o that is one of its inputs, naming the file.");
    // Shared with the callback so that the parsed values survive until it runs.
    auto o = std::make_shared<MergeOptionsGiven>();
    // The format is a required positional and is checked against the four output kinds that shards
    // write.
    command->add_option("format", o->format, "the shards' output: report, tsv, json or matrix")
        ->required()
        ->check(CLI::IsMember({"report", "tsv", "json", "matrix"}));
    // Takes every remaining positional argument as a shard file.
    command->add_option("shard_files", o->files, "the shards' output files, in any order")
        ->required();
    AddOutputOption(*command, o->output);
    command
        ->add_option("--header", o->header,
                     "write the saved report's header, with the whole run's counts, before the "
                     "report (report only)")
        ->check(CLI::IsMember({"save-data", "save-as"}));
    command->callback([o] { RunMerge(*o); });
}

}  // namespace vantrel::cli
