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

// Prints `lines` in "Courier New" 12 pt from the left edge of the printable
// area, starting a new page when one is full.
Status PrintLines(QPrinter& printer, const QStringList& lines);

}  // namespace vantrel
