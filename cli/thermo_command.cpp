/*
 * Registers the options shared by the duplex and fold commands and resolves them into a
 * DuplexSetup. It also computes the rows on several threads while writing them in index order.
 * ComputeInOrder fills a block of results at a time and then hands them, in order, to an emit
 * callback. ThermoRows::Add uses that callback to append the rows under the cut-off to a pending
 * buffer. ThermoOutput writes the buffer out once it holds kWriteBytes or more. ThermoRows::Finish
 * adds the text's tail, finishes the output file, and prints the row count on standard error.
 */
#include "cli/thermo_command.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <system_error>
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
    // The help texts show the defaults of a default-constructed DuplexConditions.
    const DuplexConditions defaults;
    AddInputOptions(app, o.file, o.inputFormat, o.maxPrimers, o.tailLeft, o.tailRight);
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
    in.tailLeft = o.tailLeft;
    in.tailRight = o.tailRight;
    auto setup = ResolveDuplexes(in);
    if (!setup) Fail(setup.error());
    return *setup;
}

unsigned ThreadsOf(const ThermoOptions& o) {
    // hardware_concurrency may report 0, so at least 1 is used. Thread count 0 means all cores,
    // and a larger request is capped: on 8 cores, --threads 16 gives 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return o.threads == 0 ? cores : std::min(o.threads, cores);
}

Status ComputeInOrder(std::int64_t count, unsigned threads,
                      const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
                      const std::function<Status(std::int64_t, const DuplexStructure&)>& emit) {
    std::vector<std::optional<Result<DuplexStructure>>> block;
    for (std::int64_t start = 0; start < count; start += kBlock) {
        // The last block can be shorter: a count of 40000 gives blocks of 16384, 16384 and 7232.
        const std::int64_t size = std::min(kBlock, count - start);
        block.assign(static_cast<std::size_t>(size), std::nullopt);
        auto work = [&](unsigned t) {
            // Thread t takes the indices t, t+threads, and so on, so each slot has one writer and
            // needs no lock; thread 0 is the calling thread.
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
        // With one thread or one item, the block is computed inline without starting any threads.
        if (threads <= 1 || size < 2) {
            work(0);
        } else {
            // The jthreads join when `pool` leaves this scope, so every slot is filled before the
            // emit loop reads it.
            std::vector<std::jthread> pool;
            try {
                for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
            } catch (const std::system_error&) {
                // A thread that cannot start lacks the memory for its stack;
                // those started finish their part before the run ends.
                return OutOfMemoryError();
            }
            work(0);
        }
        // Results are emitted in index order; the first failed result or failed emit ends the run,
        // and the rest of the block is dropped.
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
    // An output that cannot be opened throws at construction, before any row is computed.
    if (!opened) Fail(opened.error(), Stage::Run);
    file_.emplace(std::move(*opened));
}

Status ThermoOutput::Write(std::string& text) {
    // The text is cleared even when the write fails.
    Status s = file_->Write(text);
    text.clear();
    return s;
}

void ThermoOutput::Finish() {
    if (Status s = file_->Finish(); !s) Fail(s.error(), Stage::Run);
}

ThermoRows::ThermoRows(const ThermoOptions& options, bool folds, bool pools)
    : threads_(ThreadsOf(options)),
      output_(options.output),
      text_(options.format == "json" ? DuplexTextFormat::Json : DuplexTextFormat::Tsv, folds,
            pools),
      pending_(text_.Head()) {}

Status ThermoRows::Written() {
    // The pending text is written only once it reaches 65536 bytes; anything smaller waits for
    // Finish.
    return pending_.size() >= kWriteBytes ? output_.Write(pending_) : Status(Ok{});
}

void ThermoRows::Finish(const DuplexRunSettings& settings, int primers, std::int64_t compared,
                        const char* what) {
    // The tail goes into the same buffer, so the last rows and the closing are written together
    // before the output is finished.
    pending_ += text_.Tail(settings, primers, compared, rows_);
    if (Status s = output_.Write(pending_); !s) Fail(s.error(), Stage::Run);
    output_.Finish();
    // Prints, for example, "300 pairs compared, 1 row", with the plural only for counts other than
    // one.
    std::cerr << fmt::format("{} {} compared, {} row{}\n", compared, what, rows_,
                             rows_ == 1 ? "" : "s");
}

}  // namespace vantrel::cli
