#include "ui/report_pane.hpp"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

#include "core/screens/report_lines.hpp"
#include "ui/looks.hpp"

namespace vantrel {

void MakeBlockPane(QPlainTextEdit* pane, const char* name, const QString& accessible) {
    pane->setObjectName(QString::fromLatin1(name));
    pane->setAccessibleName(accessible);
    pane->setFont(ReportFont());
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

namespace {

// A piece of text the pane takes at once, and the time a slice of pieces may take.
constexpr std::int64_t kPieceBytes = std::int64_t{32} << 10;
constexpr qint64 kSliceMs = 25;

}  // namespace

ReportPane::ReportPane(QWidget* parent) : QPlainTextEdit(parent), slices_(new QTimer(this)) {
    setUndoRedoEnabled(false);
    slices_->setSingleShot(true);
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, &ReportPane::TakeSlice);
}

void ReportPane::Clear() {
    slices_->stop();
    clear();
    source_.reset();
    available_ = 0;
    bytes_ = 0;
    full_ = false;
    reportLines_ = -1;
    notes_.clear();
}

bool ReportPane::caughtUp() const {
    return full_ || bytes_ >= std::min(available_, allowance_) || !source_;
}

void ReportPane::Refresh(const ReportBuffer& buffer, bool screenRunning) {
    if (full_) return;
    // Through the buffer's own descriptor: a file put at its name is never read.
    const auto size = buffer.Size();
    if (!size) return;
    if (*size < bytes_) Clear();  // emptied behind the pane's back
    source_ = buffer;
    available_ = *size;
    allowance_ = screenRunning ? kRunningBytes : kLimitBytes;
    // Once the screen has ended, the rest comes in the next turns: the turn
    // that shows the results stays short, and the pane fills behind it.
    if (screenRunning)
        TakeSlice();
    else
        slices_->start();
}

void ReportPane::AppendNote(const QString& text) {
    notes_ << text;
    EndIfCaughtUp();
}

void ReportPane::EndIfCaughtUp() {
    if (!caughtUp()) return;
    for (const QString& note : std::as_const(notes_)) appendPlainText(note);
    notes_.clear();
    emit caughtUpWithReport();
}

void ReportPane::TakeSlice() {
    QElapsedTimer clock;
    clock.start();
    while (TakePiece(kPieceBytes)) {
        if (clock.elapsed() >= kSliceMs) {
            if (!caughtUp()) slices_->start();
            return;
        }
    }
    EndIfCaughtUp();
}

void ReportPane::TakeLines(std::int64_t lines) {
    while (document()->blockCount() <= lines && TakePiece(kPieceBytes)) {
    }
    EndIfCaughtUp();
}

bool ReportPane::TakePiece(std::int64_t most) {
    if (full_ || !source_) return false;
    const std::int64_t available = available_ - bytes_;
    const std::int64_t room = std::min(kLimitBytes, allowance_) - bytes_;
    if (available <= 0 || room <= 0) return false;
    // The piece that reaches the limit ends the pane's part of the report, mid-line or not.
    const bool capped = allowance_ >= kLimitBytes && available > room && room <= most;
    const std::int64_t wanted = std::min({available, room, most});

    auto read = source_->Read(bytes_, static_cast<std::size_t>(wanted));
    if (!read || read->empty()) return false;
    QByteArray gained(read->data(), static_cast<qsizetype>(read->size()));
    if (!capped) {
        if (const qsizetype lineEnd = gained.lastIndexOf('\n'); lineEnd >= 0) {
            gained.truncate(lineEnd + 1);
        } else if (wanted == available) {
            // Only whole lines at the file's end: the worker may be in the middle of an append.
            return false;
        } else {
            // A line longer than a piece: cut it where no character or line end is split.
            qsizetype cut = gained.size();
            while (cut > 1 && ((static_cast<unsigned char>(gained.at(cut - 1)) & 0xC0) == 0x80 ||
                               gained.at(cut - 1) == '\r'))
                --cut;
            if (cut > 0 && (static_cast<unsigned char>(gained.at(cut - 1)) & 0xC0) == 0xC0) --cut;
            if (cut <= 0) cut = gained.size();
            gained.truncate(cut);
        }
    }
    bytes_ += gained.size();
    gained.replace("\r\n", "\n");

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(gained));
    if (capped && bytes_ >= kLimitBytes) {
        full_ = true;
        reportLines_ = document()->blockCount() - 1;  // the last block is the empty end
        cursor.insertText(
            tr("[The report goes on beyond what this pane shows. SAVE DATA, "
               "File/SaveAs and File/Print use all of it.]\n"));
    }
    return true;
}

bool ReportPane::ShowHits(std::int64_t first, std::int64_t last) {
    QTextDocument* text = document();
    const std::int64_t firstLine = first * kBlockLineCount;
    const std::int64_t lastLine = last * kBlockLineCount + kBlockLineCount - 1;
    // Blocks the pane is still taking in are there to be shown.
    if (first >= 0 && last >= first) TakeLines(lastLine + 1);
    // Beyond the part of a huge report that the pane holds, or not this report's.
    const std::int64_t lines = reportLines_ >= 0 ? reportLines_ : text->blockCount();
    if (first < 0 || last < first || lastLine >= lines) return false;
    QTextCursor cursor(text->findBlockByNumber(static_cast<int>(firstLine)));
    // The blocks' lines; the empty last line is where the selection ends.
    cursor.setPosition(text->findBlockByNumber(static_cast<int>(lastLine)).position(),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Without line wrapping the scroll bar counts lines: the first block's name line on top.
    verticalScrollBar()->setValue(static_cast<int>(firstLine));
    return true;
}

}  // namespace vantrel
