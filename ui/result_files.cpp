/*
 * Writes the window's results to files the user picks through UserDialogs: the saved report, TSV
 * or JSON hit exports, the matrix picture, and printouts. Every failure is shown through
 * ShowError. Print reads the whole buffer, builds the lines, has the user choose a printer, lays
 * out a PagedPrintout, confirms the page count, and hands printer and printout to a PrintJob held
 * in printJob_. While printJob_ is set, printing() is true and a further Print does nothing. The
 * job's end callback clears it on a later turn of the event loop and then emits printEnded.
 * saveName_ and exportName_ keep the last choices, so the dialogs offer them again.
 */
#include "ui/result_files.hpp"

#include <fmt/format.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/common/error_codes.hpp"
#include "core/output/hit_text.hpp"
#include "report/report_buffer.hpp"
#include "ui/heat_map.hpp"
#include "ui/primer_opening.hpp"
#include "ui/print_job.hpp"
#include "ui/report_printer.hpp"
#include "ui/user_dialogs.hpp"

namespace vantrel {
namespace {

constexpr const char* kTsvFilter = "Tab-separated values (*.tsv)";
constexpr const char* kJsonFilter = "JSON files (*.json)";
constexpr const char* kPngFilter = "PNG pictures (*.png)";
constexpr const char* kSvgFilter = "SVG pictures (*.svg)";

// Goes through toStdString, so the path is built from the name's UTF-8 bytes.
std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

// Uses the current locale's digit grouping, so 12345 may show as "12,345".
QString Count(std::int64_t count) {
    return QLocale().toString(static_cast<qlonglong>(count));
}

}  // namespace

ResultFiles::ResultFiles(QWidget* window, UserDialogs& dialogs)
    : QObject(window), window_(window), dialogs_(dialogs) {}

// Defined here, where PrintJob is complete, because the header only declares PrintJob while
// printJob_ is a unique_ptr to it.
ResultFiles::~ResultFiles() = default;

void ResultFiles::SaveReport(const ReportBuffer& buffer, const SaveHeader& header) {
    // A buffer whose size cannot be read fails before any dialog is shown.
    if (auto size = buffer.Size(); !size) {
        ShowError(size.error());
        return;
    }
    const QString target =
        dialogs_.SaveFileName(window_, saveName_, QString::fromLatin1(kSequenceFilesFilter));
    if (target.isEmpty()) return;
    // Remembered even when the save below fails, so the dialog offers the same name next time.
    saveName_ = target;
    if (Status saved = vantrel::SaveReport(ToPath(target), header, buffer); !saved) {
        ShowError(saved.error());
    }
}

QString ResultFiles::SuggestedName(const LastRun& run, const QString& ending) const {
    if (!exportName_.isEmpty()) return exportName_ + ending;
    // Example: primers from "/data/set.fa" and a dimer screen, with ending ".tsv", give
    // "/data/set-dimers.tsv"; with no primer file name, the dialog gets an empty suggestion.
    if (run.results == nullptr || run.results->primers->fileName.empty()) return QString();
    const QFileInfo primerFile(QString::fromStdString(run.results->primers->fileName));
    const QString kind = run.results->kind == ScreenKind::Dimer ? QStringLiteral("dimers")
                                                                : QStringLiteral("hairpins");
    return primerFile.dir().filePath(primerFile.completeBaseName() + QLatin1Char('-') + kind +
                                     ending);
}

void ResultFiles::ExportHits(const LastRun& run, bool json) {
    if (run.results == nullptr) return;
    // With only some hits kept, the export is refused with a note, and no dialog is shown.
    if (!run.results->complete()) {
        ShowNote(tr("This screen found %1 hits; the window keeps only the first %2, so an export "
                    "would leave hits out. vantrel-cli --format %3 writes them all.")
                     .arg(Count(run.results->written),
                          Count(static_cast<std::int64_t>(run.results->hits.size())),
                          json ? QStringLiteral("json") : QStringLiteral("tsv")));
        return;
    }
    const QString ending = json ? QStringLiteral(".json") : QStringLiteral(".tsv");
    const QString target = dialogs_.SaveFileName(
        window_, SuggestedName(run, ending), QString::fromLatin1(json ? kJsonFilter : kTsvFilter));
    if (target.isEmpty()) return;
    const QFileInfo chosen(target);
    // The name is kept without its ending, so "/x/out.json" becomes "/x/out", and a later picture
    // is offered as "/x/out-matrix.png".
    exportName_ = chosen.dir().filePath(chosen.completeBaseName());

    OutputSettings settings = run.settings;
    // Only this copy of the run's settings takes the chosen format.
    settings.format = json ? OutputFormat::Json : OutputFormat::Tsv;
    const std::string content = HitsExport(settings, run.exportSettings, run.exportCounts,
                                           run.results->hits, *run.results->primers);
    if (Status written = WriteFileAtomically(ToPath(target), content); !written) {
        ShowError(written.error());
    }
}

void ResultFiles::SaveMatrixPicture(const LastRun& run, const HeatMapPicture& picture,
                                    const QString& title, bool svg) {
    if (run.results == nullptr) return;
    const QString ending = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString target =
        dialogs_.SaveFileName(window_, SuggestedName(run, QStringLiteral("-matrix") + ending),
                              QString::fromLatin1(svg ? kSvgFilter : kPngFilter));
    if (target.isEmpty()) return;

    const PrimerList& primers = *run.results->primers;
    const auto bytes = EncodeFigure(picture, primers, title, svg);
    // An empty result means the picture could not be encoded; the message gives the primer count.
    if (!bytes) {
        ShowError(Error{kPictureFailed, fmt::format("The picture of {} primers could not be drawn",
                                                    primers.count())});
        return;
    }
    // A view over the QByteArray's own bytes, so `bytes` must outlive the write.
    const std::string_view content(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (Status written = WriteFileAtomically(ToPath(target), content); !written) {
        ShowError(written.error());
    }
}

void ResultFiles::Print(const ReportBuffer& buffer, const std::string& primerFile) {
    // Only one printout at a time; a second request is ignored without a message.
    if (printJob_ != nullptr) return;
    auto report = buffer.ReadAll();
    if (!report) {
        ShowError(report.error());
        return;
    }
    const QStringList lines = PrintedLines(QString::fromStdString(primerFile), *report);
    std::unique_ptr<QPrinter> printer = ChoosePrinter(lines);
    if (printer == nullptr) return;
    // Laid out for the paper the user chose: the count is known before a page is printed.
    auto printout = std::make_unique<PagedPrintout>(*printer, lines);
    // Only a page-range choice in the dialog narrows the pages; any other choice prints every
    // page.
    if (printer->printRange() == QPrinter::PageRange) printout->ChoosePages(printer->pageRanges());
    if (!ConfirmPages(*printer, *printout)) return;
    StartPrinting(std::move(printer), std::move(printout));
}

std::unique_ptr<QPrinter> ResultFiles::ChoosePrinter(const QStringList& lines) {
    // HighResolution gives the printer's own resolution, which PrintableColumns and the layout
    // measure against.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(tr("Vantrel report"));
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer: the dialog offers a PDF file in the documents folder.
        printer->setOutputFormat(QPrinter::PdfFormat);
        // A folder that exists: the documents folder is often not made yet.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when the documents location is empty or is not a folder.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
        printer->setOutputFileName(QDir(folder).filePath(QStringLiteral("vantrel-report.pdf")));
    }
    // Lines too wide for a portrait page fit better across a landscape one.
    const auto longest =
        std::max_element(lines.begin(), lines.end(),
                         [](const QString& a, const QString& b) { return a.size() < b.size(); });
    // The orientation is chosen before the dialog opens, so the user can still change it there;
    // the layout that follows uses whatever the dialog leaves.
    if (longest != lines.end() && longest->size() > PrintableColumns(*printer)) {
        printer->setPageOrientation(QPageLayout::Landscape);
    }
    // A cancelled dialog returns nullptr, and Print then stops.
    if (!dialogs_.ChoosePrinter(window_, *printer)) return nullptr;
    return printer;
}

bool ResultFiles::ConfirmPages(const QPrinter& printer, const PagedPrintout& printout) {
    const int pages = printout.pageCount();
    const int chosen = printout.printCount();
    // Happens when every chosen range lies past the last page, for example pages 50-60 of a
    // 12-page report.
    if (chosen == 0) {
        ShowNote(tr("The report fills %1 pages; the pages chosen (%2) hold none of them. Nothing "
                    "was printed.")
                     .arg(Count(pages), printer.pageRanges().toString()));
        return false;
    }
    // Up to kAskBeforePrintingPages pages print without a question; beyond that, the user's answer
    // decides.
    if (chosen <= kAskBeforePrintingPages) return true;
    const QString question =
        chosen == pages ? tr("The report fills %1 pages. Print all %1 pages?").arg(Count(pages))
                        : tr("The report fills %1 pages. Print the %2 pages chosen, %3 to %4?")
                              .arg(Count(pages), Count(chosen), Count(printout.firstPage()),
                                   Count(printout.lastPage()));
    return dialogs_.Ask(window_, tr("Print"), question, tr("&Print"));
}

void ResultFiles::StartPrinting(std::unique_ptr<QPrinter> printer,
                                std::unique_ptr<PagedPrintout> printout) {
    // A cancelled job needs no message, so only a failed status is shown.
    const auto ended = [this](const Status& printed, bool /*cancelled*/) {
        if (!printed) ShowError(printed.error());
        // The job ends from its own slot: it goes once that has returned.
        QTimer::singleShot(0, this, [this] {
            // The reset comes before the emit, so that receivers of printEnded already see
            // printing() as false.
            printJob_.reset();
            emit printEnded();
        });
    };
    printJob_ = std::make_unique<PrintJob>(std::move(printer), std::move(printout), window_, ended);
    // A job that failed to start runs no slot, so it is dropped at once; printEnded is still
    // emitted, so listeners see one end signal for every Print that got this far.
    if (Status started = printJob_->Start(); !started) {
        printJob_.reset();
        ShowError(started.error());
        emit printEnded();
    }
}

void ResultFiles::StopPrinting() {
    // Destroying the job is all this method does; it emits no printEnded itself.
    printJob_.reset();
}

void ResultFiles::ShowError(const Error& error) {
    dialogs_.Message(window_, MessageKind::Error, tr("Error"),
                     QString::fromStdString(error.Text()));
}

void ResultFiles::ShowNote(const QString& text) {
    // Notes carry the application's display name as their title, and errors carry "Error".
    dialogs_.Message(window_, MessageKind::Note, QGuiApplication::applicationDisplayName(), text);
}

}  // namespace vantrel
