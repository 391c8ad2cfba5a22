#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "report/report_buffer.hpp"

class QString;
class QTimer;

namespace vantrel {

// A read-only pane of report blocks: the report's fixed-pitch face, no line
// wrapping (a wrapped drawing loses its columns), text selectable.
void MakeBlockPane(QPlainTextEdit* pane, const char* name, const QString& accessible);

// The Report tab: shows the report buffer file as a screen fills it, up to a
// limit past which only saving and printing reach the rest. Text goes into
// the pane a slice at a time between the window's events, so that a report of
// megabytes never holds the window up; while a screen runs the pane takes only
// the report's start, which leaves the cores to the screen, and the rest once
// it has ended.
class ReportPane final : public QPlainTextEdit {
    Q_OBJECT

  public:
    // The pane shows at most this much of the report: a screen with a low
    // minimum score can write gigabytes, which no text view holds.
    static constexpr std::int64_t kLimitBytes = std::int64_t{8} << 20;
    // What the pane takes of the report while its screen runs.
    static constexpr std::int64_t kRunningBytes = std::int64_t{64} << 10;

    explicit ReportPane(QWidget* parent);

    // Takes in what the file gained since the last refresh, whole lines only,
    // in slices of a turn each; `screenRunning` takes the first slice at once
    // and holds it to kRunningBytes.
    void Refresh(const ReportBuffer& buffer, bool screenRunning = false);
    // Empties the pane, which then follows a new report from its start.
    void Clear();
    // A line after the part of the report the pane shows, once it holds all of that part.
    void AppendNote(const QString& text);
    // Scrolls to the blocks of hits first to last (0-based) and selects them;
    // false where the pane does not hold them.
    bool ShowHits(std::int64_t first, std::int64_t last);

    // Bytes of the buffer file the pane shows.
    [[nodiscard]] std::int64_t bytesShown() const { return bytes_; }
    // True once the limit is reached: the pane takes no more of the report.
    [[nodiscard]] bool full() const { return full_; }
    // True when the pane holds what it takes of the file as last refreshed.
    [[nodiscard]] bool caughtUp() const;

  signals:
    // The pane has taken in all it takes of the report as last refreshed.
    void caughtUpWithReport();

  private:
    // Appends one piece of at most `most` bytes; false when nothing was left to take.
    bool TakePiece(std::int64_t most);
    // Takes pieces for about one slice of time, and asks for the next slice when more is left.
    void TakeSlice();
    // Takes pieces until the pane holds `lines` lines or all it takes.
    void TakeLines(std::int64_t lines);
    void EndIfCaughtUp();

    std::optional<ReportBuffer> source_;
    std::int64_t available_ = 0;  // the file's size when last refreshed
    std::int64_t allowance_ = kLimitBytes;
    std::int64_t bytes_ = 0;
    bool full_ = false;
    int reportLines_ = -1;  // lines of the report in a full pane, before its closing note
    QStringList notes_;     // waiting for the pane to catch up
    QTimer* slices_;
};

}  // namespace vantrel
