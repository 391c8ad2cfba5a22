/*
 * Turns a report into printable lines and paints them a page at a time. PrintedLines adds a header
 * and splits the report into lines, and FitLines cuts long ones at a column count measured from
 * the width of 'M' in the print font. PagedPrintout lays the fitted lines out once, in its
 * constructor, and picks the pages to print. The calls must then come in order: Begin, then
 * PrintPage until done(), then Finish; Abort may come at any point, and the destructor aborts a
 * painter that is still active.
 */
#include "ui/report_printer.hpp"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace vantrel {

QStringList PrintedLines(const QString& primerFile, std::string_view report) {
    QStringList lines{QString(), QString(), QStringLiteral("Data from file ") + primerFile,
                      QString()};
    // A report that ends in '\n' empties here and adds no empty last line; "a\r\nb\n" gives "a"
    // and "b", while "a\nb" adds "b" through the npos break.
    while (!report.empty()) {
        const auto end = report.find('\n');
        std::string_view line = report.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        if (end == std::string_view::npos) break;
        report.remove_prefix(end + 1);
    }
    return lines;
}

namespace {

QFont PrintFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(12);
    return font;
}

int ColumnsIn(int width, const QFontMetrics& metrics) {
    // Both divisors are held to at least 1, so a page narrower than one character still gets one
    // column; a width of 4800 pixels with an 'M' of 100 gives 48.
    return std::max(1, width / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));
}

}  // namespace

int PrintableColumns(QPrinter& printer) {
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    return ColumnsIn(page.width(), QFontMetrics(PrintFont(), &printer));
}

QStringList FitLines(const QStringList& lines, int columns) {
    QStringList fitted;
    for (const QString& line : lines) {
        if (line.size() <= columns) {
            fitted.append(line);
            continue;
        }
        // A 10-character line at 4 columns becomes pieces of 4, 4 and 2.
        for (qsizetype from = 0; from < line.size(); from += columns)
            fitted.append(line.mid(from, columns));
    }
    return fitted;
}

PagedPrintout::PagedPrintout(QPrinter& printer, const QStringList& lines)
    : printer_(printer),
      where_(printer.outputFileName().isEmpty()
                 ? QStringLiteral("the printer \"%1\"").arg(printer.printerName())
                 : QStringLiteral("\"%1\"").arg(printer.outputFileName())) {
    const QFontMetrics metrics(PrintFont(), &printer);
    lines_ = FitLines(lines, ColumnsIn(printer.width(), metrics));
    // A page holds the lines whose descent still ends above its bottom.
    const int room = printer.height() - metrics.ascent() - metrics.descent();
    linesPerPage_ = std::max(1, room / std::max(1, metrics.lineSpacing()) + 1);
    ChoosePages({});
}

void PagedPrintout::ChoosePages(const QPageRanges& ranges) {
    const int pages = pageCount();
    pages_.clear();
    if (ranges.isEmpty()) {
        pages_.resize(static_cast<std::size_t>(pages));
        for (int page = 1; page <= pages; ++page) pages_[static_cast<std::size_t>(page - 1)] = page;
        return;
    }
    // QPageRanges keeps its ranges sorted and merged, so the pages come out ascending.
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        // Ranges are clamped to 1..pageCount(), so a range wholly past the end adds nothing and
        // can leave pages_ empty.
        for (int page = std::max(1, range.from); page <= std::min(pages, range.to); ++page)
            pages_.push_back(page);
    }
}

PagedPrintout::~PagedPrintout() {
    if (painter_.isActive()) Abort();
}

int PagedPrintout::pageCount() const {
    // Rounds up: 37 lines at 18 a page make 3 pages, and no lines still count as 1 page.
    const auto pages = (lines_.size() + linesPerPage_ - 1) / linesPerPage_;
    return static_cast<int>(std::max<qsizetype>(1, pages));
}

Status PagedPrintout::Begin() {
    if (!painter_.begin(&printer_)) {
        return Error{kPrintFailed, QStringLiteral("Cannot print to %1").arg(where_).toStdString()};
    }
    painter_.setFont(PrintFont());
    return Ok{};
}

Status PagedPrintout::PrintPage() {
    // Every page but the first needs newPage; when that fails, the painter is ended so that Finish
    // is not needed.
    if (pagesDone_ > 0 && !printer_.newPage()) {
        painter_.end();
        return Error{kPrintFailed,
                     QStringLiteral("Cannot start a new page on %1").arg(where_).toStdString()};
    }
    if (done()) return Ok{};
    const QFontMetrics metrics = painter_.fontMetrics();
    int baseline = metrics.ascent();
    qsizetype next =
        static_cast<qsizetype>(pages_[static_cast<std::size_t>(pagesDone_)] - 1) * linesPerPage_;
    for (int k = 0; k < linesPerPage_ && next < lines_.size(); ++k, ++next) {
        const QString& line = lines_.at(next);
        // Empty lines are not drawn, but they still move the baseline down.
        if (!line.isEmpty()) painter_.drawText(0, baseline, line);
        baseline += metrics.lineSpacing();
    }
    ++pagesDone_;
    return Ok{};
}

Status PagedPrintout::Finish() {
    if (!painter_.end()) {
        return Error{kPrintFailed,
                     QStringLiteral("Cannot finish printing to %1").arg(where_).toStdString()};
    }
    return Ok{};
}

void PagedPrintout::Abort() {
    if (!painter_.isActive()) return;
    printer_.abort();
    painter_.end();
    // Only file output can be removed; for a printer, where_ holds the printer's name and the
    // output file name is empty.
    if (!printer_.outputFileName().isEmpty()) QFile::remove(printer_.outputFileName());
}

}  // namespace vantrel
