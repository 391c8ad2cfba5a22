#include "ui/screen_run.hpp"

#include <QMetaObject>
#include <chrono>
#include <exception>
#include <new>

#include "core/common/error_codes.hpp"
#include "report/buffer_sink.hpp"
#include "ui/locale_numbers.hpp"

namespace vantrel {
namespace {

RunEnd Execute(const RunSetup& setup, std::stop_token stop, QObject* window,
               const ScreenRun::Progress& onProgress) {
    auto progress = [window, onProgress](int passes, std::int64_t hits) {
        QMetaObject::invokeMethod(
            window, [onProgress, passes, hits] { onProgress(passes, hits); }, Qt::QueuedConnection);
    };
    BufferSink sink(setup.buffer, *setup.primers, std::make_unique<LocaleFormatter>(), progress,
                    std::chrono::milliseconds(150), setup.hitLimit, setup.options.degenerate);
    RunEnd end;
    try {
        end.result = RunScreen(setup.kind, *setup.primers, setup.options, *setup.source,
                               *setup.conditions, sink, stop);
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
        auto results = std::make_shared<ScreenResults>();
        results->kind = setup.kind;
        results->primers = setup.primers;
        results->degenerate = setup.options.degenerate;
        results->hits = sink.TakeKeptHits();
        results->written = end.hitsWritten;
        results->stopped = !end.result || end.result->stopped;
        results->withinPools = !setup.options.groups.empty();
        CompleteResults(*results);
        end.results = std::move(results);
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
