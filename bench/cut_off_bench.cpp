// vantrel-cut-off-bench: the primer-dimer screen of one panel on one thread,
// by score and by free-energy and melting-temperature cut-offs, estimates of
// the hits included (the report is not rendered).
//
//   vantrel-cut-off-bench PANEL [--repeat N]
//
// Prints, per setting, the best time of N runs, pairs per second and the time
// against the score screen at the default minimum score.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "bench/counting_sink.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace {

using namespace vantrel;

struct Setting {
    const char* name;
    double threshold;
    CutOffs cutOffs;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: vantrel-cut-off-bench PANEL [--repeat N]\n");
        return 2;
    }
    int repeat = 5;
    if (argc >= 4 && std::string(argv[2]) == "--repeat") repeat = std::max(1, std::stoi(argv[3]));
    ReadOptions read;
    read.capacity = 1'000'000;
    auto primers = ReadPrimers(argv[1], PrimerFileFormat::List, read);
    if (!primers) {
        fmt::print(stderr, "{}\n", primers.error().Text());
        return 1;
    }
    const double any = -std::numeric_limits<double>::infinity();
    const Setting settings[] = {
        {"score >= 7", 7.0, {}},
        {"dG <= -9, any score", any, {-9.0, std::nullopt}},
        {"Tm >= 45, any score", any, {std::nullopt, 45.0}},
        {"dG <= -9 and score >= 7", 7.0, {-9.0, std::nullopt}},
        {"dG <= -6, any score", any, {-6.0, std::nullopt}},
    };
    const auto pairs = static_cast<double>(DimerComparisonCount(primers->count()));
    fmt::print("{} primers, {:.0f} pairs, fast engine, 1 thread, best of {}\n", primers->count(),
               pairs, repeat);
    fmt::print("{:<26} {:>8} {:>10} {:>14} {:>10}\n", "setting", "hits", "seconds", "pairs/s",
               "x score");
    double scoreSeconds = 0.0;
    for (const Setting& s : settings) {
        RunOptions options;
        options.threshold = s.threshold;
        options.cutOffs = s.cutOffs;
        options.threads = 1;
        const auto run = bench::TimeBestOf(repeat, ScreenKind::Dimer, *primers, options);
        if (!run) {
            fmt::print(stderr, "{}\n", run.error().Text());
            return 1;
        }
        const double best = run->seconds;
        const std::int64_t hits = run->hits;
        if (scoreSeconds == 0.0) scoreSeconds = best;
        fmt::print("{:<26} {:>8} {:>10.3f} {:>14.3e} {:>10.2f}\n", s.name, hits, best, pairs / best,
                   best / scoreSeconds);
    }
    return 0;
}
