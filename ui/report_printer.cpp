#include "ui/report_printer.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace vantrel {

QStringList PrintedLines(const QString& primerFile, std::string_view report) {
    QStringList lines{QString(), QString(), QStringLiteral("Data from file ") + primerFile,
                      QString()};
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
        for (qsizetype from = 0; from < line.size(); from += columns)
            fitted.append(line.mid(from, columns));
    }
    return fitted;
}

Status PrintLines(QPrinter& printer, const QStringList& lines) {
    const QString where = printer.outputFileName().isEmpty()
                              ? QStringLiteral("the printer \"%1\"").arg(printer.printerName())
                              : QStringLiteral("\"%1\"").arg(printer.outputFileName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Error{kPrintFailed, QStringLiteral("Cannot print to %1").arg(where).toStdString()};
    }
    painter.setFont(PrintFont());
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageHeight = painter.viewport().height();

    int baseline = metrics.ascent();
    for (const QString& line : FitLines(lines, ColumnsIn(painter.viewport().width(), metrics))) {
        if (baseline + metrics.descent() > pageHeight) {
            if (!printer.newPage()) {
                painter.end();
                return Error{
                    kPrintFailed,
                    QStringLiteral("Cannot start a new page on %1").arg(where).toStdString()};
            }
            baseline = metrics.ascent();
        }
        if (!line.isEmpty()) painter.drawText(0, baseline, line);
        baseline += metrics.lineSpacing();
    }
    if (!painter.end()) {
        return Error{kPrintFailed,
                     QStringLiteral("Cannot finish printing to %1").arg(where).toStdString()};
    }
    return Ok{};
}

}  // namespace vantrel
