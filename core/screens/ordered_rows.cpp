#include "core/screens/ordered_rows.hpp"

#include <algorithm>
#include <iterator>
#include <new>

namespace vantrel {
namespace {

// What hits hold in memory, near enough: the hits and their texts.
std::size_t HitsBytes(const std::vector<Hit>& hits) {
    std::size_t bytes = hits.capacity() * sizeof(Hit);
    for (const Hit& hit : hits)
        bytes += hit.marker.capacity() + hit.paired.capacity() + hit.dgTempText.capacity();
    return bytes;
}

// Ends a scan whose pool is going away, from inside the scanner's hand-off.
struct Closing {};

}  // namespace

OrderedRows::OrderedRows(const DimerRowScanner& scanner, int first, int rows, unsigned threads,
                         std::stop_token stop, std::size_t pendingBytes, std::size_t pieceBytes)
    : scanner_(scanner),
      rows_(rows),
      window_(static_cast<int>(std::max(16u, 4 * threads))),
      budget_(pendingBytes),
      pieceBytes_(pieceBytes),
      stop_(stop),
      claimed_(first),
      consumed_(first) {
    // The consumer does not scan: a row it would scan could hand its pieces
    // to no one while it scans.
    try {
        workers_.reserve(std::max(1u, threads));
        for (unsigned t = 0; t < std::max(1u, threads); ++t)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        // A thread that cannot start lacks memory for its stack: the threads
        // that did start are told to end, and the run ends as out of memory.
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        cancel_.request_stop();
        space_.notify_all();
        workers_.clear();
        throw std::bad_alloc();
    }
}

OrderedRows::~OrderedRows() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    cancel_.request_stop();
    space_.notify_all();
    // jthreads join here.
}

RowPiece OrderedRows::TakePiece() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A worker's failure ends the run on this thread, where the caller can
        // answer it; on the worker's it would end the process.
        if (failure_) std::rethrow_exception(failure_);
        if (!slots_.empty() && (!slots_.front().pieces.empty() || slots_.front().done)) break;
        consumerWaits_ = true;
        ready_.wait(lock);
        consumerWaits_ = false;
    }
    Slot& slot = slots_.front();
    RowPiece piece;
    if (!slot.pieces.empty()) {
        piece.hits = std::move(slot.pieces.front().hits);
        pendingBytes_ -= std::min(pendingBytes_, slot.pieces.front().bytes);
        slot.pieces.pop_front();
    }
    if (slot.done && slot.pieces.empty()) {
        piece.last = true;
        piece.next = slot.next;
        slots_.pop_front();
        ++consumed_;
    }
    const bool wake =
        (workersWait_ > 0 && claimed_ - consumed_ <= window_ / 2 && pendingBytes_ <= budget_ / 2) ||
        piecesWait_ > 0;
    lock.unlock();
    if (wake) space_.notify_all();
    return piece;
}

ScannedRow OrderedRows::Take() {
    ScannedRow row;
    for (;;) {
        RowPiece piece = TakePiece();
        row.hits.insert(row.hits.end(), std::make_move_iterator(piece.hits.begin()),
                        std::make_move_iterator(piece.hits.end()));
        if (piece.last) {
            row.next = piece.next;
            return row;
        }
    }
}

std::size_t OrderedRows::peakPendingBytes() {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

void OrderedRows::Fail(std::exception_ptr failure) {
    if (!failure_) failure_ = std::move(failure);
    closing_ = true;
    cancel_.request_stop();
    ready_.notify_all();
    space_.notify_all();
}

void OrderedRows::Queue(Slot& slot, std::vector<Hit>& hits) {
    if (hits.empty()) return;
    const std::size_t bytes = HitsBytes(hits);
    slot.pieces.push_back(Piece{std::move(hits), bytes});
    hits = {};
    pendingBytes_ += bytes;
    peakBytes_ = std::max(peakBytes_, pendingBytes_);
}

bool OrderedRows::Publish(std::vector<ScannedRow>& chunk, int chunkFirst, int first, int last) {
    if (closing_) return false;
    for (int r = first; r < last; ++r) {
        ScannedRow& row = chunk[static_cast<std::size_t>(r - chunkFirst)];
        Slot& slot = slots_[static_cast<std::size_t>(r - consumed_)];
        Queue(slot, row.hits);
        slot.done = true;
        slot.next = row.next;
    }
    if (consumerWaits_ && first <= consumed_ && consumed_ < last) ready_.notify_one();
    return true;
}

bool OrderedRows::AddPiece(std::unique_lock<std::mutex>& lock, int row, std::vector<Hit>& hits) {
    // A row the consumer does not need yet waits rather than pile its pieces
    // up, while the budget is spent; the row it needs waits only for the
    // consumer to take its own pieces, so the rows before any other end.
    const auto full = [&] {
        return row == consumed_ ? slots_.front().pieces.size() >= kFrontPieces
                                : pendingBytes_ >= budget_;
    };
    while (!closing_ && full()) {
        ++piecesWait_;
        space_.wait(lock);
        --piecesWait_;
    }
    if (closing_) return false;
    Queue(slots_[static_cast<std::size_t>(row - consumed_)], hits);
    if (consumerWaits_ && row == consumed_) ready_.notify_one();
    return true;
}

// Claims the next rows, scans them with the lock released and puts them in
// their slots, a piece at a time when they hold many hits; wakes the consumer
// if it waits for the first of them.
void OrderedRows::ScanChunk(std::unique_lock<std::mutex>& lock) {
    const int first = claimed_;
    int last = first + 1;
    std::int64_t pairs = rows_ - first;
    while (last < rows_ && pairs < kChunkPairs) pairs += rows_ - last++;
    claimed_ = last;
    slots_.resize(static_cast<std::size_t>(claimed_ - consumed_));  // slots up to last - 1
    lock.unlock();

    std::vector<ScannedRow> chunk(static_cast<std::size_t>(last - first));
    int published = first;
    std::size_t unpublished = 0;
    {
        std::stop_callback forward(stop_, [this] { cancel_.request_stop(); });
        const std::stop_token cancel = cancel_.get_token();
        for (int r = first; r < last; ++r) {
            ScannedRow& row = chunk[static_cast<std::size_t>(r - first)];
            // After a stop the rest of the claim is left (its first row, like
            // every row begun, ends after its first pair): the consumer ends at
            // the first row that did not get to its end.
            if (r > first && cancel.stop_requested()) {
                row.next = r;
                continue;
            }
            HitOut out(
                row.hits,
                [&](std::vector<Hit>& piece) {
                    lock.lock();
                    // The rows before it in the claim are whole: they go
                    // first, so that none waits behind this one.
                    bool open = false;
                    try {
                        open = Publish(chunk, first, published, r) && AddPiece(lock, r, piece);
                    } catch (...) {
                        Fail(std::current_exception());
                    }
                    if (open) published = r;
                    lock.unlock();
                    if (!open) throw Closing{};
                },
                pieceBytes_);
            try {
                row.next = scanner_.ScanRowTo(r, out, cancel);
            } catch (const Closing&) {
                lock.lock();
                return;
            }
            unpublished += HitsBytes(row.hits);
            if (unpublished >= kPublishBytes && r + 1 < last) {
                lock.lock();
                if (!Publish(chunk, first, published, r + 1)) return;  // closing, lock held
                lock.unlock();
                published = r + 1;
                unpublished = 0;
            }
        }
    }

    lock.lock();
    Publish(chunk, first, published, last);
}

void OrderedRows::Work() {
    std::unique_lock lock(mutex_);
    try {
        for (;;) {
            if (!closing_ && claimed_ < rows_ && !CanClaim()) {
                ++workersWait_;
                space_.wait(lock, [&] {
                    return closing_ || claimed_ >= rows_ ||
                           (claimed_ - consumed_ <= window_ / 2 && pendingBytes_ <= budget_ / 2);
                });
                --workersWait_;
            }
            if (closing_ || claimed_ >= rows_) return;
            ScanChunk(lock);
        }
    } catch (...) {
        // Memory ran out on this thread (a claim's rows, a slot, a piece):
        // the consumer takes the failure over, and the other threads end.
        if (!lock.owns_lock()) lock.lock();
        Fail(std::current_exception());
    }
}

}  // namespace vantrel
