#include "ui/report_pane.hpp"

#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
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

ReportPane::ReportPane(QWidget* parent) : QPlainTextEdit(parent) {
    setUndoRedoEnabled(false);
}

void ReportPane::Clear() {
    clear();
    bytes_ = 0;
    full_ = false;
    reportLines_ = -1;
}

void ReportPane::Refresh(const ReportBuffer& buffer) {
    if (full_) return;
    // Through the buffer's own descriptor: a file put at its name is never read.
    const auto size = buffer.Size();
    if (!size) return;
    if (*size < bytes_) Clear();  // emptied behind the pane's back
    const qint64 available = *size - bytes_;
    if (available <= 0) return;
    const qint64 room = kLimitBytes - bytes_;
    const bool capped = available > room;

    auto read = buffer.Read(bytes_, static_cast<std::size_t>(std::min(available, room)));
    if (!read) return;
    QByteArray gained(read->data(), static_cast<qsizetype>(read->size()));
    // Only whole lines: the worker may be in the middle of an append.
    const qsizetype lineEnd = gained.lastIndexOf('\n');
    if (lineEnd < 0 && !capped) return;
    gained.truncate(lineEnd + 1);
    bytes_ += gained.size();
    gained.replace("\r\n", "\n");

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(gained));
    if (capped) {
        full_ = true;
        reportLines_ = document()->blockCount() - 1;  // the last block is the empty end
        cursor.insertText(
            tr("[The report goes on beyond what this pane shows. SAVE DATA, "
               "File/SaveAs and File/Print use all of it.]\n"));
    }
}

bool ReportPane::ShowHits(std::int64_t first, std::int64_t last) {
    QTextDocument* text = document();
    const std::int64_t firstLine = first * kBlockLineCount;
    const std::int64_t lastLine = last * kBlockLineCount + kBlockLineCount - 1;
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
