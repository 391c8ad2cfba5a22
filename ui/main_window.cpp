/*
 * MainWindow joins the settings band, the report pane and the Hits and Matrix tabs, loads primer
 * files, runs screens and saves their results. The constructor builds the controls, then the
 * menus, then StartUp restores settings and creates the report buffer. A screen goes from
 * StartScreen to StartRun, which hands a ScreenRun a copy of the primers and conditions_; progress
 * refreshes the pane, and OnScreenEnded keeps the results in last_. A later turn shows the matrix
 * and the report's end, and FinishScreen releases the commands HoldCommands held. closing_, set
 * once by ShutDown, makes the callbacks return early, and running() bars file, drop and save
 * commands during a run.
 */
#include "ui/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/pools/amplicons.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "ui/about_window.hpp"
#include "ui/band_area.hpp"
#include "ui/cancel_window.hpp"
#include "ui/choose_dialog.hpp"
#include "ui/control_names.hpp"
#include "ui/hits_tab.hpp"
#include "ui/locale_numbers.hpp"
#include "ui/looks.hpp"
#include "ui/matrix_tab.hpp"
#include "ui/pools_dialog.hpp"
#include "ui/report_pane.hpp"
#include "ui/run_notes.hpp"
#include "ui/settings_band.hpp"
#include "ui/user_guide.hpp"
#include "ui/window_menus.hpp"

namespace vantrel {
namespace {

// The window's size as it was left, "widthxheight", and whether it was maximized.
constexpr const char* kSizeKey = "windowSize";
constexpr const char* kMaximizedKey = "windowMaximized";

// The one local file a drag carries, if that is what it carries.
std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

// A window of its own in front, made once.
void Present(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

// maxPrimers_ reads settings_, and files_ and opening_ take *dialogs_, so those members must
// already be initialised when these are.
MainWindow::MainWindow(std::unique_ptr<UserDialogs> dialogs, std::filesystem::path bufferPath,
                       QWidget* parent, const QString& settingsFile)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      settings_(settingsFile),
      maxPrimers_(settings_.MaxPrimers()),
      buffer_(std::move(bufferPath)),
      files_(new ResultFiles(this, *dialogs_)),
      opening_(this, *dialogs_, settings_),
      conditions_(this, WindowConditions::Actions{
                            [this](Condition which, const QString& text) {
                                // The conditions' actions check closing_ so that a report from a
                                // running screen during shutdown neither touches the band nor
                                // raises a dialog.
                                if (!closing_) band_->SetCondition(which, text);
                            },
                            [this] {
                                if (!closing_) QApplication::beep();
                            },
                            [this](const QString& text) {
                                if (!closing_) ShowNote(text);
                            },
                        }) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(tr("Vantrel Check"));
    // The order matters: BuildMenus calls ShowRecentFiles, which needs the menus; StartUp restores
    // into band_; and PlaceOnScreen uses the built controls' minimumSizeHint.
    BuildControls();
    BuildMenus();
    StartUp();
}

MainWindow::~MainWindow() {
    // When closeEvent has already run ShutDown, this returns at once on closing_.
    ShutDown();
}

void MainWindow::SetEngine(Engine engine, unsigned threads) {
    // These apply from the next StartScreen, where band_->Read receives them.
    engine_ = engine;
    threads_ = threads;
}

void MainWindow::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    band_ = new SettingsBand(central);
    BuildTabs(central);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BandArea(band_, central));
    layout->addWidget(tabs_, 1);

    // On across the band, then into the tabs.
    setTabOrder(band_->lastControl(), tabs_);
    setTabOrder(tabs_, pane_);
    setTabOrder(pane_, hitsTab_->firstControl());
    setTabOrder(hitsTab_->lastControl(), matrixTab_->firstControl());

    // This runs after the tabs are built, so their labels are included too.
    LabelsAsPlainText(this);
    ConnectControls();
}

void MainWindow::BuildTabs(QWidget* parent) {
    tabs_ = new QTabWidget(parent);
    tabs_->setObjectName(QStringLiteral("tabsResults"));
    tabs_->setAccessibleName(tr("Report, hits and matrix"));
    tabs_->setDocumentMode(true);
    pane_ = new ReportPane(tabs_);
    MakeBlockPane(pane_, control::kReportPane, tr("Report"));
    hitsTab_ = new HitsTab(tabs_);
    matrixTab_ = new MatrixTab(tabs_);
    tabs_->addTab(pane_, tr("Report"));
    tabs_->addTab(hitsTab_, tr("Hits"));
    tabs_->addTab(matrixTab_, tr("Matrix"));
    tabs_->setTabToolTip(0, tr("The report of the last screen (Ctrl+1)"));
    tabs_->setTabToolTip(1, tr("Every hit in a table that sorts and filters (Ctrl+2)"));
    tabs_->setTabToolTip(2, tr("The worst interaction of each pair of primers (Ctrl+3)"));
    // Ctrl+1 to Ctrl+3 map to indexes 0 to 2, the order in which the tabs were added.
    for (int i = 0; i < 3; ++i) {
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        // The tab's main control takes the keys at once.
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            tabs_->setCurrentIndex(i);
            QWidget* main = i == 0   ? static_cast<QWidget*>(pane_)
                            : i == 1 ? hitsTab_->mainControl()
                                     : matrixTab_->mainControl();
            main->setFocus(Qt::ShortcutFocusReason);
        });
    }
}

void MainWindow::BuildMenus() {
    WindowMenus::Commands commands;
    commands.open = [this] { OpenPrimerFile(); };
    commands.openRecent = [this](const QString& path) {
        // A recent file is read with no format, so LoadPrimerFile takes FormatForPath for it.
        if (!running()) LoadPrimerFile(path.toStdString(), std::nullopt);
    };
    commands.saveAs = [this] { SaveReport(false); };
    commands.exportHits = [this](bool json) { ExportHits(json); };
    commands.print = [this] { PrintReport(); };
    commands.splitPools = [this] { ShowPoolsDialog(); };
    commands.choosePrimers = [this] {
        // Choosing reads a candidates file of its own, whatever panel is loaded.
        auto* dialog = findChild<ChooseDialog*>(QStringLiteral("dlgChoose"));
        // An existing child with this object name is reused, so repeated commands bring one dialog
        // to the front.
        if (dialog == nullptr) dialog = new ChooseDialog(*dialogs_, this);
        Present(dialog);
    };
    commands.maxPrimers = [this] { AskMaxPrimers(); };
    commands.userGuide = [this] {
        if (userGuide_ == nullptr) userGuide_ = MakeUserGuide(this);
        Present(userGuide_);
    };
    commands.about = [this] {
        if (aboutWindow_ == nullptr) aboutWindow_ = new AboutWindow(this);
        Present(aboutWindow_);
    };
    menus_ = std::make_unique<WindowMenus>(this, std::move(commands));
    ShowRecentFiles();
}

void MainWindow::ConnectControls() {
    connect(hitsTab_, &HitsTab::hitSelected, this,
            [this](std::int64_t hit) { pane_->ShowHits(hit, hit); });
    connect(hitsTab_, &HitsTab::hitActivated, this,
            [this](std::int64_t hit) { OpenHitsInReport(hit, hit); });
    connect(matrixTab_, &MatrixTab::pairChosen, this,
            [this](const std::vector<std::int64_t>& hits) {
                // The first and last hit of the pair bound the range shown in the pane.
                if (!hits.empty()) pane_->ShowHits(hits.front(), hits.back());
            });
    connect(matrixTab_, &MatrixTab::pairActivated, this,
            [this](const std::vector<std::int64_t>& hits) {
                if (!hits.empty()) OpenHitsInReport(hits.front(), hits.back());
            });
    connect(matrixTab_, &MatrixTab::savePngRequested, this, [this] { SaveMatrixPicture(false); });
    connect(matrixTab_, &MatrixTab::saveSvgRequested, this, [this] { SaveMatrixPicture(true); });
    connect(files_, &ResultFiles::printEnded, this, &MainWindow::printEnded);

    // A file dragged over a box is the window's to open, not text for the box.
    setAcceptDrops(true);
    // The filter goes on each line edit existing now; eventFilter takes only drags of one local
    // file, and other drops reach the box.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);

    connect(band_, &SettingsBand::screenRequested, this, &MainWindow::StartScreen);
    connect(band_, &SettingsBand::cancelRequested, this, &MainWindow::ShowCancelWindow);
    connect(band_, &SettingsBand::saveRequested, this, [this] { SaveReport(true); });
    // Every edit reaches the copy the running screen reads.
    connect(band_, &SettingsBand::conditionEdited, this,
            [this](Condition which, const QString& text) { conditions_.Update(which, text); });
}

void MainWindow::StartUp() {
    band_->Restore(settings_);
    const ConditionTexts texts = band_->Conditions();
    // conditions_ is seeded from the restored band, so a screen reads these texts even before any
    // edit.
    conditions_.Update(Condition::Salt, QString::fromStdString(texts.salt));
    conditions_.Update(Condition::Ct, QString::fromStdString(texts.ct));
    conditions_.Update(Condition::DGTemp, QString::fromStdString(texts.dgTemp));
    PlaceOnScreen();

    if (Status created = buffer_.Create(); !created) {
        // Told once the window is up; each screen tries to create it again.
        startUpError_ = created.error();
        // The error is shown after the window appears. startUpError_ is checked again because a
        // successful StartScreen clears it.
        QTimer::singleShot(0, this, [this] {
            if (startUpError_) ShowError(*startUpError_);
        });
    }
}

void MainWindow::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024x768 area stands in.
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame and title bar take some of the screen besides the window.
    const QSize room = (free.size() - QSize(16, 40)).expandedTo(QSize(1, 1));
    // A share of the screen at first, the size it was left at after that;
    // either way within the screen as it is now.
    QSize wanted(std::min(free.width() * 9 / 10, 1280), std::min(free.height() * 9 / 10, 860));
    const QStringList kept =
        settings_.Value(QLatin1String(kSizeKey), QString()).split(QLatin1Char('x'));
    // A kept "1500x900" replaces the default; a malformed or zero value such as "0x5" is ignored.
    if (kept.size() == 2 && kept[0].toInt() > 0 && kept[1].toInt() > 0)
        wanted = QSize(kept[0].toInt(), kept[1].toInt());
    // For a 1920x1080 free area, room is 1904x1040. The size is bounded to that, then grown to the
    // minimum size hint, which wins if the two conflict.
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
    QRect area(QPoint(0, 0), size());
    area.moveCenter(free.center());
    // The window is centred, then moved so that its left and top edges stay inside the free area.
    move(std::max(area.left(), free.left()), std::max(area.top(), free.top()));
    if (settings_.Value(QLatin1String(kMaximizedKey), QString()) == QStringLiteral("true"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::KeepPlace() {
    // While maximized, the normal geometry is kept, so the next start restores the unmaximized
    // size.
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    if (size.isValid())
        settings_.SetValue(QLatin1String(kSizeKey),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    settings_.SetValue(QLatin1String(kMaximizedKey),
                       isMaximized() ? QStringLiteral("true") : QStringLiteral("false"));
}

void MainWindow::OpenPrimerFile() {
    if (running()) return;
    const std::optional<PrimerChoice> chosen = opening_.Choose(primers_.fileName);
    if (!chosen) {
        // A dismissed dialog reads the file of the last load again, the same way.
        LoadPrimerFile(primers_.fileName, primerFormat_);
        return;
    }
    LoadPrimerFile(chosen->path, chosen->format);
}

bool MainWindow::LoadPrimerFile(const std::string& path, std::optional<PrimerFileFormat> format) {
    const PrimerChoice choice{path, format};
    // There are three outcomes: no value means declined, a value holding an error means the read
    // failed, and otherwise it holds the list.
    auto loaded = opening_.Read(choice, maxPrimers_);
    if (!loaded) return false;  // declined: what was loaded stays
    if (!*loaded) {
        // Nothing changes: no screen ever runs on a half-read list.
        ShowError(loaded->error());
        // Only a missing file leaves the recent list; other read errors keep it listed.
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            settings_.RemoveRecentFile(QString::fromStdString(path));
            ShowRecentFiles();
        }
        return false;
    }
    // With no format given, the format is judged from the path.
    UseLoaded(std::move(**loaded), path, format.value_or(FormatForPath(path)));
    return true;
}

void MainWindow::UseLoaded(PrimerList loaded, const std::string& path, PrimerFileFormat format) {
    const QFileInfo opened(QString::fromStdString(path));
    // The recent list and last folder change only after a read has succeeded.
    settings_.AddRecentFile(opened.absoluteFilePath());
    settings_.SetLastFolder(opened.absolutePath());
    ShowRecentFiles();
    primers_ = std::move(loaded);
    primers_.fileName = path;
    primerFormat_ = format;
    band_->ShowLoaded(QString::fromStdString(path), primers_.count(),
                      !PoolLabels(primers_).empty());
    MarkResults();
    menus_->ShowLoaded();
    if (!primers_.note.empty()) ShowNote(QString::fromStdString(primers_.note));
}

void MainWindow::ShowRecentFiles() {
    menus_->ShowRecentFiles(settings_.RecentFiles());
}

void MainWindow::AskMaxPrimers() {
    const auto chosen = dialogs_->AskNumber(
        this, tr("Maximum primers"), tr("The most primers a primer file may hold:"),
        settings_.MaxPrimers(), 1, WindowSettings::kMaxPrimersCeiling);
    if (!chosen) return;
    settings_.SetMaxPrimers(*chosen);
    // The new limit applies from the next load; the list already loaded is not reread.
    maxPrimers_ = *chosen;
}

void MainWindow::ShowPoolsDialog() {
    if (primers_.empty()) return;
    // A split under way stays; otherwise the dialog starts over on the panel loaded now.
    if (!poolsDialog_ || !poolsDialog_->running()) {
        // Only an idle dialog is replaced; one that is running keeps its split.
        if (poolsDialog_) delete poolsDialog_.data();
        poolsDialog_ = new PoolsDialog(primers_, primerFormat_, last_.settings, *dialogs_, this);
        connect(poolsDialog_, &PoolsDialog::poolsChosen, this, &MainWindow::UsePools);
        // Ranked by free energy, the pairs are weighed at the window's conditions.
        const ConditionTexts texts = band_->Conditions();
        const auto salt = ParseNumber(texts.salt);
        const auto celsius = ParseNumber(texts.dgTemp);
        // SetConditions is called only when both texts parse and the salt is above zero.
        if (salt && celsius && *salt > 0) poolsDialog_->SetConditions(*salt, *celsius);
    }
    Present(poolsDialog_);
}

void MainWindow::UsePools(const std::vector<std::string>& pools) {
    // Only for the panel the split was made of.
    if (pools.size() != static_cast<std::size_t>(primers_.count()) || running()) return;
    // The sites are sized to the pools, so a list without site entries gains one per primer.
    primers_.sites.resize(pools.size());
    for (std::size_t i = 0; i < pools.size(); ++i) primers_.sites[i].pool = pools[i];
    band_->ShowPools(!PoolLabels(primers_).empty());
    band_->ChooseSamePool();
}

void MainWindow::MarkResults() {
    const auto nameOf = [](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).fileName();
    };
    setWindowTitle(primers_.fileName.empty()
                       ? tr("Vantrel Check")
                       : tr("%1 - Vantrel Check").arg(nameOf(primers_.fileName)));
    // With a report from a.txt and b.txt now loaded, each tab reads, for example, "Report (from
    // a.txt)".
    const bool previous = !reportFile_.empty() && reportFile_ != primers_.fileName;
    const QString from = previous ? tr(" (from %1)").arg(nameOf(reportFile_)) : QString();
    const QString captions[] = {tr("Report"), tr("Hits"), tr("Matrix")};
    for (int i = 0; i < 3; ++i) tabs_->setTabText(i, captions[i] + from);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only drags of exactly one local file are taken from a line edit; other events pass on to
    // QMainWindow.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedFile(drop->mimeData())) {
            if (type == QEvent::Drop)
                dropEvent(drop);
            else
                dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Refused while a screen runs, as File/Open is.
    if (!running() && !closing_ && DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const auto path = DroppedFile(event->mimeData());
    if (running() || closing_ || !path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    LoadPrimerFile(path->toStdString(), std::nullopt);
}

void MainWindow::StartScreen(ScreenKind kind) {
    // Nothing happens during a run, while closing, or when no primers are loaded.
    if (running() || closing_ || primers_.empty()) return;
    auto setup = band_->Read(kind, engine_, threads_);
    if (!setup) {
        ShowNote(setup.error());
        return;
    }
    // The buffer is created again for each screen; if that fails, nothing else has changed yet.
    if (Status emptied = buffer_.Create(); !emptied) {
        ShowError(emptied.error());
        return;
    }
    startUpError_.reset();

    // Clearing last_ before MarkResults and the result notes keeps the previous run's results out
    // of the tabs.
    last_ = LastRun{};
    last_.settings = setup->output;
    reportFile_ = primers_.fileName;
    MarkResults();
    const auto [hitsNote, matrixNote] = RunNotes::Running();
    ShowResults(hitsNote, matrixNote);
    const int n = primers_.count();
    // A hairpin screen makes one comparison per primer; a dimer screen counts pairs, within pools
    // when that is chosen.
    const std::int64_t comparisons = kind == ScreenKind::Hairpin ? n
                                     : setup->withinPools
                                         ? GroupedComparisonCount(PoolGroups(primers_))
                                         : DimerComparisonCount(n);
    band_->ShowStart(kind, comparisons, n);
    pane_->Clear();
    // Commands stay held until FinishScreen.
    HoldCommands(true);
    setCursor(Qt::BusyCursor);
    // This runs before StartRun, which reads last_.settings for the tails and the run options.
    if (setup->withinPools) CompareWithinPools(last_.settings, primers_);
    StartRun(*setup);
}

void MainWindow::StartRun(const ScreenSetup& setup) {
    RunSetup run;
    run.kind = setup.output.screen;
    // The tails go on a copy: the list stays as loaded for the next screen.
    // A table's tail column counts as well, as it does for vantrel-cli.
    auto screened = std::make_shared<PrimerList>(primers_);
    AddTails(*screened, last_.settings.tails);
    run.primers = std::move(screened);
    run.options = last_.settings.run;
    run.buffer = buffer_;
    run.source = &conditions_;
    run.conditions = &thermo_;
    run.hitLimit = hitLimit_;
    // The same stop source reaches both the conditions, through its token, and the ScreenRun.
    std::stop_source giveUp;
    conditions_.SetGiveUpToken(giveUp.get_token());
    conditions_.SetDivalent(setup.divalent);
    // The Hits tab's complete estimate reads the same Mg2+ and dNTP.
    if (setup.divalent) {
        run.pcr.mg = setup.output.mgText;
        run.pcr.dntp = setup.output.dntpText;
    }
    run_ = std::make_unique<ScreenRun>(
        std::move(run), giveUp, this,
        [this](int passes, std::int64_t hits) { OnProgress(passes, hits); },
        [this](const RunEnd& end) { OnScreenEnded(end); });
}

void MainWindow::OnProgress(int passes, std::int64_t hitsWritten) {
    // A progress report that arrives after the run has ended, or while closing, is dropped.
    if (closing_ || !running()) return;
    band_->ShowProgress(passes, hitsWritten);
    pane_->Refresh(buffer_, true);
}

void MainWindow::OnScreenEnded(const RunEnd& end) {
    run_.reset();  // the thread has finished: this only joins it
    if (closing_) return;

    const bool dimer = last_.settings.screen == ScreenKind::Dimer;
    KeepRun(end);
    band_->ShowEnd(end.passes, last_.hits, end.result && end.result->stopped);
    const auto [hitsNote, matrixNote] = RunNotes::Empty(last_.results.get(), dimer, last_.hits);
    hitsTab_->SetResults(last_.results, hitsNote);
    // The matrix and the report's end in a turn of their own, so that the
    // window answers in between.
    QTimer::singleShot(0, this, [this, note = matrixNote, result = end.result, dimer] {
        if (closing_) return;
        ShowMatrix(note);
        ShowReportEnd(result, dimer);
        FinishScreen(dimer);
    });
}

void MainWindow::KeepRun(const RunEnd& end) {
    last_.hits = end.hitsWritten;
    last_.results = end.results;
    // The texts as the estimates last read them: replacements included.
    // Exports are data files: their numbers keep the C form, as the CLI writes them.
    const ConditionTexts texts = band_->Conditions();
    // The counts are reset for each run, so a run without results keeps none from the run before.
    last_.exportCounts = ExportCounts{};
    if (last_.results != nullptr) {
        last_.exportSettings = ExportSettingsOf(last_.settings, *last_.results->primers, texts);
        last_.exportCounts.primers = last_.results->primers->count();
    } else {
        // Without results, export settings are built from an empty primer list.
        last_.exportSettings = ExportSettingsOf(last_.settings, PrimerList{}, texts);
    }
    last_.exportCounts.comparisons = end.result ? end.result->comparisons : 0;
    last_.exportCounts.hits = last_.hits;
}

void MainWindow::ShowReportEnd(const Result<RunSummary>& result, bool dimer) {
    pane_->Refresh(buffer_);
    if (!result) {
        const Error& error = result.error();
        // Whatever stopped it, the report and the count hold the blocks that
        // reached the buffer whole; a block cut short is not among them.
        const QString told =
            QString::fromStdString(error.Text()) + QLatin1Char('\n') +
            tr("The report is incomplete: it holds the first %1 hits, and SAVE DATA saves "
               "those.")
                .arg(QLocale().toString(static_cast<qlonglong>(last_.hits)));
        pane_->AppendNote(tr("The screen ended early: %1").arg(told));
        // A condition that is not a number gives a note with just its message; any other error
        // gives an error dialog with the full text.
        if (error.code == kConditionNotANumber) {
            ShowNote(QString::fromStdString(error.message));
        } else {
            dialogs_->Message(this, MessageKind::Error, tr("Error"), told);
        }
    } else if (last_.hits == 0) {
        // When a screen succeeds with no hits, the pane shows a fixed text for the screen's kind.
        pane_->setPlainText(QString::fromLatin1(dimer ? kNoDimerHitsText : kNoHairpinHitsText));
    }
}

void MainWindow::FinishScreen(bool dimer) {
    HoldCommands(false);
    band_->ShowFinished(dimer ? ScreenKind::Dimer : ScreenKind::Hairpin);
    menus_->ShowResults();
    unsetCursor();
    emit screenEnded();
}

void MainWindow::HoldCommands(bool hold) {
    band_->Hold(hold);
    menus_->Hold(hold);
}

void MainWindow::ShowResults(const QString& hitsNote, const QString& matrixNote) {
    hitsTab_->SetResults(last_.results, hitsNote);
    ShowMatrix(matrixNote);
}

void MainWindow::ShowMatrix(const QString& note) {
    const QString context =
        last_.results != nullptr
            ? RunNotes::MatrixContext(*last_.results, last_.settings.thresholdText)
            : QString();
    // The matrix gets the results only when there is no note; with a note it receives none and
    // shows the note.
    matrixTab_->SetResults(note.isEmpty() ? last_.results : nullptr, note, context);
}

void MainWindow::OpenHitsInReport(std::int64_t first, std::int64_t last) {
    if (!pane_->ShowHits(first, last)) {
        ShowNote(tr("The report pane shows only the first 8 MiB of this report, which end before "
                    "hit %1. Its block is shown in this tab; SAVE DATA writes the whole report.")
                     .arg(QLocale().toString(static_cast<qlonglong>(first) + 1)));
        return;
    }
    // The tab changes only when the pane could show the hits.
    tabs_->setCurrentWidget(pane_);
    pane_->setFocus();
}

void MainWindow::ShowCancelWindow() {
    if (cancelWindow_ == nullptr) {
        cancelWindow_ = new CancelWindow(this);
        connect(cancelWindow_, &CancelWindow::endRunRequested, this, [this] {
            // A stop is requested only while a run exists; the cancel window is made once and
            // reused.
            if (run_) run_->RequestStop();
        });
    }
    Present(cancelWindow_);
}

void MainWindow::SaveReport(bool withThreshold) {
    if (running()) return;
    // The formatter is shared because the header keeps it for the saved file, and the Ct text is
    // written with it in the locale's form.
    auto numbers = std::make_shared<LocaleFormatter>();
    SaveHeader header =
        SaveHeaderOf(last_.settings, last_.hits, primers_.count(), thermo_.naMolarity,
                     numbers->Number(band_->Conditions().ct), withThreshold);
    header.numbers = std::move(numbers);
    files_->SaveReport(buffer_, header);
}

void MainWindow::PrintReport() {
    if (!running()) files_->Print(buffer_, primers_.fileName);
}

void MainWindow::ExportHits(bool json) {
    if (!running()) files_->ExportHits(last_, json);
}

void MainWindow::SaveMatrixPicture(bool svg) {
    const HeatMapPicture* picture = matrixTab_->picture();
    // Without a matrix picture there is nothing to save.
    if (!running() && picture != nullptr)
        files_->SaveMatrixPicture(last_, *picture, matrixTab_->FigureTitle(), svg);
}

void MainWindow::ShowError(const Error& error) {
    dialogs_->Message(this, MessageKind::Error, tr("Error"), QString::fromStdString(error.Text()));
}

void MainWindow::ShowNote(const QString& text) {
    dialogs_->Message(this, MessageKind::Note, QGuiApplication::applicationDisplayName(), text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The destructor also calls ShutDown, which then returns at once.
    ShutDown();
    event->accept();
}

void MainWindow::ShutDown() {
    // The guard lets ShutDown run only once, from closeEvent or the destructor, whichever comes
    // first.
    if (closing_) return;
    closing_ = true;
    KeepPlace();
    // Size and band settings are kept before the run is stopped and the buffer removed.
    band_->Keep(settings_);
    files_->StopPrinting();  // a printout under way is cancelled
    run_.reset();            // stops the screen after the pair under way and waits for it
    (void)buffer_.Remove();  // already gone is fine; nothing is left to tell the user
    if (cancelWindow_ != nullptr) cancelWindow_->close();
    if (aboutWindow_ != nullptr) aboutWindow_->close();
    if (userGuide_ != nullptr) userGuide_->close();
}

}  // namespace vantrel
