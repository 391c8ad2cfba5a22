#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/common/number_text.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"

namespace vantrel {

// Renders each pass's hits into the report buffer. The blocks are written in
// batches (a file append per pass would cost more than the screen itself on a
// fast engine), at least every `interval` and at the end, and after each batch
// the window hears how far the run got.
class BufferSink final : public ScreenSink {
  public:
    // Called after each batch: passes done so far, hits now in the file.
    using Progress = std::function<void(int passes, std::int64_t hitsWritten)>;

    BufferSink(ReportBuffer buffer, const PrimerList& primers,
               std::unique_ptr<NumberFormatter> numbers, Progress progress,
               std::chrono::milliseconds interval = std::chrono::milliseconds(150),
               DegenerateMode degenerate = DegenerateMode::Off);

    Status OnPass(int runIndex, std::span<const Hit> hits) override;
    Status TakePiece(int runIndex, std::vector<Hit>& hits) override;
    // Writes what is pending and reports it. When the file takes only part of
    // it (a full disk), the blocks that reached it whole stay and count, and
    // the cut block is taken off again.
    Status Flush();

    [[nodiscard]] std::int64_t hitsWritten() const { return hitsWritten_; }
    [[nodiscard]] int passes() const { return passes_; }

  private:
    // Adds the blocks of `hits`, and writes them when the batch is due.
    Status Add(std::span<const Hit> hits);

    // After a failed append: counts the pending blocks that reached the file
    // whole, and cuts the file after the last of them.
    void KeepWholeBlocks();

    // A batch never grows past this, however fast the hits come.
    static constexpr std::size_t kMaxPendingBytes = std::size_t{4} << 20;

    ReportBuffer buffer_;
    const PrimerList& primers_;
    std::unique_ptr<NumberFormatter> numbers_;
    Progress progress_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::string pending_;
    std::vector<std::size_t> pendingEnds_;  // where each pending block ends in pending_
    std::int64_t pendingHits_ = 0;
    std::uintmax_t bytesWritten_ = 0;  // the file's size after the last whole batch
    DegenerateMode degenerate_;        // how the blocks draw the codes
    std::int64_t hitsWritten_ = 0;
    int passes_ = 0;
};

}  // namespace vantrel
