#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "core/common/result.hpp"

class QPrinter;

namespace vantrel {

// The printout's own failure: the printer (or the PDF file) could not be used.
inline constexpr int kPrintFailed = 1301;

// The printed lines: two empty lines, "Data from file " and the primer file's
// path, one empty line, then the report's lines (CR LF ends in `report`).
QStringList PrintedLines(const QString& primerFile, std::string_view report);

// How many characters of the printout's font fit across a page of `printer`.
int PrintableColumns(QPrinter& printer);

// Cuts every line longer than `columns` characters into pieces of that many,
// so that nothing of the report falls off the edge of the paper.
QStringList FitLines(const QStringList& lines, int columns);

// Prints `lines` in "Courier New" 12 pt from the left edge of the printable
// area, cut to the page's width, starting a new page when one is full.
Status PrintLines(QPrinter& printer, const QStringList& lines);

}  // namespace vantrel
