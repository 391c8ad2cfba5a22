#include "core/screens/ordered_rows.hpp"

#include <algorithm>

namespace vantrel {
namespace {

// What a row's hits hold in memory, near enough: the hits and their texts.
std::size_t RowBytes(const ScannedRow& row) {
    std::size_t bytes = row.hits.capacity() * sizeof(Hit);
    for (const Hit& hit : row.hits)
        bytes += hit.marker.capacity() + hit.paired.capacity() + hit.dgTempText.capacity();
    return bytes;
}

}  // namespace

OrderedRows::OrderedRows(const DimerRowScanner& scanner, int first, int rows, unsigned threads,
                         std::stop_token stop, std::size_t pendingBytes)
    : scanner_(scanner),
      rows_(rows),
      window_(static_cast<int>(std::max(16u, 4 * threads))),
      budget_(pendingBytes),
      stop_(stop),
      claimed_(first),
      consumed_(first) {
    for (unsigned t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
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

ScannedRow OrderedRows::Take() {
    std::unique_lock lock(mutex_);
    while (done_.empty() || !done_.front().has_value()) {
        if (CanClaim()) {
            ScanChunk(lock);
            continue;
        }
        consumerWaits_ = true;
        ready_.wait(lock);
        consumerWaits_ = false;
    }
    ScannedRow row = std::move(*done_.front());
    done_.pop_front();
    ++consumed_;
    pendingBytes_ -= std::min(pendingBytes_, RowBytes(row));
    const bool wake =
        workersWait_ > 0 && claimed_ - consumed_ <= window_ / 2 && pendingBytes_ <= budget_ / 2;
    lock.unlock();
    if (wake) space_.notify_all();
    return row;
}

std::size_t OrderedRows::peakPendingBytes() {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

bool OrderedRows::Publish(std::vector<ScannedRow>& chunk, int chunkFirst, int first, int last) {
    if (closing_) return false;
    for (int r = first; r < last; ++r) {
        ScannedRow& row = chunk[static_cast<std::size_t>(r - chunkFirst)];
        pendingBytes_ += RowBytes(row);
        done_[static_cast<std::size_t>(r - consumed_)] = std::move(row);
    }
    peakBytes_ = std::max(peakBytes_, pendingBytes_);
    if (consumerWaits_ && first == consumed_) ready_.notify_one();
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
    done_.resize(static_cast<std::size_t>(claimed_ - consumed_));  // slots up to last - 1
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
            row.next = scanner_.ScanRow(r, row.hits, cancel);
            unpublished += RowBytes(row);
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
}

}  // namespace vantrel
