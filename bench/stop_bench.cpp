// vantrel-stop-bench: how long a screen takes to end after a stop request
// (End Run in the window), for both engines, on one thread and on two, on
// panels of short primers and of long ones, where one pass takes longest.
//
//   vantrel-stop-bench [--after MILLISECONDS] [--trials N] [--long]
//
// Each run is stopped --after ms after its start (default 300); the table
// gives the slowest and the median time from the request to the run's end.
// --long adds the reference engine on primers of 32767 bases, where one pair
// takes most of a minute.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/counting_sink.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

PrimerList RandomPrimers(int count, int minLength, int maxLength, std::uint32_t seed) {
    std::mt19937 engine(seed);
    PrimerList panel;
    for (int i = 0; i < count; ++i) {
        const auto span = static_cast<std::uint32_t>(maxLength - minLength + 1);
        const auto length = static_cast<std::uint32_t>(minLength) + engine() % span;
        std::string s;
        for (std::uint32_t k = 0; k < length; ++k) s.push_back("ACGT"[engine() % 4]);
        panel.names.push_back(fmt::format("r{}", i + 1));
        panel.sequences.push_back(std::move(s));
    }
    return panel;
}

using bench::CountingSink;

struct Latency {
    double slowest = 0.0;  // ms
    double median = 0.0;   // ms
    bool ended = true;     // false: the run ended by itself before the request
};

Latency Measure(const PrimerList& primers, bool dimer, Engine engine, unsigned threads, int afterMs,
                int trials) {
    std::vector<double> times;
    Latency latency;
    for (int t = 0; t < trials; ++t) {
        TextConditions source;
        ThermoConditions conditions;
        CountingSink sink;
        RunOptions options;
        options.engine = engine;
        options.threads = threads;
        std::stop_source stop;
        Clock::time_point ended;
        bool stopped = false;
        std::jthread run([&] {
            auto summary =
                dimer ? RunDimerScreen(primers, options, source, conditions, sink, stop.get_token())
                      : RunHairpinScreen(primers, options, source, conditions, sink,
                                         stop.get_token());
            ended = Clock::now();
            stopped = summary && summary->stopped;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        const auto requested = Clock::now();
        stop.request_stop();
        run.join();
        if (!stopped) latency.ended = false;
        times.push_back(std::chrono::duration<double, std::milli>(ended - requested).count());
    }
    std::sort(times.begin(), times.end());
    latency.slowest = times.back();
    latency.median = times[times.size() / 2];
    return latency;
}

}  // namespace

int main(int argc, char** argv) {
    int afterMs = 300;
    int trials = 5;
    bool longPairs = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0) longPairs = true;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--after") == 0) afterMs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--trials") == 0) trials = std::atoi(argv[i + 1]);
    }
    struct Case {
        const char* name;
        PrimerList primers;
    };
    const Case cases[] = {
        {"20,000 primers, 18-30 bases", RandomPrimers(20000, 18, 30, 1)},
        {"300 primers, 2000 bases", RandomPrimers(300, 2000, 2000, 2)},
        {"6 primers, 32767 bases", RandomPrimers(6, 32767, 32767, 3)},
    };
    fmt::print("{:<28} {:<8} {:<10} {:>7}  {:>12} {:>12}\n", "panel", "screen", "engine", "threads",
               "slowest ms", "median ms");
    for (const Case& c : cases) {
        for (const bool dimer : {true, false}) {
            for (const Engine engine : {Engine::Reference, Engine::Fast}) {
                for (const unsigned threads : {1u, 2u}) {
                    if (!dimer && threads > 1) continue;  // the hairpin screen runs on one
                    const bool huge = c.primers.sequences.front().size() > 10000;
                    if (huge && dimer && engine == Engine::Reference && !longPairs) continue;
                    const Latency l = Measure(c.primers, dimer, engine, threads, afterMs, trials);
                    fmt::print("{:<28} {:<8} {:<10} {:>7}  {:>12.1f} {:>12.1f}{}\n", c.name,
                               dimer ? "dimer" : "hairpin",
                               engine == Engine::Fast ? "fast" : "reference", threads, l.slowest,
                               l.median, l.ended ? "" : "  (ended before the request)");
                    std::fflush(stdout);
                }
            }
        }
    }
    return 0;
}
