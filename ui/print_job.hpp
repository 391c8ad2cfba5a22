#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/common/result.hpp"

class QPrinter;
class QProgressDialog;
class QTimer;
class QWidget;

namespace vantrel {

class PagedPrintout;

// A printout under way: its pages are painted on the window's thread a slice
// at a time from a timer, so the window keeps answering, and a progress
// dialog (`dlgPrinting`) counts them and can cancel. A cancelled PDF file is
// removed rather than left cut short.
class PrintJob final : public QObject {
    Q_OBJECT

  public:
    // How the job ended: its status, and whether the user cancelled it.
    using Ended = std::function<void(const Status&, bool cancelled)>;

    PrintJob(std::unique_ptr<QPrinter> printer, std::unique_ptr<PagedPrintout> printout,
             QWidget* window, Ended ended);
    ~PrintJob() override;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Opens the printer and starts the slices; a failure to open is returned
    // and nothing runs.
    Status Start();

  private:
    void Slice();
    void End(const Status& status, bool cancelled);

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<PagedPrintout> printout_;  // paints on printer_
    QPointer<QProgressDialog> progress_;
    QTimer* timer_ = nullptr;  // a child
    Ended ended_;
    bool over_ = false;
};

}  // namespace vantrel
