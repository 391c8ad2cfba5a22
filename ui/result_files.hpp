#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "core/common/result.hpp"
#include "core/export/hit_export.hpp"
#include "core/output/output_settings.hpp"
#include "ui/screen_results.hpp"

class QPrinter;
class QWidget;

namespace vantrel {

class HeatMapPicture;
class PagedPrintout;
class PrintJob;
class ReportBuffer;
class UserDialogs;

// What the window keeps of the last screen for the files it writes.
struct LastRun {
    OutputSettings settings;                       // as its saved header and exports record them
    std::shared_ptr<const ScreenResults> results;  // nullptr: none kept
    ExportSettings exportSettings;
    ExportCounts exportCounts;
    std::int64_t hits = 0;  // blocks in the report
};

// The files the window writes of its results, each after its dialog: the
// saved report, the printout, the exported hits and the matrix's picture. A
// failure is told and leaves any file already there as it was.
class ResultFiles final : public QObject {
    Q_OBJECT

  public:
    ResultFiles(QWidget* window, UserDialogs& dialogs);
    ~ResultFiles() override;
    ResultFiles(const ResultFiles&) = delete;
    ResultFiles& operator=(const ResultFiles&) = delete;

    // A printout of more pages than this asks before it starts.
    static constexpr int kAskBeforePrintingPages = 100;

    // The report under `header`, in the file the user chooses.
    void SaveReport(const ReportBuffer& buffer, const SaveHeader& header);
    // The report on paper or in a PDF file; printEnded once it has ended.
    void Print(const ReportBuffer& buffer, const std::string& primerFile);
    [[nodiscard]] bool printing() const { return printJob_ != nullptr; }
    // A printout under way is cancelled.
    void StopPrinting();
    // The kept hits as TSV or JSON; refused when the window kept only some.
    void ExportHits(const LastRun& run, bool json);
    void SaveMatrixPicture(const LastRun& run, const HeatMapPicture& picture, const QString& title,
                           bool svg);

  signals:
    // A printout has ended: printed, failed (its message shown) or cancelled.
    void printEnded();

  private:
    // A name for a file written beside the primer file: its name with `ending`.
    QString SuggestedName(const LastRun& run, const QString& ending) const;
    // A printer set up by the user, or nullptr when the dialog was cancelled.
    std::unique_ptr<QPrinter> ChoosePrinter(const QStringList& lines);
    // Says when the pages chosen hold none, asks before a long printout;
    // false: nothing is to be printed.
    bool ConfirmPages(const QPrinter& printer, const PagedPrintout& printout);
    void StartPrinting(std::unique_ptr<QPrinter> printer, std::unique_ptr<PagedPrintout> printout);
    void ShowError(const Error& error);
    void ShowNote(const QString& text);

    QWidget* window_;
    UserDialogs& dialogs_;
    QString saveName_;    // offered by the save dialog
    QString exportName_;  // offered by the export dialogs, without its ending
    std::unique_ptr<PrintJob> printJob_;
};

}  // namespace vantrel
