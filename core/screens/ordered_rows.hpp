#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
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

// A piece of one outer pass's hits; the last piece of a pass says how far it got.
struct RowPiece {
    std::vector<Hit> hits;
    bool last = false;
    int next = 0;  // with `last`: first partner not compared
};

// Computes rows on worker threads, a bounded number ahead of the consumer,
// and hands their hits out strictly in row order, a piece at a time. What runs
// ahead is bounded twice: by rows (max(16, 4 x threads)) and by the bytes of
// the hits done but not yet taken, so neither many threads nor rows rich in
// hits fill memory; a thread claims no more once the budget is reached, and
// its rows come back a piece at a time rather than all at the end of its
// claim. A row hands its hits on in pieces of about a MiB while it is scanned:
// the row the consumer needs next always may, a later one waits while the
// budget is spent, so one row rich in hits never holds them all. Whoever claims
// rows takes consecutive ones until they hold enough pairs to be worth a
// hand-off: the last rows of a screen have few partners each. Threads are
// woken only when they can go on: a worker that found the window full sleeps
// until half of it is free again.
class OrderedRows {
  public:
    // Bytes of hits that may wait for the consumer before no thread claims more.
    static constexpr std::size_t kDefaultPendingBytes = std::size_t{64} << 20;

    // Hands out rows first..rows-1, scanned by `threads` threads (at least one).
    // After a stop request a row under way ends at its next check, the first
    // row of a thread's claim after its first pair, and the rest of the claim
    // comes back empty (`next` its own index). Throws std::bad_alloc when a
    // thread cannot start, after ending those that did.
    OrderedRows(const DimerRowScanner& scanner, int first, int rows, unsigned threads,
                std::stop_token stop, std::size_t pendingBytes = kDefaultPendingBytes,
                std::size_t pieceBytes = HitOut::kPieceBytes);
    ~OrderedRows();

    OrderedRows(const OrderedRows&) = delete;
    OrderedRows& operator=(const OrderedRows&) = delete;

    // The next piece in order, waiting until there is one. From one thread,
    // until the last piece of the last row. What a worker thread could not
    // do (memory that ran out, a thread that could not start) is thrown here,
    // on the consumer's thread: std::bad_alloc for memory.
    RowPiece TakePiece();

    // The whole of the next row, its pieces put together.
    ScannedRow Take();

    // The most bytes that ever waited for the consumer, for tests and benchmarks.
    [[nodiscard]] std::size_t peakPendingBytes();

  private:
    // Pairs a hand-off should hold at least: some microseconds of scanning.
    static constexpr std::int64_t kChunkPairs = 4096;

    // The pieces of the consumer's next row that may wait for it.
    static constexpr std::size_t kFrontPieces = 4;

    // A thread's claim publishes what it has at this many bytes.
    static constexpr std::size_t kPublishBytes = std::size_t{1} << 20;

    [[nodiscard]] bool CanClaim() const {
        return claimed_ < rows_ && claimed_ - consumed_ < window_ && pendingBytes_ < budget_;
    }
    struct Piece {
        std::vector<Hit> hits;
        std::size_t bytes = 0;
    };
    struct Slot {
        std::deque<Piece> pieces;
        bool done = false;
        int next = 0;
    };

    void ScanChunk(std::unique_lock<std::mutex>& lock);
    // Puts rows first.. of `chunk` in their slots (lock held); false once closing.
    bool Publish(std::vector<ScannedRow>& chunk, int chunkFirst, int first, int last);
    // Queues a piece of row `row` under way (lock held), once the row is the
    // consumer's next or the budget has room; false once closing.
    bool AddPiece(std::unique_lock<std::mutex>& lock, int row, std::vector<Hit>& hits);
    void Queue(Slot& slot, std::vector<Hit>& hits);
    // Keeps a worker's first failure for the consumer and ends the others (lock held).
    void Fail(std::exception_ptr failure);
    void Work();

    const DimerRowScanner& scanner_;
    const int rows_;
    const int window_;
    const std::size_t budget_;
    const std::size_t pieceBytes_;
    std::stop_token stop_;
    std::stop_source cancel_;  // the caller's stop, or the end of the run
    std::mutex mutex_;
    std::condition_variable ready_;  // the consumer's: its next row is done
    std::condition_variable space_;  // the workers': the window has room
    std::deque<Slot> slots_;         // rows consumed_ .. claimed_-1
    int claimed_;
    int consumed_;
    std::size_t pendingBytes_ = 0;  // of the rows in done_ that are done
    std::size_t peakBytes_ = 0;
    bool consumerWaits_ = false;
    int workersWait_ = 0;
    int piecesWait_ = 0;  // threads whose piece waits for room
    bool closing_ = false;
    std::exception_ptr failure_;         // a worker's, thrown to the consumer
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace vantrel
