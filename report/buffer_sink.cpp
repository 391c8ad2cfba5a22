/*
 * Renders hits into text blocks that pile up in a pending string, then appends each batch to the
 * report buffer once it reaches the byte cap or the interval has passed. pendingEnds_ records
 * where each block ends, so that when an append fails, KeepWholeBlocks can use the file's size to
 * keep only the blocks that landed whole. bytesWritten_ and hitsWritten_ track what the file
 * holds. The progress callback receives both counts after each batch.
 */
#include "report/buffer_sink.hpp"

#include <algorithm>

#include "core/screens/report_lines.hpp"

namespace vantrel {

BufferSink::BufferSink(ReportBuffer buffer, const PrimerList& primers,
                       std::unique_ptr<NumberFormatter> numbers, Progress progress,
                       std::chrono::milliseconds interval, DegenerateMode degenerate)
    : buffer_(std::move(buffer)),
      primers_(primers),
      numbers_(std::move(numbers)),
      progress_(std::move(progress)),
      interval_(interval),
      lastFlush_(std::chrono::steady_clock::now()),
      degenerate_(degenerate) {}

Status BufferSink::OnPass(int runIndex, std::span<const Hit> hits) {
    // The run index is stored as given, so progress reports whatever index came last.
    passes_ = runIndex;
    return Add(hits);
}

Status BufferSink::TakePiece(int, std::vector<Hit>& hits) {
    return Add(hits);
}

Status BufferSink::Add(std::span<const Hit> hits) {
    for (const Hit& hit : hits) {
        WriteBlock(pending_, hit, primers_, *numbers_, degenerate_);
        // Ends are cumulative and ascending, which the binary search in KeepWholeBlocks needs.
        pendingEnds_.push_back(pending_.size());
    }
    pendingHits_ += static_cast<std::int64_t>(hits.size());
    if (pending_.size() >= kMaxPendingBytes ||
        std::chrono::steady_clock::now() - lastFlush_ >= interval_) {
        return Flush();
    }
    return Ok{};
}

Status BufferSink::Flush() {
    // The interval restarts from this attempt even if the append fails.
    lastFlush_ = std::chrono::steady_clock::now();
    if (!pending_.empty()) {
        Status written = buffer_.Append(pending_);
        if (!written) {
            KeepWholeBlocks();
            return written;
        }
        bytesWritten_ += pending_.size();
        pending_.clear();
        pendingEnds_.clear();
    }
    hitsWritten_ += pendingHits_;
    pendingHits_ = 0;
    if (progress_) progress_(passes_, hitsWritten_);
    return Ok{};
}

void BufferSink::KeepWholeBlocks() {
    // Through the buffer's own descriptor: the name may meanwhile stand for another file.
    const auto size = buffer_.Size();
    const auto fileSize = size ? static_cast<std::uintmax_t>(*size) : 0;
    // Bytes of this batch on disk. Example: bytesWritten_ 1000, file 1250, ends {100,200,300}
    // gives reached 250, two whole blocks, and the file is cut to 1200. An unknown or shorter size
    // keeps nothing.
    const std::uintmax_t reached = !size || fileSize < bytesWritten_ ? 0 : fileSize - bytesWritten_;
    const auto whole = static_cast<std::size_t>(
        std::upper_bound(pendingEnds_.begin(), pendingEnds_.end(), reached) - pendingEnds_.begin());
    const std::size_t keptBytes = whole == 0 ? 0 : pendingEnds_[whole - 1];
    if (size && fileSize > bytesWritten_ + keptBytes) {
        // Shortening a file needs no room on the disk.
        (void)buffer_.Truncate(static_cast<std::int64_t>(bytesWritten_ + keptBytes));
    }
    bytesWritten_ += keptBytes;
    // Each hit wrote exactly one block, so blocks count as hits.
    hitsWritten_ += static_cast<std::int64_t>(whole);
    pending_.clear();
    pendingEnds_.clear();
    pendingHits_ = 0;
    if (progress_ && whole > 0) progress_(passes_, hitsWritten_);
}

}  // namespace vantrel
