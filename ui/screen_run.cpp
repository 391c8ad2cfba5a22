#include "ui/screen_run.hpp"

#include <QMetaObject>
#include <chrono>
#include <exception>
#include <new>
#include <optional>

#include "core/common/error_codes.hpp"
#include "report/buffer_sink.hpp"
#include "ui/locale_numbers.hpp"

namespace vantrel {
namespace {

// The report's sink, whose hits the window keeps as well: each block is
// written before its hit is kept, so that kept hit i is the report's block i.
class KeepingSink final : public ScreenSink {
  public:
    KeepingSink(BufferSink& report, ResultsKeeper& keeper) : report_(report), keeper_(keeper) {}

    Status OnPass(int runIndex, std::span<const Hit> hits) override {
        Status written = report_.OnPass(runIndex, hits);
        keeper_.Keep(hits);  // also where the file took only some: Finish cuts them
        return written;
    }
    Status TakePass(int runIndex, std::vector<Hit>& hits) override {
        Status written = report_.OnPass(runIndex, hits);
        keeper_.Take(hits);
        return written;
    }
    Status TakePiece(int runIndex, std::vector<Hit>& hits) override {
        Status written = report_.TakePiece(runIndex, hits);
        keeper_.Take(hits);
        return written;
    }

  private:
    BufferSink& report_;
    ResultsKeeper& keeper_;
};

// The complete estimate's conditions: the source's texts where the setup
// gives none (the boxes as the run leaves them, a replaced value replaced).
Result<DuplexConditions> DuplexConditionsOf(const RunSetup& setup) {
    DuplexInputs inputs = setup.pcr;
    if (!inputs.salt) inputs.salt = setup.source->Text(Condition::Salt);
    if (!inputs.ct) inputs.ct = setup.source->Text(Condition::Ct);
    if (!inputs.temp) inputs.temp = setup.source->Text(Condition::DGTemp);
    inputs.maxDeltaG.reset();
    auto resolved = ResolveDuplexes(inputs);
    if (!resolved) {
        // Named as the window's boxes are.
        switch (resolved.error().setting) {
            case Setting::Salt:
                return resolved.error().Named("Na+ (Molar)");
            case Setting::Ct:
                return resolved.error().Named("Total Strand Conc (micromolar)");
            case Setting::DgTemp:
                return resolved.error().Named("Temp for dG calc (oC)");
            default:
                return resolved.error().Named(SettingFlag(resolved.error().setting));
        }
    }
    return resolved->conditions;
}

RunEnd Execute(const RunSetup& setup, std::stop_token stop, QObject* window,
               const ScreenRun::Progress& onProgress) {
    auto progress = [window, onProgress](int passes, std::int64_t hits) {
        QMetaObject::invokeMethod(
            window, [onProgress, passes, hits] { onProgress(passes, hits); }, Qt::QueuedConnection);
    };
    BufferSink sink(setup.buffer, *setup.primers, std::make_unique<LocaleFormatter>(), progress,
                    std::chrono::milliseconds(150), setup.options.degenerate);
    ScreenResults shown;
    shown.kind = setup.kind;
    shown.primers = setup.primers;
    shown.degenerate = setup.options.degenerate;
    shown.withinPools = !setup.options.groups.empty();
    std::optional<ResultsKeeper> keeper;
    RunEnd end;
    try {
        keeper.emplace(shown, setup.hitLimit);
        KeepingSink keeping(sink, *keeper);
        end.result = RunScreen(setup.kind, *setup.primers, setup.options, *setup.source,
                               *setup.conditions, keeping, stop);
        if (end.result) {
            if (Status flushed = sink.Flush(); !flushed) end.result = flushed.error();
        }
    } catch (const std::bad_alloc&) {
        end.result = OutOfMemoryError();  // the sink's rendering, past the core's own guard
    } catch (const std::exception& e) {
        end.result = Error{kRunFailed, e.what()};
    } catch (...) {
        end.result = Error{kRunFailed, "The screen failed"};
    }
    end.hitsWritten = sink.hitsWritten();
    end.passes = sink.passes();
    try {
        if (keeper) {
            auto results = keeper->Finish(end.hitsWritten, !end.result || end.result->stopped);
            if (results) results->duplexConditions = DuplexConditionsOf(setup);
            end.results = std::move(results);
        }
    } catch (const std::bad_alloc&) {
        // The report stands; only the table and the matrix are missing.
        end.results.reset();
    }
    return end;
}

}  // namespace

ScreenRun::ScreenRun(RunSetup setup, std::stop_source giveUp, QObject* window, Progress onProgress,
                     End onEnd)
    : giveUp_(std::move(giveUp)),
      thread_([setup = std::move(setup), stop = stop_.get_token(), window,
               onProgress = std::move(onProgress), onEnd = std::move(onEnd)] {
          RunEnd end = Execute(setup, stop, window, onProgress);
          QMetaObject::invokeMethod(
              window, [onEnd, end = std::move(end)] { onEnd(end); }, Qt::QueuedConnection);
      }) {}

ScreenRun::~ScreenRun() {
    stop_.request_stop();
    giveUp_.request_stop();
    // the jthread joins here
}

}  // namespace vantrel
