#include "cli/thermo_command.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <thread>

#include "cli/command.hpp"
#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"

namespace vantrel::cli {
namespace {

// Pairs computed between two writes: enough to keep every thread busy, few
// enough that the output streams.
constexpr std::int64_t kBlock = 1 << 14;

}  // namespace

void AddThermoOptions(CLI::App& app, ThermoOptions& o) {
    const DuplexConditions defaults;
    app.add_option(
           "primer_file", o.file,
           "the primer list file, or a primer table: BED (name in column 4, sequence in "
           "column 7), or TSV or CSV with a header row naming a name and a sequence column, "
           "or FASTA; - reads it from standard input")
        ->required();
    app.add_option("--max-dg", o.maxDg,
                   "keep only the rows whose dg, as written (two decimals), is at most this, "
                   "kcal/mol; rows without a structure go too");
    app.add_option("--salt", o.salt,
                   fmt::format("Na+ concentration, mol/L (default {})", defaults.naMolar));
    app.add_option("--mg", o.mg,
                   fmt::format("Mg2+ concentration, mmol/L (default {})", defaults.mgMillimolar));
    app.add_option("--dntp", o.dntp,
                   fmt::format("dNTP concentration, mmol/L (default {})", defaults.dntpMillimolar));
    app.add_option(
        "--ct", o.ct,
        fmt::format("total strand concentration, micromolar (default {})", defaults.ctMicromolar));
    app.add_option("--temp", o.temp,
                   fmt::format("temperature of the free energy, degrees Celsius (default {})",
                               defaults.tempCelsius));
    app.add_option("--format", o.format, "tsv (a row per line) or json (default tsv)")
        ->check(CLI::IsMember({"tsv", "json"}));
    app.add_option("--input-format", o.inputFormat,
                   "list, bed, tsv, csv, fasta, or auto: by the file's extension (.bed, .tsv, "
                   ".csv, .fa, .fasta, .fna; anything else, and standard input, is a primer "
                   "list) (default auto)")
        ->check(CLI::IsMember({"list", "bed", "tsv", "csv", "fasta", "auto"}));
    app.add_option(
           "--max-primers", o.maxPrimers,
           fmt::format("the most primers a file may hold (default {})", kPipelinePrimerCapacity))
        ->check(CLI::Range(1, kPipelinePrimerCapacity));
    app.add_option("--tail-left", o.tails.left,
                   "add this tail to the 5' end of the forward primers (BED strand +, names "
                   "ending LEFT or F); a table's tail column gives a primer's own");
    app.add_option("--tail-right", o.tails.right,
                   "add this tail to the 5' end of the reverse primers (strand -, names ending "
                   "RIGHT or R)");
    AddOutputOption(app, o.output);
    app.add_option("--threads", o.threads,
                   "threads (default and most: all cores); the rows keep their order");
}

DuplexSetup ReadDuplexSetup(const CLI::App& app, const ThermoOptions& o) {
    DuplexInputs in;
    in.salt = Given(app, "--salt", o.salt);
    in.mg = Given(app, "--mg", o.mg);
    in.dntp = Given(app, "--dntp", o.dntp);
    in.ct = Given(app, "--ct", o.ct);
    in.temp = Given(app, "--temp", o.temp);
    in.maxDeltaG = Given(app, "--max-dg", o.maxDg);
    auto setup = ResolveDuplexes(in);
    if (!setup) Fail(setup.error());
    return *setup;
}

PrimerList ReadPrimers(const ThermoOptions& o) {
    for (const auto& [tail, setting] : {std::pair{&o.tails.left, Setting::TailLeft},
                                        std::pair{&o.tails.right, Setting::TailRight}})
        if (Status s = CheckTail(*tail, SettingFlag(setting)); !s) Fail(s.error(), Stage::Input);
    ReadOptions readOptions;
    readOptions.capacity = o.maxPrimers;
    PrimerList primers = ReadPrimerInput(o.file, o.inputFormat, readOptions);
    AddTails(primers, o.tails);
    return primers;
}

unsigned ThreadsOf(const ThermoOptions& o) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return o.threads == 0 ? cores : std::min(o.threads, cores);
}

Status ComputeInOrder(std::int64_t count, unsigned threads,
                      const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
                      const std::function<Status(std::int64_t, const DuplexStructure&)>& emit) {
    std::vector<std::optional<Result<DuplexStructure>>> block;
    for (std::int64_t start = 0; start < count; start += kBlock) {
        const std::int64_t size = std::min(kBlock, count - start);
        block.assign(static_cast<std::size_t>(size), std::nullopt);
        auto work = [&](unsigned t) {
            for (std::int64_t k = t; k < size; k += threads) {
                auto& slot = block[static_cast<std::size_t>(k)];
                try {
                    slot.emplace(compute(start + k));
                } catch (const std::bad_alloc&) {
                    // A thread cannot throw out of itself: the run ends with the error.
                    slot.emplace(OutOfMemoryError());
                }
            }
        };
        if (threads <= 1 || size < 2) {
            work(0);
        } else {
            std::vector<std::jthread> pool;
            for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
            work(0);
        }
        for (std::int64_t k = 0; k < size; ++k) {
            const auto& result = *block[static_cast<std::size_t>(k)];
            if (!result) return result.error();
            if (Status s = emit(start + k, *result); !s) return s;
        }
    }
    return Ok{};
}

ThermoOutput::ThermoOutput(const std::string& path) {
    auto opened = OutputFile::Open(OutputPath(path), stdout);
    if (!opened) Fail(opened.error(), Stage::Run);
    file_.emplace(std::move(*opened));
}

Status ThermoOutput::Write(std::string& text) {
    Status s = file_->Write(text);
    text.clear();
    return s;
}

void ThermoOutput::Finish() {
    if (Status s = file_->Finish(); !s) Fail(s.error(), Stage::Run);
}

}  // namespace vantrel::cli
