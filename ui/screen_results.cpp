#include "ui/screen_results.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <new>
#include <system_error>

#include "core/screens/hit_positions.hpp"
#include "core/screens/report_lines.hpp"
#include "ui/heat_map.hpp"

namespace vantrel {

namespace {

// Runs the jobs at once, all but the last on threads of their own where one
// can start; every job ends before a failure of one leaves this function.
void RunBeside(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::future<void>> tasks;
    for (std::size_t i = 0; i + 1 < jobs.size(); ++i) {
        try {
            tasks.push_back(std::async(std::launch::async, jobs[i]));
        } catch (const std::system_error&) {
            jobs[i]();  // no thread to spare
        }
    }
    std::exception_ptr failure;
    if (!jobs.empty()) {
        try {
            jobs.back()();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    for (auto& task : tasks) task.wait();
    for (auto& task : tasks) task.get();
    if (failure) std::rethrow_exception(failure);
}

// The matrix's picture by score, drawn beside the rest so that the window
// has only to show it.
void DrawScoreMap(ScreenResults& results) {
    results.scoreMap = std::make_shared<const HeatMapPicture>(
        *results.matrix, MatrixValue::Score, OrderByPool(*results.primers, results.withinPools));
}

// A matrix of only the first hits would show most pairs as free of hits.
bool TakesMatrix(const ScreenResults& results) {
    return results.kind == ScreenKind::Dimer && results.complete();
}

}  // namespace

void CompleteResults(ScreenResults& results) {
    const PrimerList& primers = *results.primers;
    results.matrix.reset();
    results.scoreMap.reset();
    // The window shows nothing of the screen's end until all of this is done,
    // and the scan's threads are idle by now: the matrix with its picture and
    // the ranking are made beside the marks.
    std::vector<std::function<void()>> jobs;
    if (TakesMatrix(results)) {
        jobs.emplace_back([&results, &primers] {
            results.matrix = BuildInteractionMatrix(primers.count(), results.hits);
            DrawScoreMap(results);
        });
    }
    jobs.emplace_back(
        [&results, &primers] { results.summary = SummarizePrimers(primers, results.hits); });
    jobs.emplace_back([&results, &primers] {
        results.marks.clear();
        results.marks.reserve(results.hits.size());
        for (const Hit& hit : results.hits)
            results.marks.push_back(
                {TouchesThreePrimeEnd(hit, primers), InTailsOnly(hit, primers)});
    });
    RunBeside(jobs);
}

// ---- ResultsKeeper -----------------------------------------------------------

namespace {

// Hits handed to the keeper's thread at a time: few enough hand-overs that
// they cost nothing, and little left to count when the run ends.
constexpr std::size_t kKeptBatch = 2048;

// The room taken for the kept hits at the start, as far as the limit allows.
// Untouched room costs no memory, and growing the list as hits come would
// copy every hit kept so far each time it doubles.
constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

}  // namespace

ResultsKeeper::ResultsKeeper(const ScreenResults& shown, std::size_t limit)
    : limit_(limit), results_(std::make_shared<ScreenResults>()), summary_(shown.primers->count()) {
    results_->kind = shown.kind;
    results_->primers = shown.primers;
    results_->degenerate = shown.degenerate;
    results_->withinPools = shown.withinPools;
    if (shown.kind == ScreenKind::Dimer) matrix_.emplace(shown.primers->count());
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to spare: the run's own thread counts each batch.
    }
}

ResultsKeeper::~ResultsKeeper() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    handed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ResultsKeeper::Keep(std::span<const Hit> hits) {
    const std::size_t room = limit_ - std::min(limit_, taken_);
    const std::size_t n = std::min(room, hits.size());
    pending_.insert(pending_.end(), hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n));
    taken_ += n;
    if (pending_.size() >= kKeptBatch) HandOn();
}

void ResultsKeeper::Take(std::vector<Hit>& hits) {
    const std::size_t room = limit_ - std::min(limit_, taken_);
    const std::size_t n = std::min(room, hits.size());
    pending_.insert(pending_.end(), std::make_move_iterator(hits.begin()),
                    std::make_move_iterator(hits.begin() + static_cast<std::ptrdiff_t>(n)));
    taken_ += n;
    if (pending_.size() >= kKeptBatch) HandOn();
}

void ResultsKeeper::HandOn() {
    if (pending_.empty()) return;
    if (!thread_.joinable()) {
        Count(pending_);
        pending_.clear();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(pending_));
    }
    pending_ = {};
    pending_.reserve(kKeptBatch);
    handed_.notify_one();
}

void ResultsKeeper::Work() {
    try {
        const std::size_t room = std::min(limit_, kKeptRoom);
        results_->hits.reserve(room);
        results_->marks.reserve(room);
    } catch (const std::bad_alloc&) {
        // The list grows as the hits come instead.
    }
    std::vector<std::vector<Hit>> batches;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            handed_.wait(lock, [this] { return !queue_.empty() || done_; });
            if (queue_.empty()) return;  // done, and everything counted
            batches.swap(queue_);
        }
        for (std::vector<Hit>& batch : batches) Count(batch);
        batches.clear();
    }
}

void ResultsKeeper::Count(std::vector<Hit>& batch) {
    if (failed_) return;
    try {
        const PrimerList& primers = *results_->primers;
        std::vector<Hit>& hits = results_->hits;
        for (Hit& hit : batch) {
            const HitMarks marks{TouchesThreePrimeEnd(hit, primers), InTailsOnly(hit, primers)};
            const auto index = static_cast<std::int64_t>(hits.size());
            if (matrix_) matrix_->Add(hit, index);
            if (std::max(hit.first, hit.second) < primers.count() &&
                std::min(hit.first, hit.second) >= 0)
                summary_.Add(hit, marks.threePrimeEnd);
            results_->marks.push_back(marks);
            hits.push_back(std::move(hit));
        }
    } catch (const std::bad_alloc&) {
        // The report stands; only the table and the matrix will be missing.
        failed_ = true;
        results_->hits = {};
        results_->marks = {};
        matrix_.reset();
    }
}

std::shared_ptr<ScreenResults> ResultsKeeper::Finish(std::int64_t written, bool stopped) {
    HandOn();
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    handed_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (failed_) return nullptr;
    std::shared_ptr<ScreenResults> results = std::move(results_);
    results->written = written;
    results->stopped = stopped;
    if (static_cast<std::int64_t>(results->hits.size()) > written) {
        // The file took fewer blocks than were kept (a full disk): the rest
        // are no hits of the report, and the counts start again.
        results->hits.resize(static_cast<std::size_t>(std::max<std::int64_t>(written, 0)));
        CompleteResults(*results);
        return results;
    }
    std::vector<std::function<void()>> jobs;
    if (TakesMatrix(*results) && matrix_) {
        jobs.emplace_back([this, &results] {
            results->matrix = std::move(*matrix_).Build();
            DrawScoreMap(*results);
        });
    }
    jobs.emplace_back([this, &results] { results->summary = std::move(summary_).Build(); });
    RunBeside(jobs);
    return results;
}

std::vector<std::int64_t> HitsOfPair(const ScreenResults& results, int a, int b) {
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < results.hits.size(); ++i) {
        const Hit& hit = results.hits[i];
        if (std::min(hit.first, hit.second) == low && std::max(hit.first, hit.second) == high)
            out.push_back(static_cast<std::int64_t>(i));
    }
    return out;
}

std::string BlocksText(const ScreenResults& results, const std::vector<std::int64_t>& hits,
                       const NumberFormatter& numbers) {
    std::string blocks;
    for (const std::int64_t i : hits) {
        if (i < 0 || i >= static_cast<std::int64_t>(results.hits.size())) continue;
        WriteBlock(blocks, results.hits[static_cast<std::size_t>(i)], *results.primers, numbers,
                   results.degenerate, TailCase::Lower);
    }
    std::string text;
    text.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] != '\r' || i + 1 == blocks.size() || blocks[i + 1] != '\n')
            text.push_back(blocks[i]);
    return text;
}

}  // namespace vantrel
