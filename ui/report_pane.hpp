#pragma once

#include <QPlainTextEdit>
#include <cstdint>
#include <filesystem>

#include "report/report_buffer.hpp"

class QString;

namespace vantrel {

// A read-only pane of report blocks: the report's fixed-pitch face, no line
// wrapping (a wrapped drawing loses its columns), text selectable.
void MakeBlockPane(QPlainTextEdit* pane, const char* name, const QString& accessible);

// The Report tab: shows the report buffer file as a screen fills it, up to a
// limit past which only saving and printing reach the rest.
class ReportPane final : public QPlainTextEdit {
    Q_OBJECT

  public:
    // The pane shows at most this much of the report: a screen with a low
    // minimum score can write gigabytes, which no text view holds.
    static constexpr std::int64_t kLimitBytes = std::int64_t{8} << 20;

    explicit ReportPane(QWidget* parent);

    // Appends what the file gained since the last refresh, whole lines only.
    void Refresh(const ReportBuffer& buffer);
    // Empties the pane, which then follows a new report from its start.
    void Clear();
    // Scrolls to the blocks of hits first to last (0-based) and selects them;
    // false where the pane does not hold them.
    bool ShowHits(std::int64_t first, std::int64_t last);

    // Bytes of the buffer file the pane shows.
    [[nodiscard]] std::int64_t bytesShown() const { return bytes_; }
    // True once the limit is reached: the pane takes no more of the report.
    [[nodiscard]] bool full() const { return full_; }

  private:
    std::int64_t bytes_ = 0;
    bool full_ = false;
    int reportLines_ = -1;  // lines of the report in a full pane, before its closing note
};

}  // namespace vantrel
