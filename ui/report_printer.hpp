#pragma once

#include <QPageRanges>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"

class QPrinter;

namespace vantrel {

// The printed lines: two empty lines, "Data from file " and the primer file's
// path, one empty line, then the report's lines (CR LF ends in `report`).
QStringList PrintedLines(const QString& primerFile, std::string_view report);

// How many characters of the printout's font fit across a page of `printer`.
int PrintableColumns(QPrinter& printer);

// Cuts every line longer than `columns` characters into pieces of that many,
// so that nothing of the report falls off the edge of the paper.
QStringList FitLines(const QStringList& lines, int columns);

// `lines` in "Courier New" 12 pt from the left edge of the printable area,
// cut to the page's width, a new page when one is full, printed a page at a
// time so that a long printout can go in slices between a window's events.
class PagedPrintout {
  public:
    // Lays the lines out for `printer` as it is set up now (paper, orientation).
    PagedPrintout(QPrinter& printer, const QStringList& lines);
    PagedPrintout(const PagedPrintout&) = delete;
    PagedPrintout& operator=(const PagedPrintout&) = delete;
    ~PagedPrintout();

    // The pages of the whole report as laid out.
    [[nodiscard]] int pageCount() const;
    // Prints only the pages of the report that lie in `ranges` (1-based, as a
    // print dialog gives them), in ascending order; empty ranges: every page.
    void ChoosePages(const QPageRanges& ranges);
    // The pages that will be printed, and how many of them are.
    [[nodiscard]] int printCount() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] int firstPage() const { return pages_.empty() ? 0 : pages_.front(); }
    [[nodiscard]] int lastPage() const { return pages_.empty() ? 0 : pages_.back(); }
    [[nodiscard]] int pagesDone() const { return pagesDone_; }
    [[nodiscard]] bool done() const { return pagesDone_ >= printCount(); }

    // Each step fails with kPrintFailed and a message naming the printer or file.
    Status Begin();
    Status PrintPage();
    Status Finish();
    // Stops where it is; a PDF file begun is removed rather than left cut short.
    void Abort();

  private:
    QPrinter& printer_;
    QStringList lines_;  // fitted to the page's width
    int linesPerPage_ = 1;
    std::vector<int> pages_;  // 1-based, ascending: the pages to print
    int pagesDone_ = 0;       // of pages_
    QPainter painter_;
    QString where_;
};

}  // namespace vantrel
