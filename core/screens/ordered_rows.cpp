#include "core/screens/ordered_rows.hpp"

#include <algorithm>

namespace vantrel {

OrderedRows::OrderedRows(const DimerRowScanner& scanner, int first, int rows, unsigned threads,
                         std::stop_token stop)
    : scanner_(scanner),
      rows_(rows),
      window_(static_cast<int>(std::max(16u, 4 * threads))),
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
    const bool wake = workersWait_ > 0 && claimed_ - consumed_ <= window_ / 2;
    lock.unlock();
    if (wake) space_.notify_all();
    return row;
}

// Claims the next rows, scans them with the lock released and puts them in
// their slots; wakes the consumer if it waits for the first of them.
void OrderedRows::ScanChunk(std::unique_lock<std::mutex>& lock) {
    const int first = claimed_;
    int last = first + 1;
    std::int64_t pairs = rows_ - first;
    while (last < rows_ && pairs < kChunkPairs) pairs += rows_ - last++;
    claimed_ = last;
    done_.resize(static_cast<std::size_t>(claimed_ - consumed_));  // slots up to last - 1
    lock.unlock();

    std::vector<ScannedRow> chunk(static_cast<std::size_t>(last - first));
    {
        std::stop_callback forward(stop_, [this] { cancel_.request_stop(); });
        for (int r = first; r < last; ++r) {
            ScannedRow& row = chunk[static_cast<std::size_t>(r - first)];
            row.next = scanner_.ScanRow(r, row.hits, cancel_.get_token());
        }
    }

    lock.lock();
    if (closing_) return;
    for (int r = first; r < last; ++r)
        done_[static_cast<std::size_t>(r - consumed_)] =
            std::move(chunk[static_cast<std::size_t>(r - first)]);
    if (consumerWaits_ && first == consumed_) ready_.notify_one();
}

void OrderedRows::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!closing_ && claimed_ < rows_ && !CanClaim()) {
            ++workersWait_;
            space_.wait(lock, [&] {
                return closing_ || claimed_ >= rows_ || claimed_ - consumed_ <= window_ / 2;
            });
            --workersWait_;
        }
        if (closing_ || claimed_ >= rows_) return;
        ScanChunk(lock);
    }
}

}  // namespace vantrel
