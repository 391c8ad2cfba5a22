#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <span>

#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace vantrel::bench {

// A sink that only counts, so a benchmark times the screen and not its output.
class CountingSink final : public ScreenSink {
  public:
    Status OnPass(int, std::span<const Hit> pass) override {
        hits += static_cast<std::int64_t>(pass.size());
        return Ok{};
    }

    std::int64_t hits = 0;
};

// The fastest of `repeat` runs of one screen, output only counted, and its hits.
struct BestRun {
    double seconds = std::numeric_limits<double>::infinity();
    std::int64_t hits = 0;
};

inline Result<BestRun> TimeBestOf(int repeat, ScreenKind kind, const PrimerList& primers,
                                  const RunOptions& options) {
    BestRun best;
    for (int r = 0; r < repeat; ++r) {
        TextConditions box;
        ThermoConditions held;
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        const auto summary = RunScreen(kind, primers, options, box, held, sink);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!summary) return summary.error();
        best.seconds = std::min(best.seconds, took.count());
        best.hits = sink.hits;
    }
    return best;
}

}  // namespace vantrel::bench
