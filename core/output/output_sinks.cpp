/*
 * Three ScreenSink implementations take a run's hits as they arrive. TextSink turns them into text
 * through HitText and hands it to the writer. MatrixSink feeds each hit to the matrix builder with
 * a running index. CollectingSink appends them to a caller's vector. CollectHits wires a
 * CollectingSink into RunScreen and returns the hits with the run's summary. OnPass calls the
 * optional PassDone callback after handling its hits, while the piece handlers do not.
 */
#include "core/output/output_sinks.hpp"

#include <iterator>
#include <utility>

namespace vantrel {

TextSink::TextSink(HitText& text, TextWriter write, PassDone passDone)
    : text_(text), write_(std::move(write)), passDone_(std::move(passDone)) {}

Status TextSink::Write(std::span<const Hit> hits) {
    // pending_ is reused across calls, so clearing it keeps an earlier pass's text from being
    // written again.
    pending_.clear();
    text_.Append(pending_, hits);
    // Empty text skips the writer, so hits that HitText renders as nothing cause no write call.
    if (!pending_.empty()) return write_(pending_);
    return Ok{};
}

Status TextSink::OnPass(int runIndex, std::span<const Hit> hits) {
    // A failed write returns before passDone_, so a pass that was not written is never reported as
    // done.
    if (Status s = Write(hits); !s) return s;
    if (passDone_) passDone_(runIndex);
    return Ok{};
}

Status TextSink::TakePiece(int, std::vector<Hit>& hits) {
    return Write(hits);
}

MatrixSink::MatrixSink(InteractionMatrixBuilder& builder, PassDone passDone)
    : builder_(builder), passDone_(std::move(passDone)) {}

Status MatrixSink::OnPass(int runIndex, std::span<const Hit> hits) {
    // next_ keeps counting across passes and pieces, so each hit gets a distinct index in the
    // order it was received.
    for (const Hit& hit : hits) builder_.Add(hit, next_++);
    if (passDone_) passDone_(runIndex);
    return Ok{};
}

Status MatrixSink::TakePiece(int, std::vector<Hit>& hits) {
    for (const Hit& hit : hits) builder_.Add(hit, next_++);
    return Ok{};
}

Status CollectingSink::OnPass(int, std::span<const Hit> hits) {
    hits_.insert(hits_.end(), hits.begin(), hits.end());
    return Ok{};
}

Status CollectingSink::TakePass(int, std::vector<Hit>& hits) {
    // The hits are moved out of the caller's vector, whose elements are left moved-from.
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()),
                 std::make_move_iterator(hits.end()));
    return Ok{};
}

Result<CollectedHits> CollectHits(ScreenKind kind, const PrimerList& primers,
                                  const RunOptions& options, ConditionSource& source,
                                  ThermoConditions& conditions, std::stop_token stop) {
    CollectedHits out;
    CollectingSink sink(out.hits);
    // The sink holds a reference into out.hits. On failure, the hits gathered so far are dropped
    // and only the error is returned.
    auto summary = RunScreen(kind, primers, options, source, conditions, sink, std::move(stop));
    if (!summary) return summary.error();
    out.summary = *summary;
    return out;
}

}  // namespace vantrel
