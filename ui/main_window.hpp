#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "core/export/hit_export.hpp"
#include "core/output/output_settings.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/engine.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"
#include "ui/screen_run.hpp"
#include "ui/user_dialogs.hpp"
#include "ui/window_conditions.hpp"
#include "ui/window_settings.hpp"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vantrel {

class AboutWindow;
class CancelWindow;
class HitsTab;
class MatrixTab;
class PoolsDialog;
class PrintJob;
class ReportPane;

// The "Vantrel Check" window: the inputs of a screen, the commands, the
// counters and the report pane, which shows the report buffer file.
class MainWindow final : public QMainWindow {
    Q_OBJECT

  public:
    // `settingsFile` empty: the user's settings (window_settings.hpp says where).
    explicit MainWindow(std::unique_ptr<UserDialogs> dialogs = MakePlatformDialogs(),
                        std::filesystem::path bufferPath = {}, QWidget* parent = nullptr,
                        const QString& settingsFile = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens a primer file as File/Open does, reading it by its extension.
    bool OpenFile(const QString& path) {
        return !running() && LoadPrimerFile(path.toStdString(), std::nullopt);
    }
    // Which engine the screens use, and on how many threads (0: every core).
    void SetEngine(Engine engine, unsigned threads = 0);
    // How many hits of a screen the window keeps for its tabs and exports.
    void SetHitLimit(std::size_t limit) { hitLimit_ = limit; }

    [[nodiscard]] bool running() const { return run_ != nullptr; }
    [[nodiscard]] bool printing() const { return printJob_ != nullptr; }
    // A printout of more pages than this asks before it starts.
    static constexpr int kAskBeforePrintingPages = 100;
    [[nodiscard]] const PrimerList& primers() const { return primers_; }
    [[nodiscard]] const std::filesystem::path& bufferPath() const { return buffer_.path(); }
    // What the window keeps of the last screen that ended, or nullptr.
    [[nodiscard]] const ScreenResults* results() const { return results_.get(); }

  signals:
    // A screen has ended and its end steps are done.
    void screenEnded();
    // A printout has ended: printed, failed (its message shown) or cancelled.
    void printEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A primer file dropped on the window opens as File/Open would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    // The band across the top: commands, threshold, counters and conditions.
    QWidget* BuildBand(QWidget* parent);
    // The Report, Hits and Matrix tabs under the band.
    void BuildTabs(QWidget* parent);
    void ConnectControls();
    void BuildMenu();
    void StartUp();
    // A size that fits the screen, centred on it.
    void PlaceOnScreen();

    // The commands.
    void OpenPrimerFile();
    // Reads a primer file in `format`, or the one its extension names; on
    // failure tells why and changes nothing.
    bool LoadPrimerFile(const std::string& path, std::optional<PrimerFileFormat> format);
    void StartScreen(ScreenKind kind);
    void ShowCancelWindow();
    void SaveReport(bool withThreshold);
    void PrintReport();
    void ExportHits(bool json);
    void SaveMatrixPicture(bool svg);
    void ShowAbout();
    void ShowUserGuide();
    // Tools/Maximum Primers: the setting, kept between sessions.
    void AskMaxPrimers();
    // File/Recent Files lists the files opened last.
    void ShowRecentFiles();
    // The boxes' values as the last session left them, and kept for the next.
    void RestoreBoxes();
    void KeepBoxes();
    // Split into Pools: the dialog over the loaded panel.
    void ShowPoolsDialog();
    // The pools a split chose become the loaded primers' pools.
    void UsePools(const std::vector<std::string>& pools);
    // "Same pool only" shows when the loaded primers have pools.
    void ShowPoolControls();
    void ShutDown();

    // A running screen's reports.
    void OnProgress(int passes, std::int64_t hitsWritten);
    void OnScreenEnded(const RunEnd& end);

    // Shows the primer file's path in lblFileName, shortened in the middle
    // when the window is too narrow for all of it.
    void ShowFileName();
    // The pane's blocks of hits first to last, with the Report tab in front.
    void OpenHitsInReport(std::int64_t first, std::int64_t last);
    // The window's title names the open primer file; the tabs name the file
    // their results came from once another file is open.
    void MarkResults();
    // Shows the last screen's hits (or why there are none) in the Hits and Matrix tabs.
    void ShowResults(const QString& hitsNote, const QString& matrixNote);
    void ShowMatrix(const QString& note);
    // Why the last screen's Hits and Matrix tabs show nothing; empty where they show it.
    [[nodiscard]] std::pair<QString, QString> ResultNotes(bool dimer) const;
    // The report pane takes the rest of the report, and how the screen ended.
    void ShowReportEnd(const Result<RunSummary>& result, bool dimer);
    // The last of a screen's end: the commands come back.
    void FinishScreen(bool dimer);
    // A name for a file written beside the primer file: its name with `ending`.
    QString SuggestedName(const QString& ending) const;
    // Disables the commands that may not run in the middle of a screen, or
    // gives them back the state they had.
    void HoldCommands(bool hold);
    void ShowError(const Error& error);
    void ShowNote(const QString& text);

    std::unique_ptr<UserDialogs> dialogs_;
    WindowSettings settings_;
    int maxPrimers_ = kDefaultPrimerCapacity;  // the setting, or more for this window
    ReportBuffer buffer_;
    PrimerList primers_;
    ThermoConditions thermo_;  // naMolarity stays for the save header
    std::int64_t hitCount_ = 0;
    // The last screen's settings, as its saved header and exports record them.
    OutputSettings runSettings_;
    std::optional<PrimerFileFormat>
        primerFormat_;        // of the last load: a dismissed dialog reads it so again
    std::string reportFile_;  // the primer file of the last screen
    std::shared_ptr<const ScreenResults> results_;  // of the last screen that ended
    ExportSettings exportSettings_;
    ExportCounts exportCounts_;
    Engine engine_ = Engine::Fast;
    unsigned threads_ = 0;
    std::size_t hitLimit_ = kDefaultHitLimit;
    QString saveName_;    // offered by the save dialog
    QString exportName_;  // offered by the export dialogs, without its ending
    bool closing_ = false;
    std::optional<Error> startUpError_;

    // The controls, owned by the window (control_names.hpp names those the design fixes).
    QPushButton* dimerButton_ = nullptr;
    QPushButton* hairpinButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QCheckBox* samePool_ = nullptr;  // screens compare only primers of one pool
    QComboBox* thresholdBox_ = nullptr;
    QLineEdit* salt_ = nullptr;
    QLineEdit* ct_ = nullptr;
    QLineEdit* dgTemp_ = nullptr;
    QLabel* maxDeltaGLabel_ = nullptr;
    QLineEdit* maxDeltaG_ = nullptr;  // empty: no free-energy cut-off
    QLabel* minTmLabel_ = nullptr;
    QLineEdit* minTm_ = nullptr;  // empty: no melting-temperature cut-off
    QCheckBox* threePrimeOnly_ = nullptr;
    QCheckBox* worstCase_ = nullptr;  // degenerate codes read as their bases
    QLineEdit* tailLeft_ = nullptr;   // empty: no tail on the forward primers
    QLineEdit* tailRight_ = nullptr;
    QLineEdit* hits_ = nullptr;
    QLineEdit* sequences_ = nullptr;
    QLineEdit* comparisons_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    QLabel* comparisonsLabel_ = nullptr;
    QLabel* saltLabel_ = nullptr;
    QLabel* ctLabel_ = nullptr;
    QLabel* dgTempLabel_ = nullptr;
    QLabel* fileName_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ReportPane* pane_ = nullptr;
    QTabWidget* tabs_ = nullptr;  // Report, Hits, Matrix
    HitsTab* hitsTab_ = nullptr;
    MatrixTab* matrixTab_ = nullptr;
    QAction* openItem_ = nullptr;
    QAction* saveAsItem_ = nullptr;
    QAction* exportTsvItem_ = nullptr;
    QAction* exportJsonItem_ = nullptr;
    QAction* printItem_ = nullptr;
    QAction* exitItem_ = nullptr;
    QAction* aboutItem_ = nullptr;
    QAction* splitPoolsItem_ = nullptr;
    QMenu* recentMenu_ = nullptr;

    QPointer<CancelWindow> cancelWindow_;
    QPointer<AboutWindow> aboutWindow_;
    QPointer<QWidget> userGuide_;
    std::unique_ptr<PrintJob> printJob_;
    QPointer<PoolsDialog> poolsDialog_;

    // The enabled states HoldCommands took away.
    struct Held {
        bool dimer, hairpin, open, save, saveAs, print, exportTsv, exportJson;
    };
    std::optional<Held> held_;

    WindowConditions conditions_;
    std::unique_ptr<ScreenRun> run_;  // last: stopped and joined before the rest goes
};

}  // namespace vantrel
