// vantrel-degenerate-bench: what reading degenerate codes as their bases costs.
// The primer-dimer and hairpin screens of one panel on one thread, codes off
// and worst case, as the panel is and with IUPAC codes put into some of its
// primers, estimates of the hits included (the report is not rendered).
//
//   vantrel-degenerate-bench PANEL [--repeat N] [--primers PERCENT] [--codes K]
//
// PERCENT of the primers (default 25) get K codes (default 2) at positions
// drawn with a fixed seed, so every run measures the same panel.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "bench/counting_sink.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace {

using namespace vantrel;

PrimerList WithCodes(PrimerList primers, int percent, int codes) {
    std::mt19937 draw(20260101);
    constexpr std::string_view kCodes = "RYSWKMBDHVN";
    for (std::string& s : primers.sequences) {
        if (s.empty() || static_cast<int>(draw() % 100) >= percent) continue;
        for (int k = 0; k < codes; ++k) s[draw() % s.size()] = kCodes[draw() % kCodes.size()];
    }
    return primers;
}

struct Setting {
    const char* name;
    bool dimer;
    double threshold;
    CutOffs cutOffs;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr,
                   "usage: vantrel-degenerate-bench PANEL [--repeat N] [--primers PERCENT] "
                   "[--codes K]\n");
        return 2;
    }
    int repeat = 5;
    int percent = 25;
    int codes = 2;
    for (int a = 2; a + 1 < argc; a += 2) {
        const std::string option = argv[a];
        const int value = std::max(0, std::stoi(argv[a + 1]));
        if (option == "--repeat") repeat = std::max(1, value);
        if (option == "--primers") percent = std::min(100, value);
        if (option == "--codes") codes = value;
    }
    ReadOptions read;
    read.capacity = 1'000'000;
    auto primers = ReadPrimers(argv[1], PrimerFileFormat::List, read);
    if (!primers) {
        fmt::print(stderr, "{}\n", primers.error().Text());
        return 1;
    }
    const PrimerList plain = std::move(*primers);
    const PrimerList degenerate = WithCodes(plain, percent, codes);
    const double any = -std::numeric_limits<double>::infinity();
    const Setting settings[] = {
        {"dimer, score >= 7", true, 7.0, {}},
        {"dimer, dG <= -9", true, any, {-9.0, std::nullopt}},
        {"hairpin, score >= 3", false, 3.0, {}},
    };
    fmt::print(
        "{} primers, fast engine, 1 thread, best of {}; codes in {}% of the primers, {} each\n",
        plain.count(), repeat, percent, codes);
    fmt::print("{:<22} {:<14} {:<11} {:>8} {:>10} {:>10}\n", "setting", "panel", "codes", "hits",
               "seconds", "x off");
    for (const Setting& s : settings) {
        for (const auto& [panelName, panel] :
             {std::pair{"as it is", &plain}, std::pair{"with codes", &degenerate}}) {
            double off = 0.0;
            for (DegenerateMode mode : {DegenerateMode::Off, DegenerateMode::WorstCase}) {
                RunOptions options;
                options.threshold = s.threshold;
                options.cutOffs = s.cutOffs;
                options.threads = 1;
                options.degenerate = mode;
                const auto run = bench::TimeBestOf(
                    repeat, s.dimer ? ScreenKind::Dimer : ScreenKind::Hairpin, *panel, options);
                if (!run) {
                    fmt::print(stderr, "{}\n", run.error().Text());
                    return 1;
                }
                const double best = run->seconds;
                const std::int64_t hits = run->hits;
                if (mode == DegenerateMode::Off) off = best;
                fmt::print("{:<22} {:<14} {:<11} {:>8} {:>10.3f} {:>10.2f}\n", s.name, panelName,
                           DegenerateModeName(mode), hits, best, best / off);
            }
        }
    }
    return 0;
}
