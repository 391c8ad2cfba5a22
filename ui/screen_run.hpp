#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "core/common/result.hpp"
#include "core/options/run_inputs.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"
#include "ui/screen_results.hpp"

namespace vantrel {

// How a run ended, as the window learns it.
struct RunEnd {
    Result<RunSummary> result = RunSummary{};      // the core's summary, or why the run failed
    std::int64_t hitsWritten = 0;                  // blocks in the buffer file
    int passes = 0;                                // outer passes done
    std::shared_ptr<const ScreenResults> results;  // the hits that reached the report
};

// What a run needs from the window. The references must outlive the run.
struct RunSetup {
    ScreenKind kind = ScreenKind::Dimer;
    std::shared_ptr<const PrimerList> primers;
    RunOptions options;
    ReportBuffer buffer{""};
    ConditionSource* source = nullptr;
    ThermoConditions* conditions = nullptr;
    std::size_t hitLimit = kDefaultHitLimit;  // hits kept besides the report
    // The complete estimate's conditions as the boxes give them; the Na+,
    // Ct and temperature not given here are the source's as the run ends.
    DuplexInputs pcr;
};

// One screen on its own thread, so the window keeps repainting and Cancel
// works from the first pair on. `onProgress` and `onEnd` are called on the
// window's thread (queued to `window`). Destroying the run stops it after the
// pair (or primer) under way, gives up every wait on the window and joins.
class ScreenRun {
  public:
    using Progress = std::function<void(int passes, std::int64_t hitsWritten)>;
    using End = std::function<void(const RunEnd&)>;

    ScreenRun(RunSetup setup, std::stop_source giveUp, QObject* window, Progress onProgress,
              End onEnd);
    ~ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;

    // End Run: the run ends after the pair (hairpin: primer) under way.
    void RequestStop() { stop_.request_stop(); }

  private:
    std::stop_source stop_;
    std::stop_source giveUp_;
    std::jthread thread_;  // last: it starts once the rest is in place
};

}  // namespace vantrel
