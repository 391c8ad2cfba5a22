#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "core/options/run_inputs.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/engine.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"
#include "ui/primer_opening.hpp"
#include "ui/result_files.hpp"
#include "ui/screen_run.hpp"
#include "ui/user_dialogs.hpp"
#include "ui/window_conditions.hpp"
#include "ui/window_settings.hpp"

class QTabWidget;

namespace vantrel {

class AboutWindow;
class CancelWindow;
class HitsTab;
class MatrixTab;
class PoolsDialog;
class ReportPane;
class SettingsBand;
class WindowMenus;

// The "Vantrel Check" window. It coordinates its parts: the band of boxes
// (settings_band.hpp), the menus, the Report, Hits and Matrix tabs and the
// files it writes; it loads the primers and runs the screens on them.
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
    [[nodiscard]] bool printing() const { return files_->printing(); }
    // A printout of more pages than this asks before it starts.
    static constexpr int kAskBeforePrintingPages = ResultFiles::kAskBeforePrintingPages;
    [[nodiscard]] const PrimerList& primers() const { return primers_; }
    [[nodiscard]] const std::filesystem::path& bufferPath() const { return buffer_.path(); }
    // What the window keeps of the last screen that ended, or nullptr.
    [[nodiscard]] const ScreenResults* results() const { return last_.results.get(); }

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
    // The Report, Hits and Matrix tabs under the band.
    void BuildTabs(QWidget* parent);
    void BuildMenus();
    void ConnectControls();
    void StartUp();
    // A size that fits the screen, centred on it; and the size kept for the next session.
    void PlaceOnScreen();
    void KeepPlace();

    // The commands.
    void OpenPrimerFile();
    // Reads a primer file in `format`, or the one its extension names; on
    // failure tells why and changes nothing.
    bool LoadPrimerFile(const std::string& path, std::optional<PrimerFileFormat> format);
    // The loaded list is `loaded`, read from `path` in `format`.
    void UseLoaded(PrimerList loaded, const std::string& path, PrimerFileFormat format);
    void StartScreen(ScreenKind kind);
    // Runs the screen the band's settings resolved into, on the loaded primers.
    void StartRun(const ScreenSetup& setup);
    void ShowCancelWindow();
    void SaveReport(bool withThreshold);
    void PrintReport();
    void ExportHits(bool json);
    void SaveMatrixPicture(bool svg);
    // Tools/Maximum Primers: the setting, kept between sessions.
    void AskMaxPrimers();
    void ShowRecentFiles();
    // Split into Pools: the dialog over the loaded panel.
    void ShowPoolsDialog();
    // The pools a split chose become the loaded primers' pools.
    void UsePools(const std::vector<std::string>& pools);
    void ShutDown();

    // A running screen's reports.
    void OnProgress(int passes, std::int64_t hitsWritten);
    void OnScreenEnded(const RunEnd& end);
    // What the exports record of the screen that ended.
    void KeepRun(const RunEnd& end);

    // The pane's blocks of hits first to last, with the Report tab in front.
    void OpenHitsInReport(std::int64_t first, std::int64_t last);
    // The window's title names the open primer file; the tabs name the file
    // their results came from once another file is open.
    void MarkResults();
    // Shows the last screen's hits (or why there are none) in the Hits and Matrix tabs.
    void ShowResults(const QString& hitsNote, const QString& matrixNote);
    void ShowMatrix(const QString& note);
    // The report pane takes the rest of the report, and how the screen ended.
    void ShowReportEnd(const Result<RunSummary>& result, bool dimer);
    // The last of a screen's end: the commands come back.
    void FinishScreen(bool dimer);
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
    LastRun last_;             // of the last screen that ended
    std::optional<PrimerFileFormat>
        primerFormat_;        // of the last load: a dismissed dialog reads it so again
    std::string reportFile_;  // the primer file of the last screen
    Engine engine_ = Engine::Fast;
    unsigned threads_ = 0;
    std::size_t hitLimit_ = kDefaultHitLimit;
    bool closing_ = false;
    std::optional<Error> startUpError_;

    // The parts, owned by the window (control_names.hpp names the controls the design fixes).
    SettingsBand* band_ = nullptr;
    ReportPane* pane_ = nullptr;
    QTabWidget* tabs_ = nullptr;  // Report, Hits, Matrix
    HitsTab* hitsTab_ = nullptr;
    MatrixTab* matrixTab_ = nullptr;
    std::unique_ptr<WindowMenus> menus_;
    ResultFiles* files_ = nullptr;
    PrimerOpening opening_;

    QPointer<CancelWindow> cancelWindow_;
    QPointer<AboutWindow> aboutWindow_;
    QPointer<QWidget> userGuide_;
    QPointer<PoolsDialog> poolsDialog_;

    WindowConditions conditions_;
    std::unique_ptr<ScreenRun> run_;  // last: stopped and joined before the rest goes
};

}  // namespace vantrel
