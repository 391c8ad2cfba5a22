#include "core/output/output_sinks.hpp"

#include <iterator>
#include <utility>

namespace vantrel {

TextSink::TextSink(HitText& text, TextWriter write, PassDone passDone)
    : text_(text), write_(std::move(write)), passDone_(std::move(passDone)) {}

Status TextSink::OnPass(int runIndex, std::span<const Hit> hits) {
    pending_.clear();
    text_.Append(pending_, hits);
    if (!pending_.empty()) {
        if (Status s = write_(pending_); !s) return s;
    }
    if (passDone_) passDone_(runIndex);
    return Ok{};
}

MatrixSink::MatrixSink(InteractionMatrixBuilder& builder, PassDone passDone)
    : builder_(builder), passDone_(std::move(passDone)) {}

Status MatrixSink::OnPass(int runIndex, std::span<const Hit> hits) {
    for (const Hit& hit : hits) builder_.Add(hit, next_++);
    if (passDone_) passDone_(runIndex);
    return Ok{};
}

Status CollectingSink::OnPass(int, std::span<const Hit> hits) {
    hits_.insert(hits_.end(), hits.begin(), hits.end());
    return Ok{};
}

Status CollectingSink::TakePass(int, std::vector<Hit>& hits) {
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()),
                 std::make_move_iterator(hits.end()));
    return Ok{};
}

Result<CollectedHits> CollectHits(ScreenKind kind, const PrimerList& primers,
                                  const RunOptions& options, ConditionSource& source,
                                  ThermoConditions& conditions, std::stop_token stop) {
    CollectedHits out;
    CollectingSink sink(out.hits);
    auto summary = RunScreen(kind, primers, options, source, conditions, sink, std::move(stop));
    if (!summary) return summary.error();
    out.summary = *summary;
    return out;
}

}  // namespace vantrel
