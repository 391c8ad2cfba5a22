/*
 * Formats each hit of a screening pass into a pending text block and appends the blocks to the
 * report buffer in batches. A batch is written when the pending text reaches kMaxPendingBytes or
 * when the interval has passed since the last flush. Up to keepLimit hits are also held in memory,
 * and each is moved to the kept list only when its batch is written. The progress callback reports
 * passes and written hits after each successful flush. TakeKeptHits hands over the kept hits and
 * stops any further keeping.
 */
#include "ui/buffer_sink.hpp"

#include <iterator>

#include "core/screens/report_lines.hpp"

namespace vantrel {

BufferSink::BufferSink(ReportBuffer buffer, const PrimerList& primers,
                       std::unique_ptr<NumberFormatter> numbers, Progress progress,
                       std::chrono::milliseconds interval, std::size_t keepLimit)
    : buffer_(std::move(buffer)),
      primers_(primers),
      numbers_(std::move(numbers)),
      progress_(std::move(progress)),
      interval_(interval),
      lastFlush_(std::chrono::steady_clock::now()),
      keepLimit_(keepLimit) {}

Status BufferSink::OnPass(int runIndex, std::span<const Hit> hits) {
    for (const Hit& hit : hits) {
        WriteBlock(pending_, hit, primers_, *numbers_);
        // The limit counts kept and pending hits together. With a limit of 3, two kept hits and
        // one pending hit, no further hit is kept.
        if (kept_.size() + pendingKept_.size() < keepLimit_) pendingKept_.push_back(hit);
    }
    pendingHits_ += static_cast<std::int64_t>(hits.size());
    passes_ = runIndex;
    if (pending_.size() >= kMaxPendingBytes ||
        std::chrono::steady_clock::now() - lastFlush_ >= interval_) {
        return Flush();
    }
    return Ok{};
}

Status BufferSink::Flush() {
    // The clock restarts even when nothing is pending or the write fails.
    lastFlush_ = std::chrono::steady_clock::now();
    if (!pending_.empty()) {
        Status written = buffer_.Append(pending_);
        pending_.clear();
        // A failed write drops the batch's hits and kept hits. hitsWritten_ does not grow, and the
        // progress callback is not called.
        if (!written) {
            pendingHits_ = 0;
            pendingKept_.clear();
            return written;
        }
    }
    kept_.insert(kept_.end(), std::make_move_iterator(pendingKept_.begin()),
                 std::make_move_iterator(pendingKept_.end()));
    pendingKept_.clear();
    hitsWritten_ += pendingHits_;
    pendingHits_ = 0;
    if (progress_) progress_(passes_, hitsWritten_);
    return Ok{};
}

std::vector<Hit> BufferSink::TakeKeptHits() {
    // A limit of 0 means later passes keep nothing.
    keepLimit_ = 0;
    pendingKept_.clear();
    return std::move(kept_);
}

}  // namespace vantrel
