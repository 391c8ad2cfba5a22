#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/common/number_text.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/degenerate.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {

class HeatMapPicture;

// By default the window keeps at most this many hits of a screen for its
// table, matrix and exports. A screen with a very low minimum score writes
// tens of millions of hits, which the report file holds but memory does not.
inline constexpr std::size_t kDefaultHitLimit = 250'000;

// What the table filters a hit by, beside the hit itself.
struct HitMarks {
    bool threePrimeEnd = false;  // TouchesThreePrimeEnd
    bool tailOnly = false;       // InTailsOnly
};

// What the window keeps of the last screen besides its report: its hits in
// report order (hit i is the report's block i), their marks, and for a
// primer-dimer screen the interaction matrix. Built once on the worker thread
// and only read after that, so the views can share it.
struct ScreenResults {
    ScreenKind kind = ScreenKind::Dimer;
    std::shared_ptr<const PrimerList> primers;        // the list the hits refer to
    DegenerateMode degenerate = DegenerateMode::Off;  // how the blocks draw the codes
    std::vector<Hit> hits;                            // the report's first blocks, up to the limit
    std::vector<HitMarks> marks;                      // marks[i] is hits[i]'s
    std::int64_t written = 0;                         // blocks in the report, kept or not
    bool stopped = false;                             // ended early (End Run or a failure)
    bool withinPools = false;  // "Same pool only": the other pairs were not compared
    // The worst interaction of each pair: a primer-dimer screen whose hits were all kept.
    std::optional<InteractionMatrix> matrix;
    // The matrix's picture by score, drawn beside the rest so that the window
    // has only to show it.
    std::shared_ptr<const HeatMapPicture> scoreMap;
    // The primers, the one to redesign first at the top.
    std::vector<PrimerSummary> summary;
    // The conditions of the complete estimate beside each hit's own (the
    // window's as the run ended), or why they are unusable.
    Result<DuplexConditions> duplexConditions = DuplexConditions{};

    [[nodiscard]] bool complete() const {
        return written == static_cast<std::int64_t>(hits.size());
    }
};

// Fills marks, matrix, its picture and summary from the hits. The table reads
// the hits themselves: rows of their own would copy every name and drawing.
void CompleteResults(ScreenResults& results);

// Keeps a run's hits for the window as the run hands them over. A thread of
// its own marks them and counts them into the matrix and the ranking while the
// scan goes on, so that the end of a run has only the matrix's order and
// picture left to make. Keep and Take are called on the run's thread, Finish
// once after the run.
class ResultsKeeper {
  public:
    // `shown` gives the kind, the primers and how the codes are drawn; at
    // most `limit` hits are kept.
    ResultsKeeper(const ScreenResults& shown, std::size_t limit);
    ~ResultsKeeper();
    ResultsKeeper(const ResultsKeeper&) = delete;
    ResultsKeeper& operator=(const ResultsKeeper&) = delete;

    void Keep(std::span<const Hit> hits);
    void Take(std::vector<Hit>& hits);  // moves the hits out; their number stays

    // The results of the report's first `written` blocks, once every hit
    // handed over is counted; nullptr where memory ran out meanwhile.
    std::shared_ptr<ScreenResults> Finish(std::int64_t written, bool stopped);

  private:
    void HandOn();
    void Work();
    void Count(std::vector<Hit>& batch);

    std::size_t limit_;
    std::size_t taken_ = 0;     // hits kept so far, counted or not
    std::vector<Hit> pending_;  // not yet handed to the thread
    // The thread's, until Finish joins it.
    std::shared_ptr<ScreenResults> results_;
    std::optional<InteractionMatrixBuilder> matrix_;
    PrimerSummaryBuilder summary_;
    bool failed_ = false;
    // Between the two threads.
    std::mutex mutex_;
    std::condition_variable handed_;
    std::vector<std::vector<Hit>> queue_;
    bool done_ = false;
    std::thread thread_;  // not joinable where no thread could start: the run's thread counts
};

// The hits of the pair of primers a and b (either order), by increasing index.
std::vector<std::int64_t> HitsOfPair(const ScreenResults& results, int a, int b);

// The report's blocks of the given hits, one after the other, with LF line
// ends: what the report pane shows of them, but for the drawing's tail bases,
// which are in lower case so that it shows where each tail ends.
std::string BlocksText(const ScreenResults& results, const std::vector<std::int64_t>& hits,
                       const NumberFormatter& numbers);

}  // namespace vantrel
