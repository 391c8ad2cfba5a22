#include "ui/main_window.hpp"

#include <fmt/format.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/options/run_inputs.hpp"
#include "core/output/hit_text.hpp"
#include "core/pools/amplicons.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/report_lines.hpp"
#include "ui/about_window.hpp"
#include "ui/cancel_window.hpp"
#include "ui/choose_dialog.hpp"
#include "ui/control_names.hpp"
#include "ui/heat_map.hpp"
#include "ui/hits_tab.hpp"
#include "ui/locale_numbers.hpp"
#include "ui/looks.hpp"
#include "ui/matrix_tab.hpp"
#include "ui/pools_dialog.hpp"
#include "ui/print_job.hpp"
#include "ui/report_pane.hpp"
#include "ui/report_printer.hpp"
#include "ui/user_guide.hpp"

namespace vantrel {
namespace {

constexpr const char* kFileFilter = "Sequence files (*.txt)";
// File/Open's first choice: every kind of primer file, by its extension.
constexpr const char* kPrimerFilesName = "Primer files";
// Where File/Open's chosen file type is kept, by its name (the part before
// its patterns), so that a type that reads more extensions later stays chosen.
constexpr const char* kOpenFilterKey = "openFileType";
// The window's size as it was left, "widthxheight", and whether it was maximized.
constexpr const char* kSizeKey = "windowSize";
constexpr const char* kMaximizedKey = "windowMaximized";

// File/Open's choices besides the primer list file, and the tables they read.
// With any other choice the file's extension decides.
struct TableFilter {
    const char* filter;
    PrimerFileFormat format;
};
constexpr TableFilter kTableFilters[] = {
    {"BED primer schemes (*.bed)", PrimerFileFormat::Bed},
    {"TSV tables with a header row (*.tsv)", PrimerFileFormat::Tsv},
    {"CSV tables with a header row (*.csv)", PrimerFileFormat::Csv},
};
constexpr const char* kAllFilesFilter = "All files (*)";

constexpr const char* kTsvFilter = "Tab-separated values (*.tsv)";
constexpr const char* kJsonFilter = "JSON files (*.json)";
constexpr const char* kPngFilter = "PNG pictures (*.png)";
constexpr const char* kSvgFilter = "SVG pictures (*.svg)";

// The one local file a drag carries, if that is what it carries.
std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 28);
    button->setAutoDefault(true);  // Enter, like the space bar, presses the focused button
    return button;
}

// A caption as it reads: a single '&' marks the access key, "&&" is an ampersand.
QString WithoutAccessKey(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);
    return text;
}

QString Caption(const QLabel* label) {
    return WithoutAccessKey(label->text());
}

// The band scrolls sideways in a window narrower than its boxes (a small
// screen, a large scale), so that the window fits the screen; its height is
// the band's, and the scroll bar's while it shows.
class BandArea final : public QScrollArea {
  public:
    BandArea(QWidget* band, QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("bandArea"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);  // Tab goes to the band's controls, which it scrolls to
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setWidgetResizable(true);
        setWidget(band);
        // A control that takes the focus comes into view whole, however it
        // was reached: Tab or Shift+Tab from the tabs, an access key, a click.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            const QWidget* content = widget();  // none while the window is taken down
            if (now == nullptr || content == nullptr || !content->isAncestorOf(now)) return;
            const QRect at(now->mapTo(content, QPoint(0, 0)), now->size());
            ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + kMargin,
                          at.height() / 2);
        });
    }
    QSize sizeHint() const override { return {widget()->sizeHint().width(), Height()}; }
    QSize minimumSizeHint() const override { return {kMinimumWidth, Height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (const bool bar = NeedsBar(); bar != bar_) {
            bar_ = bar;
            updateGeometry();
        }
    }

  private:
    static constexpr int kMinimumWidth = 240;
    static constexpr int kMargin = 8;
    bool NeedsBar() const { return widget()->minimumSizeHint().width() > width(); }
    int Height() const {
        // The band's wrapped captions take the lines its width gives them.
        const QWidget* band = widget();
        int height = band->minimumSizeHint().height();
        if (band->hasHeightForWidth())
            height = std::max(
                height, band->heightForWidth(std::max(width(), band->minimumSizeHint().width())));
        return height + (NeedsBar() ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    bool bar_ = false;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A box of the band: bold 12 pt, centred.
QLineEdit* MakeBox(QWidget* parent, const char* name, const QString& text,
                   const QString& accessible, bool readOnly) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(SizedFont(12, true));
    box->setAlignment(Qt::AlignCenter);
    box->setReadOnly(readOnly);
    // A counter is read, not edited: a click selects its text, Tab passes it by.
    if (readOnly) box->setFocusPolicy(Qt::ClickFocus);
    box->setAccessibleName(accessible);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return box;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<UserDialogs> dialogs, std::filesystem::path bufferPath,
                       QWidget* parent, const QString& settingsFile)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      settings_(settingsFile),
      maxPrimers_(settings_.MaxPrimers()),
      buffer_(std::move(bufferPath)),
      conditions_(this, WindowConditions::Actions{
                            [this](Condition which, const QString& text) {
                                if (closing_) return;
                                QLineEdit* box = which == Condition::Salt ? salt_
                                                 : which == Condition::Ct ? ct_
                                                                          : dgTemp_;
                                box->setText(NumberForBox(text));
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
    BuildControls();
    BuildMenu();
    StartUp();
}

MainWindow::~MainWindow() {
    ShutDown();
}

void MainWindow::SetEngine(Engine engine, unsigned threads) {
    engine_ = engine;
    threads_ = threads;
}

void MainWindow::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    QWidget* band = BuildBand(central);
    BuildTabs(central);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BandArea(band, central));
    layout->addWidget(tabs_, 1);

    setTabOrder(dimerButton_, hairpinButton_);
    setTabOrder(hairpinButton_, cancelButton_);
    setTabOrder(cancelButton_, samePool_);  // under the screens, shown for pooled tables
    setTabOrder(samePool_, thresholdBox_);
    setTabOrder(thresholdBox_, saveButton_);
    setTabOrder(saveButton_, salt_);
    setTabOrder(salt_, dgTemp_);
    setTabOrder(dgTemp_, ct_);
    // On across the band, column by column, then into the tabs.
    setTabOrder(ct_, maxDeltaG_);
    setTabOrder(maxDeltaG_, minTm_);
    setTabOrder(minTm_, threePrimeOnly_);
    setTabOrder(threePrimeOnly_, worstCase_);
    setTabOrder(worstCase_, tailLeft_);
    setTabOrder(tailLeft_, tailRight_);
    setTabOrder(tailRight_, tabs_);
    setTabOrder(tabs_, pane_);
    setTabOrder(pane_, hitsTab_->firstControl());
    setTabOrder(hitsTab_->lastControl(), matrixTab_->firstControl());

    LabelsAsPlainText(this);
    ConnectControls();
}

QWidget* MainWindow::BuildBand(QWidget* parent) {
    auto* band = new QWidget(parent);
    band->setObjectName(QStringLiteral("band"));

    // Access keys apart from the menu bar's (Alt+F, Alt+H).
    dimerButton_ = MakeButton(band, control::kDimerButton, tr("&Primer Dimer Screen"));
    hairpinButton_ = MakeButton(band, control::kHairpinButton, tr("H&airpin Screen"));
    cancelButton_ = MakeButton(band, control::kCancelButton, tr("&Cancel"));
    SetButtonFace(cancelButton_, kRedFace);
    cancelButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    saveButton_ = MakeButton(band, control::kSaveButton, tr("SAVE &DATA"));
    samePool_ = new QCheckBox(tr("Same pool onl&y"), band);
    samePool_->setObjectName(QStringLiteral("chkSamePool"));
    samePool_->setToolTip(
        tr("The primer-dimer screen compares only primers of the same pool (BED column 5 or the "
           "table's pool column)"));
    samePool_->setVisible(false);

    // Every box and check box has an access key of its own in the window:
    // the band's stay apart from the menus', the buttons' and the tabs'.
    thresholdLabel_ = MakeLabel(band, control::kThresholdLabel, tr("Minim&um SCORE Requirement"));
    thresholdBox_ = new QComboBox(band);
    thresholdBox_->setObjectName(QString::fromLatin1(control::kThresholdBox));
    thresholdBox_->setEditable(true);
    thresholdBox_->setInsertPolicy(QComboBox::NoInsert);  // a typed score is used, not listed
    thresholdBox_->setAccessibleName(Caption(thresholdLabel_));
    thresholdLabel_->setBuddy(thresholdBox_);

    auto* hitsLabel = MakeLabel(band, control::kHitsLabel, tr("# of Hits"));
    auto* sequencesLabel = MakeLabel(band, control::kSequencesLabel, tr("# of Sequences"));
    hits_ = MakeBox(band, control::kHitsBox, QString(), hitsLabel->text(), true);
    sequences_ = MakeBox(band, control::kSequencesBox, QString(), sequencesLabel->text(), true);
    comparisons_ =
        MakeBox(band, control::kComparisonsBox, QString(), tr("Number of Comparisons"), true);
    comparisonsLabel_ = MakeLabel(band, control::kComparisonsLabel, QString());
    comparisonsLabel_->setFont(SizedFont(QApplication::font().pointSizeF(), true));
    comparisonsLabel_->setWordWrap(true);
    comparisonsLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (QLabel* label : {hitsLabel, sequencesLabel}) label->setAlignment(Qt::AlignCenter);

    saltLabel_ = MakeLabel(band, control::kSaltLabel, tr("&Na+ (Molar)"));
    saltLabel_->setAlignment(Qt::AlignCenter);
    ctLabel_ = MakeLabel(band, control::kCtLabel, tr("Total &Strand Conc (micromolar)"));
    dgTempLabel_ = MakeLabel(band, control::kDgTempLabel, tr("Temp for d&G calc (oC)"));
    // The two long captions take two lines rather than widen the window.
    const auto wrapAfter = [](QLabel* label, const QString& firstLine) {
        label->setWordWrap(true);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(firstLine) + 4);
    };
    wrapAfter(thresholdLabel_, QStringLiteral("Minimum SCORE"));
    wrapAfter(ctLabel_, QStringLiteral("Total Strand Conc"));
    salt_ = MakeBox(band, control::kSaltBox, NumberForBox(QString::fromLatin1(kDefaultSaltText)),
                    Caption(saltLabel_), false);
    ct_ = MakeBox(band, control::kCtBox, NumberForBox(QString::fromLatin1(kDefaultCtText)),
                  Caption(ctLabel_), false);
    dgTemp_ =
        MakeBox(band, control::kDgTempBox, NumberForBox(QString::fromLatin1(kDefaultDgTempText)),
                Caption(dgTempLabel_), false);
    maxDeltaGLabel_ = MakeLabel(band, "lblMaxDeltaG", QStringLiteral("Ma&x \u0394G (kcal/mol)"));
    maxDeltaG_ = MakeBox(band, "txtMaxDeltaG", QString(), Caption(maxDeltaGLabel_), false);
    maxDeltaG_->setToolTip(tr("Keep only hits at most this stable; empty: no cut-off"));
    minTmLabel_ = MakeLabel(band, "lblMinTm", QStringLiteral("&Min Tm (\u00B0C)"));
    minTm_ = MakeBox(band, "txtMinTm", QString(), Caption(minTmLabel_), false);
    minTm_->setToolTip(
        tr("Keep only hits that melt at this temperature or above; empty: no "
           "cut-off"));
    maxDeltaGLabel_->setBuddy(maxDeltaG_);
    minTmLabel_->setBuddy(minTm_);
    threePrimeOnly_ = new QCheckBox(tr("&3' ends only"), band);
    threePrimeOnly_->setObjectName(QStringLiteral("chkThreePrimeEndsOnly"));
    threePrimeOnly_->setAccessibleName(WithoutAccessKey(threePrimeOnly_->text()));
    threePrimeOnly_->setToolTip(
        tr("Keep only the hits with a paired 3'-terminal base, which a polymerase can extend"));
    worstCase_ = new QCheckBox(tr("Degenerate &bases: worst case"), band);
    worstCase_->setObjectName(QStringLiteral("chkDegenerateWorstCase"));
    worstCase_->setAccessibleName(WithoutAccessKey(worstCase_->text()));
    worstCase_->setToolTip(
        tr("Read the IUPAC codes R Y S W K M B D H V N as the bases they stand for: a position "
           "pairs when some of its bases pair, and the estimates take the most stable ones. "
           "Off: they pair with nothing"));
    const auto tailBox = [&](const char* name, const QString& accessible, const QString& tip) {
        auto* box = new QLineEdit(band);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(accessible);
        box->setPlaceholderText(accessible);
        box->setToolTip(tip);
        return box;
    };
    tailLeft_ = tailBox("txtTailLeft", tr("Left tail"),
                        tr("Added to the 5' end of the forward primers (BED strand +, names "
                           "ending LEFT or F); empty: none"));
    tailRight_ = tailBox("txtTailRight", tr("Right tail"),
                         tr("Added to the 5' end of the reverse primers (BED strand -, names "
                            "ending RIGHT or R); empty: none"));
    // The forward primers' tail is the left one, the reverse primers' the right one.
    auto* tailLeftLabel = MakeLabel(band, "lblTailLeft", tr("For&ward tail"));
    auto* tailRightLabel = MakeLabel(band, "lblTailRight", tr("&Reverse tail"));
    tailLeftLabel->setBuddy(tailLeft_);
    tailRightLabel->setBuddy(tailRight_);
    saltLabel_->setBuddy(salt_);
    ctLabel_->setBuddy(ct_);
    dgTempLabel_->setBuddy(dgTemp_);

    progress_ = new QProgressBar(band);
    progress_->setObjectName(QString::fromLatin1(control::kProgress));
    progress_->setAccessibleName(tr("Progress"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);  // no percentage before the first screen
    // The bar takes the width its columns have; it does not widen the band.
    progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fileName_ = MakeLabel(band, control::kFileName, QString());
    SetTextColour(fileName_, kDarkBlue);
    fileName_->setAccessibleName(tr("Primer file"));
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is shortened rather than widen the window.
    fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileName_->installEventFilter(this);
    fileName_->setVisible(false);
    // Its row is kept while it is hidden, so the tabs do not move when it appears.
    QSizePolicy keepRow = fileName_->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    fileName_->setSizePolicy(keepRow);

    // The band: screens and Cancel, the threshold, the counters, the conditions.
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->addWidget(dimerButton_, 0, 0);
    grid->addWidget(hairpinButton_, 1, 0);
    grid->addWidget(cancelButton_, 0, 1, 2, 1);
    grid->addWidget(thresholdLabel_, 0, 2);
    grid->addWidget(thresholdBox_, 1, 2);
    grid->addWidget(saveButton_, 2, 2);
    grid->addWidget(hitsLabel, 0, 3);
    grid->addWidget(sequencesLabel, 0, 4);
    grid->addWidget(hits_, 1, 3);
    grid->addWidget(sequences_, 1, 4);
    grid->addWidget(comparisons_, 2, 3, 1, 2);
    grid->addWidget(comparisonsLabel_, 3, 3, 1, 2);
    grid->addWidget(saltLabel_, 0, 5);
    grid->addWidget(salt_, 1, 5);
    grid->addWidget(dgTemp_, 2, 5);
    grid->addWidget(dgTempLabel_, 2, 6, Qt::AlignVCenter);
    grid->addWidget(ct_, 3, 5);
    grid->addWidget(ctLabel_, 3, 6, Qt::AlignVCenter);
    grid->addWidget(maxDeltaGLabel_, 0, 7);
    grid->addWidget(maxDeltaG_, 1, 7);
    grid->addWidget(minTmLabel_, 2, 7);
    grid->addWidget(minTm_, 3, 7);
    grid->addWidget(threePrimeOnly_, 0, 8);
    grid->addWidget(worstCase_, 1, 8);
    auto* tails = new QGridLayout;
    tails->setHorizontalSpacing(4);
    tails->setVerticalSpacing(grid->verticalSpacing());
    tails->addWidget(tailLeftLabel, 0, 0);
    tails->addWidget(tailRightLabel, 0, 1);
    tails->addWidget(tailLeft_, 1, 0);
    tails->addWidget(tailRight_, 1, 1);
    grid->addLayout(tails, 2, 8, 2, 1);
    grid->addWidget(samePool_, 2, 0, 1, 2);
    grid->addWidget(progress_, 3, 0, 1, 3, Qt::AlignVCenter);
    grid->addWidget(fileName_, 4, 0, 1, 7);
    grid->setColumnStretch(6, 1);
    return band;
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

void MainWindow::ConnectControls() {
    connect(hitsTab_, &HitsTab::hitSelected, this,
            [this](std::int64_t hit) { pane_->ShowHits(hit, hit); });
    connect(hitsTab_, &HitsTab::hitActivated, this,
            [this](std::int64_t hit) { OpenHitsInReport(hit, hit); });
    connect(matrixTab_, &MatrixTab::pairChosen, this,
            [this](const std::vector<std::int64_t>& hits) {
                if (!hits.empty()) pane_->ShowHits(hits.front(), hits.back());
            });
    connect(matrixTab_, &MatrixTab::pairActivated, this,
            [this](const std::vector<std::int64_t>& hits) {
                if (!hits.empty()) OpenHitsInReport(hits.front(), hits.back());
            });
    connect(matrixTab_, &MatrixTab::savePngRequested, this, [this] { SaveMatrixPicture(false); });
    connect(matrixTab_, &MatrixTab::saveSvgRequested, this, [this] { SaveMatrixPicture(true); });

    // A file dragged over a box is the window's to open, not text for the box.
    setAcceptDrops(true);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);

    connect(dimerButton_, &QPushButton::clicked, this, [this] { StartScreen(ScreenKind::Dimer); });
    connect(hairpinButton_, &QPushButton::clicked, this,
            [this] { StartScreen(ScreenKind::Hairpin); });
    connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::ShowCancelWindow);
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveReport(true); });

    // Every edit reaches the copy the running screen reads.
    const auto follow = [this](QLineEdit* box, Condition which) {
        conditions_.Update(which, NumberForCore(box->text()));
        connect(box, &QLineEdit::textChanged, this, [this, which](const QString& text) {
            conditions_.Update(which, NumberForCore(text));
        });
    };
    follow(salt_, Condition::Salt);
    follow(ct_, Condition::Ct);
    follow(dgTemp_, Condition::DGTemp);
}

void MainWindow::BuildMenu() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QString::fromLatin1(control::kFileMenu));
    openItem_ = file->addAction(tr("&Open"), this, &MainWindow::OpenPrimerFile);
    openItem_->setObjectName(QString::fromLatin1(control::kOpenItem));
    openItem_->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(tr("&Recent Files"));
    recentMenu_->setObjectName(QStringLiteral("mnuRecentFiles"));
    ShowRecentFiles();
    saveAsItem_ = file->addAction(tr("&SaveAs"), this, [this] { SaveReport(false); });
    saveAsItem_->setObjectName(QString::fromLatin1(control::kSaveAsItem));
    saveAsItem_->setShortcut(QKeySequence::Save);
    file->addSeparator();
    exportTsvItem_ =
        file->addAction(tr("Export Hits as &TSV..."), this, [this] { ExportHits(false); });
    exportTsvItem_->setObjectName(QStringLiteral("mnuItemExportTsv"));
    exportJsonItem_ =
        file->addAction(tr("Export Hits as &JSON..."), this, [this] { ExportHits(true); });
    exportJsonItem_->setObjectName(QStringLiteral("mnuItemExportJson"));
    file->addSeparator();
    printItem_ = file->addAction(tr("&Print"), this, &MainWindow::PrintReport);
    printItem_->setObjectName(QString::fromLatin1(control::kPrintItem));
    printItem_->setShortcut(QKeySequence::Print);
    exitItem_ = file->addAction(tr("E&xit"), this, &QWidget::close);
    exitItem_->setObjectName(QString::fromLatin1(control::kExitItem));
    exitItem_->setShortcut(QKeySequence::Quit);

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    splitPoolsItem_ =
        tools->addAction(tr("Split into &Pools..."), this, &MainWindow::ShowPoolsDialog);
    splitPoolsItem_->setObjectName(QStringLiteral("mnuItemSplitPools"));
    splitPoolsItem_->setEnabled(false);
    // Choosing reads a candidates file of its own, whatever panel is loaded.
    QAction* choosePrimers = tools->addAction(tr("Choose P&rimers..."), this, [this] {
        auto* dialog = findChild<ChooseDialog*>(QStringLiteral("dlgChoose"));
        if (dialog == nullptr) dialog = new ChooseDialog(*dialogs_, this);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    choosePrimers->setObjectName(QStringLiteral("mnuItemChoosePrimers"));
    QAction* maxPrimers =
        tools->addAction(tr("&Maximum Primers..."), this, &MainWindow::AskMaxPrimers);
    maxPrimers->setObjectName(QStringLiteral("mnuItemMaxPrimers"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QString::fromLatin1(control::kHelpMenu));
    QAction* guide = help->addAction(tr("&User Guide"), this, &MainWindow::ShowUserGuide);
    guide->setObjectName(QStringLiteral("mnuItemUserGuide"));
    guide->setShortcut(QKeySequence::HelpContents);
    aboutItem_ = help->addAction(tr("&About"), this, &MainWindow::ShowAbout);
    aboutItem_->setObjectName(QString::fromLatin1(control::kAboutItem));
}

void MainWindow::StartUp() {
    for (int score = -20; score <= 20; ++score) thresholdBox_->addItem(QString::number(score));
    thresholdBox_->setCurrentText(QString::fromLatin1(kDefaultThresholdText));
    RestoreBoxes();

    dimerButton_->setEnabled(false);
    hairpinButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    saveButton_->setEnabled(false);
    saveAsItem_->setEnabled(false);
    exportTsvItem_->setEnabled(false);
    exportJsonItem_->setEnabled(false);

    PlaceOnScreen();

    if (Status created = buffer_.Create(); !created) {
        // Told once the window is up; each screen tries to create it again.
        startUpError_ = created.error();
        QTimer::singleShot(0, this, [this] {
            if (startUpError_) ShowError(*startUpError_);
        });
    }
}

void MainWindow::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame and title bar take some of the screen besides the window.
    const QSize room = (free.size() - QSize(16, 40)).expandedTo(QSize(1, 1));
    // A share of the screen at first, the size it was left at after that;
    // either way within the screen as it is now.
    QSize wanted(std::min(free.width() * 9 / 10, 1280), std::min(free.height() * 9 / 10, 860));
    const QStringList kept =
        settings_.Value(QLatin1String(kSizeKey), QString()).split(QLatin1Char('x'));
    if (kept.size() == 2 && kept[0].toInt() > 0 && kept[1].toInt() > 0)
        wanted = QSize(kept[0].toInt(), kept[1].toInt());
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
    QRect area(QPoint(0, 0), size());
    area.moveCenter(free.center());
    move(std::max(area.left(), free.left()), std::max(area.top(), free.top()));
    if (settings_.Value(QLatin1String(kMaximizedKey), QString()) == QStringLiteral("true"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::OpenPrimerFile() {
    if (running()) return;
    QStringList patterns;
    for (const PrimerFileExtension& known : PrimerFileExtensions())
        patterns << QLatin1Char('*') +
                        QString::fromUtf8(known.extension.data(),
                                          static_cast<qsizetype>(known.extension.size()));
    const QString primerFiles = QStringLiteral("%1 (%2)").arg(QLatin1String(kPrimerFilesName),
                                                              patterns.join(QLatin1Char(' ')));
    QStringList filters{QString::fromLatin1(kFileFilter), primerFiles};
    for (const TableFilter& table : kTableFilters) filters << QString::fromLatin1(table.filter);
    filters << QString::fromLatin1(kAllFilesFilter);
    const auto typeName = [](const QString& filter) {
        return filter.section(QStringLiteral(" ("), 0, 0);
    };
    const QString kept = settings_.Value(QLatin1String(kOpenFilterKey), QString());
    QString selected = primerFiles;
    for (const QString& filter : filters)
        if (!kept.isEmpty() && typeName(filter) == kept) selected = filter;
    QString folder = settings_.LastFolder();
    if (folder.isEmpty() && !primers_.fileName.empty())
        folder = QFileInfo(QString::fromStdString(primers_.fileName)).absolutePath();
    const QString chosen =
        dialogs_->OpenFileName(this, folder, filters.join(QStringLiteral(";;")), selected);
    if (chosen.isEmpty()) {
        // A dismissed dialog reads the file of the last load again, the same way.
        LoadPrimerFile(primers_.fileName, primerFormat_);
        return;
    }
    if (filters.contains(selected))
        settings_.SetValue(QLatin1String(kOpenFilterKey), typeName(selected));
    std::optional<PrimerFileFormat> format;
    for (const TableFilter& table : kTableFilters)
        if (selected == QLatin1String(table.filter)) format = table.format;
    LoadPrimerFile(chosen.toStdString(), format);
}

bool MainWindow::LoadPrimerFile(const std::string& path, std::optional<PrimerFileFormat> format) {
    const PrimerFileFormat resolved = format.value_or(FormatForPath(path));
    ReadOptions options;
    options.capacity = maxPrimers_;
    auto loaded = ReadPrimers(path, resolved, options);
    if (!loaded && loaded.error().code == kTooManyPrimers) {
        // Read again without the limit (the file's size still bounds it) to
        // offer the count it holds instead of only refusing.
        options.capacity = WindowSettings::kMaxPrimersCeiling;
        auto whole = ReadPrimers(path, resolved, options);
        if (!whole) {
            ShowError(whole.error());
            return false;
        }
        const int count = whole->count();
        const QLocale locale;
        const QString question =
            tr("%1 holds %2 primers, more than the limit of %3 (Tools/Maximum Primers). A "
               "primer-dimer screen of %2 primers compares %4 pairs and may take long and fill "
               "much memory.\n\nRaise the limit to %2 for this window and open the file?")
                .arg(QFileInfo(QString::fromStdString(path)).fileName(), locale.toString(count),
                     locale.toString(maxPrimers_),
                     locale.toString(static_cast<qlonglong>(DimerComparisonCount(count))));
        if (!dialogs_->Ask(this, tr("Maximum primers"), question, tr("&Raise the Limit"))) {
            return false;  // what was loaded stays
        }
        maxPrimers_ = count;
        loaded = std::move(whole);
    }
    if (!loaded) {
        // Nothing changes: no screen ever runs on a half-read list.
        ShowError(loaded.error());
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            settings_.RemoveRecentFile(QString::fromStdString(path));
            ShowRecentFiles();
        }
        return false;
    }
    const QFileInfo opened(QString::fromStdString(path));
    settings_.AddRecentFile(opened.absoluteFilePath());
    settings_.SetLastFolder(opened.absolutePath());
    ShowRecentFiles();
    primers_ = std::move(*loaded);
    primers_.fileName = path;
    primerFormat_ = resolved;
    fileName_->setVisible(true);
    ShowFileName();
    MarkResults();
    sequences_->setText(QString::number(primers_.count()));
    dimerButton_->setEnabled(true);
    hairpinButton_->setEnabled(true);
    splitPoolsItem_->setEnabled(true);
    ShowPoolControls();
    if (!primers_.note.empty()) ShowNote(QString::fromStdString(primers_.note));
    return true;
}

void MainWindow::ShowPoolControls() {
    const bool pools = !PoolLabels(primers_).empty();
    samePool_->setVisible(pools);
    if (!pools) samePool_->setChecked(false);
}

void MainWindow::ShowPoolsDialog() {
    if (primers_.empty()) return;
    // A split under way stays; otherwise the dialog starts over on the panel loaded now.
    if (!poolsDialog_ || !poolsDialog_->running()) {
        if (poolsDialog_) delete poolsDialog_.data();
        poolsDialog_ = new PoolsDialog(primers_, primerFormat_, runSettings_, *dialogs_, this);
        connect(poolsDialog_, &PoolsDialog::poolsChosen, this, &MainWindow::UsePools);
        // Ranked by free energy, the pairs are weighed at the window's conditions.
        const auto salt = ParseNumber(NumberForCore(salt_->text()).toStdString());
        const auto celsius = ParseNumber(NumberForCore(dgTemp_->text()).toStdString());
        if (salt && celsius && *salt > 0) poolsDialog_->SetConditions(*salt, *celsius);
    }
    poolsDialog_->show();
    poolsDialog_->raise();
    poolsDialog_->activateWindow();
}

void MainWindow::UsePools(const std::vector<std::string>& pools) {
    // Only for the panel the split was made of.
    if (pools.size() != static_cast<std::size_t>(primers_.count()) || running()) return;
    primers_.sites.resize(pools.size());
    for (std::size_t i = 0; i < pools.size(); ++i) primers_.sites[i].pool = pools[i];
    ShowPoolControls();
    samePool_->setChecked(true);
}

void MainWindow::MarkResults() {
    const auto nameOf = [](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).fileName();
    };
    setWindowTitle(primers_.fileName.empty()
                       ? tr("Vantrel Check")
                       : tr("%1 - Vantrel Check").arg(nameOf(primers_.fileName)));
    const bool previous = !reportFile_.empty() && reportFile_ != primers_.fileName;
    const QString from = previous ? tr(" (from %1)").arg(nameOf(reportFile_)) : QString();
    const QString captions[] = {tr("Report"), tr("Hits"), tr("Matrix")};
    for (int i = 0; i < 3; ++i) tabs_->setTabText(i, captions[i] + from);
}

void MainWindow::ShowFileName() {
    const QString path = QString::fromStdString(primers_.fileName);
    fileName_->setToolTip(PlainToolTip(path));
    fileName_->setAccessibleDescription(path);
    const int width = fileName_->width();
    const bool laidOut = fileName_->isVisible() && width > 0;
    fileName_->setText(laidOut ? fileName_->fontMetrics().elidedText(path, Qt::ElideMiddle, width)
                               : path);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!DroppedFile(drop->mimeData())) break;
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        }
        default:
            break;
    }
    if (watched == fileName_ && event->type() == QEvent::Resize && !primers_.fileName.empty()) {
        ShowFileName();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::StartScreen(ScreenKind kind) {
    if (running() || closing_ || primers_.empty()) return;
    // The boxes as typed go to the core's resolver, which decides what they
    // mean (an empty cut-off is off; with one on, an empty minimum score drops
    // the score condition); a refusal is worded with the box's caption.
    ScreenInputs inputs;
    inputs.screen = kind;
    inputs.threshold = NumberForCore(thresholdBox_->currentText()).toStdString();
    inputs.maxDeltaG = NumberForCore(maxDeltaG_->text()).toStdString();
    inputs.minTm = NumberForCore(minTm_->text()).toStdString();
    inputs.salt = NumberForCore(salt_->text()).toStdString();
    inputs.ct = NumberForCore(ct_->text()).toStdString();
    inputs.dgTemp = NumberForCore(dgTemp_->text()).toStdString();
    inputs.tailLeft = tailLeft_->text().trimmed().toStdString();
    inputs.tailRight = tailRight_->text().trimmed().toStdString();
    inputs.threePrimeOnly = threePrimeOnly_->isChecked();
    inputs.engine = engine_ == Engine::Fast ? "fast" : "reference";
    inputs.threads = threads_;
    inputs.degenerate = worstCase_->isChecked() ? "worst-case" : "off";
    auto resolved = ResolveScreen(inputs);
    if (!resolved) {
        const InputError& refused = resolved.error();
        const std::map<Setting, QString> boxes = {
            {Setting::Threshold, Caption(thresholdLabel_)},
            {Setting::MaxDeltaG, Caption(maxDeltaGLabel_)},
            {Setting::MinTm, Caption(minTmLabel_)},
            {Setting::Salt, Caption(saltLabel_)},
            {Setting::Ct, Caption(ctLabel_)},
            {Setting::DgTemp, Caption(dgTempLabel_)},
            {Setting::TailLeft, tailLeft_->accessibleName()},
            {Setting::TailRight, tailRight_->accessibleName()}};
        const auto box = boxes.find(refused.setting);
        const QString name =
            box != boxes.end()
                ? box->second
                : QString::fromUtf8(SettingFlag(refused.setting).data(),
                                    static_cast<qsizetype>(SettingFlag(refused.setting).size()));
        QString text = QString::fromStdString(refused.Named(name.toStdString()).message);
        if (refused.error.code == kConditionNotANumber) text += tr(". Please type a number.");
        ShowNote(text);
        return;
    }
    if (Status emptied = buffer_.Create(); !emptied) {
        ShowError(emptied.error());
        return;
    }
    startUpError_.reset();

    const bool dimer = kind == ScreenKind::Dimer;
    const int n = primers_.count();
    runSettings_ = resolved->output;
    reportFile_ = primers_.fileName;
    MarkResults();
    results_.reset();
    ShowResults(tr("The hits of this screen appear here when it ends."),
                tr("The interaction matrix of this screen appears here when it ends."));
    hitCount_ = 0;
    hits_->clear();  // no count of the last screen beside the new report
    const bool samePool = dimer && samePool_->isVisibleTo(this) && samePool_->isChecked();
    comparisons_->setText(QString::number(
        dimer ? (samePool ? GroupedComparisonCount(PoolGroups(primers_)) : DimerComparisonCount(n))
              : n));
    comparisonsLabel_->setText(dimer ? tr("Total Number of Primer-Primer Comparisons")
                                     : tr("Total Number of Hairpin Comparisons"));
    comparisons_->setAccessibleName(comparisonsLabel_->text());
    pane_->Clear();
    progress_->setRange(0, n);
    progress_->setValue(0);
    progress_->setVisible(true);
    progress_->setTextVisible(true);
    progress_->setFormat(QStringLiteral("%p%"));
    cancelButton_->setEnabled(true);
    HoldCommands(true);
    setCursor(Qt::BusyCursor);

    if (samePool) CompareWithinPools(runSettings_, primers_);

    RunSetup setup;
    setup.kind = kind;
    // The tails go on a copy: the list stays as loaded for the next screen.
    // A table's tail column counts as well, as it does for vantrel-cli.
    auto screened = std::make_shared<PrimerList>(primers_);
    AddTails(*screened, runSettings_.tails);
    setup.primers = std::move(screened);
    setup.options = runSettings_.run;
    setup.buffer = buffer_;
    setup.source = &conditions_;
    setup.conditions = &thermo_;
    setup.hitLimit = hitLimit_;
    std::stop_source giveUp;
    conditions_.SetGiveUpToken(giveUp.get_token());
    run_ = std::make_unique<ScreenRun>(
        std::move(setup), giveUp, this,
        [this](int passes, std::int64_t hits) { OnProgress(passes, hits); },
        [this](const RunEnd& end) { OnScreenEnded(end); });
}

void MainWindow::OnProgress(int passes, std::int64_t hitsWritten) {
    if (closing_ || !running()) return;
    progress_->setValue(passes);
    // The count so far; the screen's end writes the final one.
    hits_->setText(QString::number(hitsWritten));
    pane_->Refresh(buffer_, true);
}

void MainWindow::OnScreenEnded(const RunEnd& end) {
    run_.reset();  // the thread has finished: this only joins it
    if (closing_) return;

    hitCount_ = end.hitsWritten;
    const bool dimer = runSettings_.screen == ScreenKind::Dimer;
    progress_->setValue(end.passes);
    hits_->setText(QString::number(hitCount_));
    // End Run leaves the bar short of its end; it says why.
    progress_->setFormat(end.result && end.result->stopped ? tr("Ended by End Run at %p%")
                                                           : QStringLiteral("%p%"));

    results_ = end.results;
    // The texts as the estimates last read them: replacements included.
    // Exports are data files: their numbers keep the C form, as the CLI writes them.
    const ConditionTexts texts{NumberForCore(salt_->text()).toStdString(),
                               NumberForCore(ct_->text()).toStdString(),
                               NumberForCore(dgTemp_->text()).toStdString()};
    exportCounts_ = ExportCounts{};
    if (results_ != nullptr) {
        exportSettings_ = ExportSettingsOf(runSettings_, *results_->primers, texts);
        exportCounts_.primers = results_->primers->count();
    } else {
        exportSettings_ = ExportSettingsOf(runSettings_, PrimerList{}, texts);
    }
    exportCounts_.comparisons = end.result ? end.result->comparisons : 0;
    exportCounts_.hits = hitCount_;
    const auto [hitsNote, matrixNote] = ResultNotes(dimer);
    hitsTab_->SetResults(results_, hitsNote);
    // The matrix and the report's end in a turn of their own, so that the
    // window answers in between.
    QTimer::singleShot(0, this, [this, note = matrixNote, result = end.result, dimer] {
        if (closing_) return;
        ShowMatrix(note);
        ShowReportEnd(result, dimer);
        FinishScreen(dimer);
    });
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
                .arg(QLocale().toString(static_cast<qlonglong>(hitCount_)));
        pane_->AppendNote(tr("The screen ended early: %1").arg(told));
        if (error.code == kConditionNotANumber) {
            ShowNote(QString::fromStdString(error.message));
        } else {
            dialogs_->Message(this, MessageKind::Error, tr("Error"), told);
        }
    } else if (hitCount_ == 0) {
        pane_->setPlainText(QString::fromLatin1(dimer ? kNoDimerHitsText : kNoHairpinHitsText));
    }
}

std::pair<QString, QString> MainWindow::ResultNotes(bool dimer) const {
    const QLocale locale;
    if (results_ == nullptr) {
        const QString lost =
            tr("The hits of this screen did not fit in memory. The report holds "
               "them all.");
        return {lost, lost};
    }
    if (!dimer) {
        return {QString(), tr("The matrix shows the pairs of a primer-dimer screen; the last "
                              "screen was the hairpin screen.")};
    }
    if (!results_->complete()) {
        return {QString(),
                tr("This screen found %1 hits, more than the %2 the window keeps, so its "
                   "matrix would leave most pairs out. Raise the minimum score, or draw it "
                   "with vantrel-cli matrix.")
                    .arg(locale.toString(static_cast<qlonglong>(results_->written)),
                         locale.toString(static_cast<qlonglong>(results_->hits.size())))};
    }
    if (hitCount_ == 0)
        return {QString(), tr("No pair of primers has a hit at this minimum score.")};
    return {};
}

void MainWindow::FinishScreen(bool dimer) {
    HoldCommands(false);
    // The screen's button lost the focus when it was held, most often to
    // Cancel, where Enter would open the cancellation window: give it back.
    if (QWidget* focused = QApplication::focusWidget();
        focused == nullptr || focused == cancelButton_) {
        (dimer ? dimerButton_ : hairpinButton_)->setFocus(Qt::OtherFocusReason);
    }
    saveButton_->setEnabled(true);
    saveAsItem_->setEnabled(true);
    exportTsvItem_->setEnabled(true);
    exportJsonItem_->setEnabled(true);
    unsetCursor();
    emit screenEnded();
}

void MainWindow::HoldCommands(bool hold) {
    if (hold) {
        held_ =
            Held{dimerButton_->isEnabled(),   hairpinButton_->isEnabled(), openItem_->isEnabled(),
                 saveButton_->isEnabled(),    saveAsItem_->isEnabled(),    printItem_->isEnabled(),
                 exportTsvItem_->isEnabled(), exportJsonItem_->isEnabled()};
        for (QPushButton* button : {dimerButton_, hairpinButton_, saveButton_})
            button->setEnabled(false);
        for (QAction* action :
             {openItem_, saveAsItem_, printItem_, exportTsvItem_, exportJsonItem_})
            action->setEnabled(false);
        return;
    }
    if (!held_) return;
    dimerButton_->setEnabled(held_->dimer);
    hairpinButton_->setEnabled(held_->hairpin);
    openItem_->setEnabled(held_->open);
    saveButton_->setEnabled(held_->save);
    saveAsItem_->setEnabled(held_->saveAs);
    printItem_->setEnabled(held_->print);
    exportTsvItem_->setEnabled(held_->exportTsv);
    exportJsonItem_->setEnabled(held_->exportJson);
    held_.reset();
}

void MainWindow::ShowResults(const QString& hitsNote, const QString& matrixNote) {
    hitsTab_->SetResults(results_, hitsNote);
    ShowMatrix(matrixNote);
}

void MainWindow::ShowMatrix(const QString& note) {
    QString context;
    if (results_ != nullptr) {
        const QLocale locale;
        // The matrix puts a pooled table's primers pool by pool.
        const bool pooled = !PoolLabels(*results_->primers).empty();
        context =
            tr("%1: %2 primers %3 on both axes, minimum score %4%5%6")
                .arg(QFileInfo(QString::fromStdString(results_->primers->fileName)).fileName(),
                     locale.toString(results_->primers->count()),
                     pooled ? tr("by pool") : tr("in list order"),
                     NumberForBox(QString::fromStdString(runSettings_.thresholdText)),
                     results_->withinPools ? tr(", same pool only") : QString(),
                     results_->stopped ? tr(", screen ended early") : QString());
    }
    matrixTab_->SetResults(note.isEmpty() ? results_ : nullptr, note, context);
}

void MainWindow::OpenHitsInReport(std::int64_t first, std::int64_t last) {
    if (!pane_->ShowHits(first, last)) {
        ShowNote(tr("The report pane shows only the first 8 MiB of this report, which end before "
                    "hit %1. Its block is shown in this tab; SAVE DATA writes the whole report.")
                     .arg(QLocale().toString(static_cast<qlonglong>(first) + 1)));
        return;
    }
    tabs_->setCurrentWidget(pane_);
    pane_->setFocus();
}

QString MainWindow::SuggestedName(const QString& ending) const {
    if (!exportName_.isEmpty()) return exportName_ + ending;
    if (results_ == nullptr || results_->primers->fileName.empty()) return QString();
    const QFileInfo primerFile(QString::fromStdString(results_->primers->fileName));
    const QString kind =
        results_->kind == ScreenKind::Dimer ? QStringLiteral("dimers") : QStringLiteral("hairpins");
    return primerFile.dir().filePath(primerFile.completeBaseName() + QLatin1Char('-') + kind +
                                     ending);
}

void MainWindow::ExportHits(bool json) {
    if (running() || results_ == nullptr) return;
    if (!results_->complete()) {
        ShowNote(tr("This screen found %1 hits; the window keeps only the first %2, so an export "
                    "would leave hits out. vantrel-cli --format %3 writes them all.")
                     .arg(QLocale().toString(static_cast<qlonglong>(results_->written)),
                          QLocale().toString(static_cast<qlonglong>(results_->hits.size())),
                          json ? QStringLiteral("json") : QStringLiteral("tsv")));
        return;
    }
    const QString ending = json ? QStringLiteral(".json") : QStringLiteral(".tsv");
    const QString target = dialogs_->SaveFileName(
        this, SuggestedName(ending), QString::fromLatin1(json ? kJsonFilter : kTsvFilter));
    if (target.isEmpty()) return;
    const QFileInfo chosen(target);
    exportName_ = chosen.dir().filePath(chosen.completeBaseName());

    OutputSettings settings = runSettings_;
    settings.format = json ? OutputFormat::Json : OutputFormat::Tsv;
    const std::string content =
        HitsExport(settings, exportSettings_, exportCounts_, results_->hits, *results_->primers);
    if (Status written = WriteFileAtomically(ToPath(target), content); !written) {
        ShowError(written.error());
    }
}

void MainWindow::SaveMatrixPicture(bool svg) {
    const HeatMapPicture* picture = matrixTab_->picture();
    if (running() || picture == nullptr || results_ == nullptr) return;
    const QString ending = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString target =
        dialogs_->SaveFileName(this, SuggestedName(QStringLiteral("-matrix") + ending),
                               QString::fromLatin1(svg ? kSvgFilter : kPngFilter));
    if (target.isEmpty()) return;

    const PrimerList& primers = *results_->primers;
    const auto bytes = EncodeFigure(*picture, primers, matrixTab_->FigureTitle(), svg);
    if (!bytes) {
        ShowError(Error{kPictureFailed, fmt::format("The picture of {} primers could not be drawn",
                                                    primers.count())});
        return;
    }
    const std::string_view content(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (Status written = WriteFileAtomically(ToPath(target), content); !written) {
        ShowError(written.error());
    }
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

void MainWindow::ShowCancelWindow() {
    if (cancelWindow_ == nullptr) {
        cancelWindow_ = new CancelWindow(this);
        connect(cancelWindow_, &CancelWindow::endRunRequested, this, [this] {
            if (run_) run_->RequestStop();
        });
    }
    cancelWindow_->show();
    cancelWindow_->raise();
    cancelWindow_->activateWindow();
}

void MainWindow::SaveReport(bool withThreshold) {
    if (running()) return;
    if (auto size = buffer_.Size(); !size) {
        ShowError(size.error());
        return;
    }
    const QString target =
        dialogs_->SaveFileName(this, saveName_, QString::fromLatin1(kFileFilter));
    if (target.isEmpty()) return;
    saveName_ = target;

    auto numbers = std::make_shared<LocaleFormatter>();
    SaveHeader header =
        SaveHeaderOf(runSettings_, hitCount_, primers_.count(), thermo_.naMolarity,
                     numbers->Number(NumberForCore(ct_->text()).toStdString()), withThreshold);
    header.numbers = std::move(numbers);
    if (Status saved = vantrel::SaveReport(ToPath(target), header, buffer_); !saved) {
        ShowError(saved.error());
    }
}

void MainWindow::PrintReport() {
    if (running() || printJob_ != nullptr) return;
    auto report = buffer_.ReadAll();
    if (!report) {
        ShowError(report.error());
        return;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(tr("Vantrel report"));
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer: the dialog offers a PDF file in the documents folder.
        printer->setOutputFormat(QPrinter::PdfFormat);
        // A folder that exists: the documents folder is often not made yet.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
        printer->setOutputFileName(QDir(folder).filePath(QStringLiteral("vantrel-report.pdf")));
    }
    const QStringList lines = PrintedLines(QString::fromStdString(primers_.fileName), *report);
    // Lines too wide for a portrait page fit better across a landscape one.
    const auto longest =
        std::max_element(lines.begin(), lines.end(),
                         [](const QString& a, const QString& b) { return a.size() < b.size(); });
    if (longest != lines.end() && longest->size() > PrintableColumns(*printer)) {
        printer->setPageOrientation(QPageLayout::Landscape);
    }
    if (!dialogs_->ChoosePrinter(this, *printer)) return;

    // Laid out for the paper the user chose: the count is known before a page is printed.
    auto printout = std::make_unique<PagedPrintout>(*printer, lines);
    const int pages = printout->pageCount();
    const bool range = printer->printRange() == QPrinter::PageRange;
    if (range) printout->ChoosePages(printer->pageRanges());
    const QLocale locale;
    const int chosen = printout->printCount();
    if (chosen == 0) {
        ShowNote(tr("The report fills %1 pages; the pages chosen (%2) hold none of them. Nothing "
                    "was printed.")
                     .arg(locale.toString(pages), printer->pageRanges().toString()));
        return;
    }
    if (chosen > kAskBeforePrintingPages) {
        const QString question =
            chosen == pages
                ? tr("The report fills %1 pages. Print all %1 pages?").arg(locale.toString(pages))
                : tr("The report fills %1 pages. Print the %2 pages chosen, %3 to %4?")
                      .arg(locale.toString(pages), locale.toString(chosen),
                           locale.toString(printout->firstPage()),
                           locale.toString(printout->lastPage()));
        if (!dialogs_->Ask(this, tr("Print"), question, tr("&Print"))) return;
    }
    printJob_ = std::make_unique<PrintJob>(std::move(printer), std::move(printout), this,
                                           [this](const Status& printed, bool /*cancelled*/) {
                                               if (!printed) ShowError(printed.error());
                                               // The job ends from its own slot: it goes once that
                                               // has returned.
                                               QTimer::singleShot(0, this, [this] {
                                                   printJob_.reset();
                                                   emit printEnded();
                                               });
                                           });
    if (Status started = printJob_->Start(); !started) {
        printJob_.reset();
        ShowError(started.error());
        emit printEnded();
    }
}

void MainWindow::ShowAbout() {
    if (aboutWindow_ == nullptr) aboutWindow_ = new AboutWindow(this);
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void MainWindow::ShowUserGuide() {
    if (userGuide_ == nullptr) userGuide_ = MakeUserGuide(this);
    userGuide_->show();
    userGuide_->raise();
    userGuide_->activateWindow();
}

void MainWindow::AskMaxPrimers() {
    const auto chosen = dialogs_->AskNumber(
        this, tr("Maximum primers"), tr("The most primers a primer file may hold:"),
        settings_.MaxPrimers(), 1, WindowSettings::kMaxPrimersCeiling);
    if (!chosen) return;
    settings_.SetMaxPrimers(*chosen);
    maxPrimers_ = *chosen;
}

void MainWindow::ShowRecentFiles() {
    recentMenu_->clear();
    const QStringList files = settings_.RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        // The name with an access key; the whole path as the tip, both plain text.
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(name), this, [this, path] {
                if (!running()) LoadPrimerFile(path.toStdString(), std::nullopt);
            });
        item->setToolTip(PlainToolTip(path));
        item->setStatusTip(path);
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

void MainWindow::RestoreBoxes() {
    // An unreadable value left by a hand-edited file is shown as it is: the
    // screen's own checks then name the box.
    for (QLineEdit* box : {salt_, ct_, dgTemp_, maxDeltaG_, minTm_}) {
        const QString kept = settings_.Value(box->objectName(), QString());
        if (!kept.isNull()) box->setText(NumberForBox(kept));
    }
    const QString score = settings_.Value(thresholdBox_->objectName(), QString());
    if (!score.isNull()) thresholdBox_->setCurrentText(NumberForBox(score));
    for (QLineEdit* box : {tailLeft_, tailRight_}) {
        const QString kept = settings_.Value(box->objectName(), QString());
        if (!kept.isNull()) box->setText(kept);
    }
    for (QCheckBox* option : {threePrimeOnly_, worstCase_}) {
        const QString kept = settings_.Value(option->objectName(), QString());
        if (!kept.isNull()) option->setChecked(kept == QStringLiteral("true"));
    }
}

void MainWindow::KeepBoxes() {
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    if (size.isValid())
        settings_.SetValue(QLatin1String(kSizeKey),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    settings_.SetValue(QLatin1String(kMaximizedKey),
                       isMaximized() ? QStringLiteral("true") : QStringLiteral("false"));
    for (QLineEdit* box : {salt_, ct_, dgTemp_, maxDeltaG_, minTm_})
        settings_.SetValue(box->objectName(), NumberForCore(box->text()));
    settings_.SetValue(thresholdBox_->objectName(), NumberForCore(thresholdBox_->currentText()));
    for (QLineEdit* box : {tailLeft_, tailRight_})
        settings_.SetValue(box->objectName(), box->text());
    for (QCheckBox* option : {threePrimeOnly_, worstCase_})
        settings_.SetValue(option->objectName(),
                           option->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
}

void MainWindow::ShowError(const Error& error) {
    dialogs_->Message(this, MessageKind::Error, tr("Error"), QString::fromStdString(error.Text()));
}

void MainWindow::ShowNote(const QString& text) {
    dialogs_->Message(this, MessageKind::Note, QGuiApplication::applicationDisplayName(), text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
}

void MainWindow::ShutDown() {
    if (closing_) return;
    closing_ = true;
    KeepBoxes();
    printJob_.reset();       // a printout under way is cancelled
    run_.reset();            // stops the screen after the pair under way and waits for it
    (void)buffer_.Remove();  // already gone is fine; nothing is left to tell the user
    if (cancelWindow_ != nullptr) cancelWindow_->close();
    if (aboutWindow_ != nullptr) aboutWindow_->close();
    if (userGuide_ != nullptr) userGuide_->close();
}

}  // namespace vantrel
