#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/screens/engine.hpp"
#include "core/screens/hit.hpp"

namespace vantrel {

// The hits of one outer pass and how far it got.
struct ScannedRow {
    std::vector<Hit> hits;
    int next = 0;  // first partner not compared
};

// Computes rows on worker threads, a bounded number ahead of the consumer,
// and hands them out strictly in row order. The consumer scans rows too while
// the one it needs next is not done, so `threads` threads keep the cores
// busy with threads - 1 workers. Whoever claims rows takes consecutive ones
// until they hold enough pairs to be worth a hand-off: the last rows of a
// screen have few partners each. Threads are woken only when they can go on:
// a worker that found the window full sleeps until half of it is free again.
class OrderedRows {
  public:
    // Hands out rows first..rows-1.
    OrderedRows(const DimerRowScanner& scanner, int first, int rows, unsigned threads,
                std::stop_token stop);
    ~OrderedRows();

    OrderedRows(const OrderedRows&) = delete;
    OrderedRows& operator=(const OrderedRows&) = delete;

    // The next row in order, scanning others meanwhile or waiting until it is
    // done. Called at most once per row, from one thread.
    ScannedRow Take();

  private:
    // Pairs a hand-off should hold at least: some microseconds of scanning.
    static constexpr std::int64_t kChunkPairs = 4096;

    [[nodiscard]] bool CanClaim() const {
        return claimed_ < rows_ && claimed_ - consumed_ < window_;
    }
    void ScanChunk(std::unique_lock<std::mutex>& lock);
    void Work();

    const DimerRowScanner& scanner_;
    const int rows_;
    const int window_;
    std::stop_token stop_;
    std::stop_source cancel_;  // the caller's stop, or the end of the run
    std::mutex mutex_;
    std::condition_variable ready_;               // the consumer's: its next row is done
    std::condition_variable space_;               // the workers': the window has room
    std::deque<std::optional<ScannedRow>> done_;  // rows consumed_ .. claimed_-1
    int claimed_;
    int consumed_;
    bool consumerWaits_ = false;
    int workersWait_ = 0;
    bool closing_ = false;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace vantrel
