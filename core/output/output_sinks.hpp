#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/interaction_matrix.hpp"
#include "core/common/result.hpp"
#include "core/output/hit_text.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {

// Where output text goes, a piece at a time: a file, standard output, a buffer.
using TextWriter = std::function<Status(std::string_view)>;

// Called after each pass has been written, with the passes done so far.
using PassDone = std::function<void(int passes)>;

// Streams a run: each pass's hits become text (HitText) handed to `write`.
class TextSink final : public ScreenSink {
  public:
    TextSink(HitText& text, TextWriter write, PassDone passDone = {});

    Status OnPass(int runIndex, std::span<const Hit> hits) override;
    Status TakePiece(int runIndex, std::vector<Hit>& hits) override;

  private:
    Status Write(std::span<const Hit> hits);

    HitText& text_;
    TextWriter write_;
    PassDone passDone_;
    std::string pending_;
};

// Builds the interaction matrix of a run as its passes come.
class MatrixSink final : public ScreenSink {
  public:
    explicit MatrixSink(InteractionMatrixBuilder& builder, PassDone passDone = {});

    Status OnPass(int runIndex, std::span<const Hit> hits) override;
    Status TakePiece(int runIndex, std::vector<Hit>& hits) override;

  private:
    InteractionMatrixBuilder& builder_;
    PassDone passDone_;
    std::int64_t next_ = 0;
};

// Keeps every hit of a run, in report order.
class CollectingSink final : public ScreenSink {
  public:
    explicit CollectingSink(std::vector<Hit>& hits) : hits_(hits) {}

    Status OnPass(int runIndex, std::span<const Hit> hits) override;
    Status TakePass(int runIndex, std::vector<Hit>& hits) override;

  private:
    std::vector<Hit>& hits_;
};

// A run's hits kept in memory, with what the run counted.
struct CollectedHits {
    std::vector<Hit> hits;
    RunSummary summary;
};

// The plain call beside the streaming one: runs the screen and returns its
// hits, for a caller that wants them all rather than written out.
Result<CollectedHits> CollectHits(ScreenKind kind, const PrimerList& primers,
                                  const RunOptions& options, ConditionSource& source,
                                  ThermoConditions& conditions, std::stop_token stop = {});

}  // namespace vantrel
