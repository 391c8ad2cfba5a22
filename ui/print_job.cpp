/*
 * Prints a paged printout in short slices, driven by a zero-interval timer, so the window keeps
 * handling events while pages paint; a window-modal progress dialog shows the count and offers
 * Cancel. Start begins the printout and arms the timer. Each Slice paints pages for about 40 ms,
 * then updates the dialog. End stops the timer, closes the dialog and calls the ended callback at
 * most once, guarded by over_.
 */
#include "ui/print_job.hpp"

#include <QElapsedTimer>
#include <QLocale>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include "ui/report_printer.hpp"

namespace vantrel {
namespace {

// A slice paints pages for about this long before the window's events go on.
constexpr qint64 kSliceMs = 40;

}  // namespace

PrintJob::PrintJob(std::unique_ptr<QPrinter> printer, std::unique_ptr<PagedPrintout> printout,
                   QWidget* window, Ended ended)
    : QObject(nullptr),
      printer_(std::move(printer)),
      printout_(std::move(printout)),
      ended_(std::move(ended)) {
    const int pages = printout_->printCount();
    progress_ = new QProgressDialog(tr("Printing %1 pages...").arg(QLocale().toString(pages)),
                                    tr("Cancel"), 0, pages, window);
    progress_->setObjectName(QStringLiteral("dlgPrinting"));
    progress_->setWindowTitle(tr("Print"));
    progress_->setWindowModality(Qt::WindowModal);
    // With both off, reaching the last page neither resets nor closes the dialog before End does.
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(300);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        printout_->Abort();
        End(Ok{}, true);
    });
    timer_ = new QTimer(this);
    // An interval of 0 fires whenever the event loop is idle, so slices run back to back between
    // the window's events.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &PrintJob::Slice);
}

PrintJob::~PrintJob() {
    timer_->stop();
    printout_.reset();  // aborts a printout under way while its printer is still there
    if (progress_ != nullptr) progress_->deleteLater();
}

Status PrintJob::Start() {
    if (Status begun = printout_->Begin(); !begun) {
        over_ = true;
        if (progress_ != nullptr) progress_->close();
        return begun;
    }
    timer_->start();
    return Ok{};
}

void PrintJob::Slice() {
    if (over_) return;
    // Cancel is also caught by the canceled signal; whichever path comes second finds over_ set
    // and does nothing.
    if (progress_->wasCanceled()) {
        printout_->Abort();
        End(Ok{}, true);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The do-while paints at least one page per slice, even if a page takes longer than kSliceMs.
    do {
        if (Status printed = printout_->PrintPage(); !printed) {
            printout_->Abort();
            End(printed, false);
            return;
        }
    } while (!printout_->done() && clock.elapsed() < kSliceMs);
    const QLocale locale;
    progress_->setLabelText(tr("Printing page %1 of %2...")
                                .arg(locale.toString(printout_->pagesDone()),
                                     locale.toString(printout_->printCount())));
    progress_->setValue(printout_->pagesDone());
    if (printout_->done()) End(printout_->Finish(), false);
}

void PrintJob::End(const Status& status, bool cancelled) {
    if (over_) return;
    over_ = true;
    timer_->stop();
    if (progress_ != nullptr) progress_->close();
    ended_(status, cancelled);
}

}  // namespace vantrel
