/*
 * Splits the loaded primers' amplicons into pools. The constructor groups the primers into
 * amplicons and finds the overlapping pairs; the controls then give the pair screen's settings
 * (Screen) and the search's settings. Start runs SplitScheme on a std::jthread whose events are
 * posted back with queued invokeMethod calls, so OnScreened, OnProgress and OnEnded all run on the
 * dialog's thread; stop_ lets Stop and the destructor tell the worker to end. The screened pairs
 * are kept in screened_ and handed to the next run as `earlier`. A finished split can be saved, as
 * the primer file's own text with pools added, or used in the window, which emits one pool number
 * per primer. kept_ records whether the latest split went either way, and reject asks before
 * dropping one that did not.
 */
#include "ui/pools_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/pools/pool_table.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"
#include "ui/hits_model.hpp"
#include "ui/looks.hpp"
#include "ui/user_dialogs.hpp"

namespace vantrel {
namespace {

// The cell can be selected but not edited; numbers are right-aligned.
QTableWidgetItem* Cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A name that sorts in natural order: "amp2" before "amp10".
class NameCell final : public QTableWidgetItem {
  public:
    explicit NameCell(const QString& text) : QTableWidgetItem(text) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Table sorting calls this, so names with numbers sort by their numeric value.
    bool operator<(const QTableWidgetItem& other) const override {
        return NaturalCompare(text(), other.text()) < 0;
    }
};

// A count shown in the locale's grouping, as the window's tabs show counts,
// that sorts as a number.
class CountCell final : public QTableWidgetItem {
  public:
    // The text is in the locale's grouping and the raw value is kept in UserRole for sorting;
    // comparing the text would put "1,000" before "200".
    explicit CountCell(qint64 value) : QTableWidgetItem(QLocale().toString(value)) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setData(Qt::UserRole, value);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toLongLong() < other.data(Qt::UserRole).toLongLong();
    }
};

QTableWidgetItem* NumberCell(qint64 value) {
    return new CountCell(value);
}

}  // namespace

// format_, set_ and overlaps_ all read primers_ after it has been moved in, so they depend on
// primers_ being initialised first. A missing format is taken from the file name's extension.
PoolsDialog::PoolsDialog(PrimerList primers, std::optional<PrimerFileFormat> format,
                         const OutputSettings& window, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      primers_(std::move(primers)),
      format_(format.value_or(FormatForPath(primers_.fileName))),
      window_(window),
      dialogs_(dialogs),
      set_(GroupAmplicons(primers_)),
      overlaps_(FindAmpliconOverlaps(primers_, set_, false)) {
    setObjectName(QStringLiteral("dlgPools"));
    setWindowTitle(tr("Split into Pools"));
    const int amplicons = static_cast<int>(set_.amplicons.size());
    BuildSplitBoxes(amplicons, static_cast<int>(PoolLabels(primers_).size()));
    BuildPairBoxes();
    BuildButtons();
    BuildResults(amplicons);
    LayOut(parent);
    // The result line quotes amplicon and pool names from the file.
    LabelsAsPlainText(this);
    // The notes and labels are filled before Connect, so the values set during construction do not
    // trigger the handlers.
    ShowOverlapNote();
    ShowMeasure();
    Connect();
}

void PoolsDialog::BuildSplitBoxes(int amplicons, int inputPools) {
    poolCount_ = new QSpinBox(this);
    poolCount_->setObjectName(QStringLiteral("spnPools"));
    // There are 1 to min(amplicons, 1000) pools, and always at least 1 even with no amplicons.
    poolCount_->setRange(1, std::max(1, std::min(amplicons, 1000)));
    // This starts at the file's own pool count, but never below 2; for example, no pools in a
    // 10-amplicon file gives 2 and 4 pools gives 4. With a single amplicon the spin box's range
    // still holds it to 1.
    poolCount_->setValue(std::clamp(inputPools, 2, std::max(2, amplicons)));
    maxSize_ = new QSpinBox(this);
    maxSize_->setObjectName(QStringLiteral("spnMaxSize"));
    maxSize_->setRange(0, std::max(1, amplicons));
    maxSize_->setSpecialValueText(tr("no limit"));
    // 0 shows as "no limit"; the largest limit is the number of amplicons.
    maxSize_->setValue(0);
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setObjectName(QStringLiteral("spnTime"));
    // The time runs from 0.1 s to a day.
    seconds_->setRange(0.1, 86400.0);
    seconds_->setDecimals(1);
    seconds_->setSuffix(tr(" s"));
    seconds_->setValue(60.0);
    seconds_->setToolTip(tr("The time of the pair screen and the search together"));
    keepPools_ = new QCheckBox(tr("&Keep the file's pools"), this);
    keepPools_->setObjectName(QStringLiteral("chkKeepPools"));
    // Keeping the file's pools is offered only when the file has pools.
    keepPools_->setEnabled(inputPools > 0);
    tiling_ = new QCheckBox(tr("Nei&ghbours by number overlap"), this);
    tiling_->setObjectName(QStringLiteral("chkTiling"));
    tiling_->setToolTip(
        tr("Amplicons numbered one after the other in a scheme's names (_1_LEFT, _2_LEFT) overlap, "
           "as in a tiling "
           "scheme, besides those whose coordinates do"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lblPoolsNote"));
    note_->setWordWrap(true);
    note_->hide();  // until there is a note: an empty line would count in the size it opens at
}

void PoolsDialog::BuildPairBoxes() {
    // The pair screen's and the search's own settings start from the core's
    // defaults, as vantrel-cli pools does without its options.
    const PairScreenOptions screen;
    thresholdLabel_ = new QLabel(this);
    threshold_ = new QDoubleSpinBox(this);
    threshold_->setObjectName(QStringLiteral("spnPoolsThreshold"));
    threshold_->setRange(-1000.0, 1000.0);
    threshold_->setDecimals(1);
    // The threshold starts from the default for the default measure.
    threshold_->setValue(DefaultPairThreshold(screen.measure));
    thresholdLabel_->setBuddy(threshold_);
    by_ = new QComboBox(this);
    by_->setObjectName(QStringLiteral("cboPoolsBy"));
    by_->addItem(tr("Highest score"), static_cast<int>(PairMeasure::Score));
    by_->addItem(tr("Lowest ΔG, in bins of 1 kcal/mol"), static_cast<int>(PairMeasure::DeltaG));
    // Short, so that the dialog keeps to a small screen; the tip says the rest.
    by_->addItem(tr("Complete duplex ΔG"), static_cast<int>(PairMeasure::DuplexDeltaG));
    // Index 2 is the duplex item added just above, and the tooltip gives its full meaning.
    by_->setItemData(2, tr("Each pair's most stable dimer, gaps allowed, in bins of 1 kcal/mol"),
                     Qt::ToolTipRole);
    // The combo box starts on the core's default measure, found by its data rather than its
    // position.
    by_->setCurrentIndex(by_->findData(static_cast<int>(screen.measure)));
    salt_ = new QDoubleSpinBox(this);
    salt_->setObjectName(QStringLiteral("spnPoolsSalt"));
    salt_->setRange(0.001, 10.0);
    salt_->setDecimals(3);
    salt_->setSingleStep(0.005);
    salt_->setValue(screen.naMolar);
    celsius_ = new QDoubleSpinBox(this);
    celsius_->setObjectName(QStringLiteral("spnPoolsTemp"));
    celsius_->setRange(-50.0, 150.0);
    celsius_->setDecimals(1);
    celsius_->setValue(screen.celsius);
    celsius_->setSuffix(tr(" °C"));
    // The seed starts at the search's default seed.
    seed_ = new QLineEdit(QString::number(SplitRequest{}.seed), this);
    seed_->setObjectName(QStringLiteral("txtPoolsSeed"));
    seed_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,20}")), seed_));
    seed_->setToolTip(tr("The same seed and moves give the same split"));
}

void PoolsDialog::BuildButtons() {
    splitButton_ = new QPushButton(tr("&Split"), this);
    splitButton_->setObjectName(QStringLiteral("btnSplit"));
    // Enter starts a split.
    splitButton_->setDefault(true);
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("btnStopSplit"));
    // Stop, save and use start disabled; Hold and OnEnded turn them on as runs start and end.
    stopButton_->setEnabled(false);
    saveButton_ = new QPushButton(tr("Sa&ve Pools..."), this);
    saveButton_->setObjectName(QStringLiteral("btnSavePools"));
    saveButton_->setEnabled(false);
    useButton_ = new QPushButton(tr("&Use These Pools"), this);
    useButton_->setObjectName(QStringLiteral("btnUsePools"));
    useButton_->setToolTip(tr("The window's \"Same pool only\" screens then use this split"));
    useButton_->setEnabled(false);
}

void PoolsDialog::BuildResults(int amplicons) {
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgPools"));
    // Progress is counted in thousandths of the chosen time.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    const QLocale locale;
    // Before any split, this line describes what was found in the file.
    best_ = new QLabel(tr("%1 amplicons of %2 primers, %3 overlapping pairs.")
                           .arg(locale.toString(amplicons), locale.toString(primers_.count()),
                                locale.toString(static_cast<qulonglong>(overlaps_.pairs.size()))),
                       this);
    best_->setObjectName(QStringLiteral("lblPoolsBest"));
    best_->setWordWrap(true);

    summary_ = new QTableWidget(0, 5, this);
    summary_->setObjectName(QStringLiteral("tblPoolSummary"));
    summary_->setHorizontalHeaderLabels(
        {tr("Pool"), tr("Amplicons"), tr("Primers"), tr("Worst score"), tr("Pairs at it")});
    summary_->verticalHeader()->hide();
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    summary_->setMaximumHeight(150);
    amplicons_ = new QTableWidget(0, 3, this);
    amplicons_->setObjectName(QStringLiteral("tblPoolAmplicons"));
    amplicons_->setHorizontalHeaderLabels({tr("Amplicon"), tr("Primers"), tr("Pool")});
    amplicons_->verticalHeader()->hide();
    amplicons_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Ascending natural order until the user sorts otherwise.
    amplicons_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    amplicons_->setSortingEnabled(true);
}

void PoolsDialog::LayOut(QWidget* parent) {
    // Two columns of settings, the split's and the search's, so that the
    // dialog fits a small screen with room left for the pools.
    auto* split = new QFormLayout;
    split->addRow(tr("&Pools:"), poolCount_);
    split->addRow(tr("&Most amplicons in a pool:"), maxSize_);
    split->addRow(tr("&Time:"), seconds_);
    split->addRow(QString(), keepPools_);
    split->addRow(QString(), tiling_);
    auto* pairs = new QFormLayout;
    pairs->addRow(tr("&Rank pairs by:"), by_);
    pairs->addRow(thresholdLabel_, threshold_);
    pairs->addRow(tr("&Na+ (mol/L):"), salt_);
    pairs->addRow(tr("ΔG t&emperature (°C):"), celsius_);
    pairs->addRow(tr("See&d:"), seed_);
    auto* form = new QHBoxLayout;
    form->addLayout(split);
    form->addSpacing(12);
    form->addLayout(pairs);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {splitButton_, stopButton_, saveButton_, useButton_})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(best_);
    layout->addWidget(note_);
    layout->addWidget(summary_);
    layout->addWidget(amplicons_, 1);
    // The size it opens at, within the screen it opens on.
    const QScreen* on = parent != nullptr ? parent->screen() : QWidget::screen();
    // Without a screen, the room is 640 by 560; with one, it is the available area less 24 by 72
    // for the frame and margins.
    const QSize room =
        on != nullptr ? on->availableGeometry().size() - QSize(24, 72) : QSize(640, 560);
    // The dialog opens at 640 by 560, shrunk to the room but never below its minimum hint; for
    // example, an 800 by 600 available area gives a room of 776 by 528 and a size of 640 by 528.
    resize(QSize(640, 560).boundedTo(room).expandedTo(minimumSizeHint()));
}

void PoolsDialog::Connect() {
    // thresholdIsDuplex_ still holds the kind shown before this change, because ShowMeasure
    // updates it afterwards. So only a move to or from the complete duplex measure resets the
    // value, while switching between score and lowest ΔG keeps it.
    connect(by_, &QComboBox::currentIndexChanged, this, [this] {
        // A threshold of the other kind (a score, a free energy) starts from its default.
        if (thresholdIsDuplex_ != (Measure() == PairMeasure::DuplexDeltaG))
            threshold_->setValue(DefaultPairThreshold(Measure()));
        ShowMeasure();
    });
    connect(tiling_, &QCheckBox::toggled, this, [this](bool tiling) {
        // While a split runs, a toggle leaves the overlaps the run started with unchanged; Hold
        // also disables the box then.
        if (running()) return;
        overlaps_ = FindAmpliconOverlaps(primers_, set_, tiling);
        ShowOverlapNote();
    });
    connect(splitButton_, &QPushButton::clicked, this, &PoolsDialog::Start);
    connect(stopButton_, &QPushButton::clicked, this, &PoolsDialog::Stop);
    connect(saveButton_, &QPushButton::clicked, this, &PoolsDialog::SavePools);
    connect(useButton_, &QPushButton::clicked, this, &PoolsDialog::UsePools);
}

PairMeasure PoolsDialog::Measure() const {
    return static_cast<PairMeasure>(by_->currentData().toInt());
}

void PoolsDialog::ShowMeasure() {
    const bool duplex = Measure() == PairMeasure::DuplexDeltaG;
    thresholdIsDuplex_ = duplex;
    thresholdLabel_->setText(duplex ? tr("&Highest ΔG (kcal/mol):") : tr("Minimum s&core:"));
    threshold_->setToolTip(duplex
                               ? tr("Pairs whose complete duplex ΔG is above this do not count")
                               : tr("Pairs of primers without a hit at this score do not count"));
    // Salt and temperature matter only for the ΔG measures, so they are off for scores and while a
    // split runs.
    const bool conditions = Measure() != PairMeasure::Score;
    salt_->setEnabled(conditions && !running());
    celsius_->setEnabled(conditions && !running());
}

// Each primer gets the 1-based pool of its amplicon as text; for example, a primer in amplicon 3
// with amplicon 3 in pool 0 gets "1".
void PoolsDialog::UsePools() {
    if (!split_) return;
    std::vector<std::string> pools(static_cast<std::size_t>(primers_.count()));
    for (std::size_t i = 0; i < pools.size(); ++i)
        pools[i] =
            std::to_string(split_->split.poolOf[static_cast<std::size_t>(set_.ampliconOf[i])] + 1);
    // A used split counts as kept, so closing the dialog does not ask about it.
    kept_ = true;
    emit poolsChosen(pools);
}

PoolsDialog::~PoolsDialog() {
    // The worker watches stop_'s token, not the jthread's own, so the stop must be requested here
    // or the join in the jthread member's destructor would wait on a worker that was never told to
    // stop.
    stop_.request_stop();
}

void PoolsDialog::SetConditions(double naMolar, double celsius) {
    salt_->setValue(naMolar);
    celsius_->setValue(celsius);
}

void PoolsDialog::reject() {
    // A split under way goes on behind the closed dialog and is there when it opens again.
    if (split_ && !kept_ && !running() &&
        !dialogs_.Ask(this, tr("Split into Pools"),
                      tr("This split has been neither saved nor used in the window. Close the "
                         "dialog and lose it?"),
                      tr("&Close"))) {
        return;
    }
    QDialog::reject();
}

// Besides the dialog's own boxes, the screen takes degenerate handling, engine, threads and tails
// from the window's settings. Start compares the result with the last screen to tell whether the
// pairs can be reused.
PoolScreen PoolsDialog::Screen() const {
    PoolScreen screen;
    PairScreenOptions& pairs = screen.pairs;
    pairs.threshold = threshold_->value();
    pairs.measure = Measure();
    pairs.naMolar = salt_->value();
    pairs.celsius = celsius_->value();
    pairs.degenerate = window_.run.degenerate;
    pairs.engine = window_.run.engine;
    pairs.threads = RunThreads(window_.run);
    screen.tails = window_.tails;
    return screen;
}

std::optional<std::uint64_t> PoolsDialog::Seed() {
    bool ok = false;
    // Empty text or a number beyond the 64-bit range sets ok to false, which brings the note and
    // puts the focus back in the box.
    const qulonglong seed = seed_->text().trimmed().toULongLong(&ok);
    if (!ok) {
        dialogs_.Message(this, MessageKind::Note, tr("Split into Pools"),
                         tr("The seed is a whole number from 0 to %1.")
                             .arg(QLocale().toString(std::numeric_limits<qulonglong>::max())));
        seed_->setFocus();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(seed);
}

// The overlap count comes first, then up to `levels` levels counting down from the worst; for
// example, a worst level of 5 with levels = 3 lists levels 5, 4 and 3 with their pair counts. A
// negative worst level means no two amplicons sharing a pool interact. pairs_ must be set, and
// OnProgress checks that before calling.
QString PoolsDialog::ObjectiveLabel(const SplitObjective& objective, int levels) const {
    const QLocale locale;
    QString out;
    if (objective.overlaps > 0) {
        out = (objective.overlaps == 1 ? tr("%1 overlapping amplicon pair in one pool; ")
                                       : tr("%1 overlapping amplicon pairs in one pool; "))
                  .arg(locale.toString(static_cast<qlonglong>(objective.overlaps)));
    }
    const int worst = objective.worstLevel();
    if (worst < 0) return out + tr("no pair of amplicons in one pool interacts");
    switch (pairs_->measure()) {
        case PairMeasure::Score:
            out += tr("worst score ");
            break;
        case PairMeasure::DeltaG:
            out += tr("lowest ΔG bin (kcal/mol) ");
            break;
        case PairMeasure::DuplexDeltaG:
            out += tr("lowest duplex ΔG bin (kcal/mol) ");
            break;
    }
    for (int l = worst, shown = 0; l >= 0 && shown < levels; --l, ++shown) {
        const auto count = static_cast<qlonglong>(objective.counts[static_cast<std::size_t>(l)]);
        if (shown > 0) out += QStringLiteral(", ");
        out += (count == 1 ? tr("%1: %2 pair") : tr("%1: %2 pairs"))
                   .arg(locale.toString(pairs_->LevelValue(l)), locale.toString(count));
    }
    return out;
}

void PoolsDialog::Start() {
    if (running()) return;
    const auto seed = Seed();
    if (!seed) return;
    // A finished earlier worker is joined before thread_ takes the new one.
    if (thread_.joinable()) thread_.join();
    SchemeSplitRequest request;
    request.screen = Screen();
    request.search.pools = poolCount_->value();
    request.search.maxSize = maxSize_->value();
    request.search.keepPools = keepPools_->isChecked();
    request.search.seconds = seconds_->value();
    request.search.iterations = iterations_;
    request.search.seed = *seed;
    request.search.threads = request.screen.pairs.threads;
    // The pairs from the last screen go with the request; `again` is true when the screen settings
    // match, and then the status says it is splitting from the start.
    request.earlier = screened_;
    const bool again = screened_.pairs && screened_.screen == request.screen;
    // With pairs_ cleared, OnProgress shows only the bar until OnScreened brings this run's pairs.
    pairs_.reset();
    // Each run gets a fresh stop_source, because the previous one may already have been stopped.
    stop_ = std::stop_source();
    ended_ = false;
    Hold(true);
    progress_->setValue(0);
    best_->setText(again ? tr("Splitting...") : tr("Screening every pair of primers..."));

    // The worker gets a copy of the request and the stop token, but reads primers_, set_ and
    // overlaps_ from the dialog; every event is posted back queued, so the handlers run on the
    // dialog's thread.
    thread_ = std::jthread([this, request, stop = stop_.get_token()] {
        SchemeSplitEvents events;
        // The screen settings travel with the pairs, so OnScreened can keep both as screened_ for
        // a later comparison.
        events.screened = [this,
                           screen = request.screen](std::shared_ptr<const AmpliconPairs> pairs) {
            QMetaObject::invokeMethod(
                this, [this, screened = ScreenedPairs{screen, pairs}] { OnScreened(screened); },
                Qt::QueuedConnection);
        };
        events.progress = [this](const SplitProgress& p) {
            QMetaObject::invokeMethod(
                this, [this, p] { OnProgress(p); }, Qt::QueuedConnection);
        };
        auto result = SplitScheme(primers_, set_, overlaps_, request, events, stop);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { OnEnded(std::move(result)); },
            Qt::QueuedConnection);
    });
}

// Hold turns save and use off when a run starts but does not turn them back on; OnEnded does that,
// and only for a split that succeeded.
void PoolsDialog::Hold(bool holding) {
    for (QWidget* w : std::initializer_list<QWidget*>{splitButton_, poolCount_, maxSize_, seconds_,
                                                      tiling_, threshold_, by_, seed_})
        w->setEnabled(!holding);
    const bool conditions = Measure() != PairMeasure::Score;
    salt_->setEnabled(conditions && !holding);
    celsius_->setEnabled(conditions && !holding);
    keepPools_->setEnabled(!holding && !PoolLabels(primers_).empty());
    stopButton_->setEnabled(holding);
    if (holding) {
        saveButton_->setEnabled(false);
        useButton_->setEnabled(false);
    }
}

void PoolsDialog::OnScreened(const ScreenedPairs& screened) {
    // Kept for the next split even if this one fails or stops.
    screened_ = screened;
    // Once the run has ended, a late event keeps the pairs but does not change what is shown.
    if (ended_) return;
    pairs_ = screened.pairs;
    best_->setText(tr("Splitting..."));
}

void PoolsDialog::Stop() {
    stop_.request_stop();
}

void PoolsDialog::OnProgress(const SplitProgress& p) {
    if (ended_) return;
    const double total = seconds_->value();
    // The bar shows elapsed over chosen time, capped at 1; for example, 15 s of 60 gives 250 of
    // 1000.
    progress_->setValue(static_cast<int>(std::min(1.0, p.seconds / total) * 1000));
    if (!pairs_) return;  // its levels are known once the pairs are
    best_->setText(tr("%1 s, best so far: %2")
                       .arg(QLocale().toString(p.seconds, 'f', 1), ObjectiveLabel(p.best, 3)));
}

void PoolsDialog::OnEnded(Result<SchemeSplit> result) {
    ended_ = true;
    Hold(false);
    progress_->setValue(1000);
    if (!result) {
        // A stopped pair screen means the user stopped it when a stop was requested, and otherwise
        // means the time ran out before any split.
        if (result.error().code == kPairScreenStopped && stop_.stop_requested()) {
            best_->setText(tr("Stopped before the split began."));
        } else if (result.error().code == kPairScreenStopped) {
            ShowFailure(
                tr("The screen of the primer pairs did not end within the time, before "
                   "any split. A longer time gives it room."));
        } else {
            ShowFailure(QString::fromStdString(result.error().Text()));
        }
        // splitEnded is sent on failure as well as on success.
        emit splitEnded();
        return;
    }
    // The result's screened pairs replace the kept ones, and the new split is not yet kept, so
    // closing will ask about it.
    screened_ = result->screened;
    pairs_ = screened_.pairs;
    split_ = std::move(*result);
    kept_ = false;
    ShowSplit();
    saveButton_->setEnabled(true);
    useButton_->setEnabled(true);
    emit splitEnded();
}

void PoolsDialog::ShowOverlapNote() {
    const QLocale locale;
    QString text;
    // The text about amplicons with unknown overlaps comes from FindAmpliconOverlaps; the hint
    // about the numbering rule is added only while that rule is off.
    if (!overlaps_.unknown.empty()) {
        text = tr("Note: %1.").arg(QString::fromStdString(overlaps_.unknown));
        if (!tiling_->isChecked())
            text +=
                tr(" \"Neighbours by number overlap\" takes amplicons numbered one after the "
                   "other in a scheme's names to overlap, as in a tiling scheme.");
    }
    if (tiling_->isChecked())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
                tr("%1 overlapping pairs, %2 of them neighbours by number.")
                    .arg(locale.toString(static_cast<qulonglong>(overlaps_.pairs.size())),
                         locale.toString(static_cast<qlonglong>(overlaps_.fromTiling)));
    note_->setText(text);
    // The label stays hidden when there is nothing to say, so it takes no space.
    note_->setVisible(!text.isEmpty());
}

void PoolsDialog::ShowFailure(const QString& text) {
    best_->setText(text);
    dialogs_.Message(this, MessageKind::Error, tr("Error"), text);
}

void PoolsDialog::ShowSplit() {
    const QLocale locale;
    const SplitResult& split = split_->split;
    // The finished split lists up to six levels, notes when no better split exists, and gives the
    // time and the number of moves.
    best_->setText(tr("%1%2 (%3 s, %4 moves)")
                       .arg(ObjectiveLabel(split.objective, 6),
                            split.optimal ? tr("; no better split exists") : QString(),
                            locale.toString(split.seconds, 'f', 1),
                            locale.toString(static_cast<qlonglong>(split.iterations))));
    ShowPoolSummary();
    ShowAmplicons();
}

void PoolsDialog::ShowPoolSummary() {
    const AmpliconPairs& pairs = *pairs_;
    // Column 3 shows a score or, for both ΔG measures, a ΔG bin, depending on how the pairs were
    // ranked.
    summary_->setHorizontalHeaderItem(
        3, new QTableWidgetItem(pairs.measure() == PairMeasure::Score ? tr("Worst score")
                                                                      : tr("Lowest ΔG bin")));
    const auto& summaries = split_->pools;
    summary_->setRowCount(static_cast<int>(summaries.size()));
    for (int p = 0; p < static_cast<int>(summaries.size()); ++p) {
        const PoolSummary& s = summaries[static_cast<std::size_t>(p)];
        summary_->setItem(p, 0, NumberCell(p + 1));
        summary_->setItem(p, 1, NumberCell(s.amplicons));
        summary_->setItem(p, 2, NumberCell(s.primers));
        summary_->setItem(
            p, 3,
            s.worstLevel >= 0 ? NumberCell(pairs.LevelValue(s.worstLevel)) : Cell(tr("none")));
        summary_->setItem(p, 4, NumberCell(s.pairsAtWorst));
    }
}

void PoolsDialog::ShowAmplicons() {
    // Sorting is off while the rows are filled, so rows do not move between setItem calls; turning
    // it back on sorts by the current indicator.
    amplicons_->setSortingEnabled(false);
    amplicons_->setRowCount(static_cast<int>(set_.amplicons.size()));
    for (int a = 0; a < static_cast<int>(set_.amplicons.size()); ++a) {
        const Amplicon& amp = set_.amplicons[static_cast<std::size_t>(a)];
        QStringList names;
        for (int p : amp.primers)
            names << QString::fromStdString(primers_.names[static_cast<std::size_t>(p)]);
        amplicons_->setItem(a, 0, new NameCell(QString::fromStdString(amp.name)));
        amplicons_->setItem(a, 1, new NameCell(names.join(QStringLiteral(", "))));
        amplicons_->setItem(a, 2,
                            NumberCell(split_->split.poolOf[static_cast<std::size_t>(a)] + 1));
    }
    amplicons_->setSortingEnabled(true);
    amplicons_->resizeColumnToContents(0);
}

void PoolsDialog::SavePools() {
    if (!split_) return;
    // The save dialog suggests the primer file's name, with a filter for its format; the list
    // format is saved as TSV.
    const QString suggestion = QString::fromStdString(primers_.fileName);
    const QString filter =
        format_ == PrimerFileFormat::List
            ? tr("TSV tables (*.tsv)")
            : tr("Primer tables (*.%1)").arg(QString::fromLatin1(FormatName(format_).data()));
    const QString chosen = dialogs_.SaveFileName(this, suggestion, filter);
    if (chosen.isEmpty()) return;
    // The primer file is read again from disk, so the pools are written into its own text; a file
    // that cannot be read, or is larger than the limit, shows the error.
    auto text = ReadPrimerFileText(primers_.fileName, kMaxPrimerFileBytes);
    if (!text) {
        ShowFailure(QString::fromStdString(text.error().Text()));
        return;
    }
    const std::string table = TableWithPools(*text, format_, primers_, set_, split_->split.poolOf);
    // Nothing counts as kept unless the write succeeded.
    if (Status s = WriteFileAtomically(chosen.toStdString(), table); !s) {
        ShowFailure(QString::fromStdString(s.error().Text()));
        return;
    }
    kept_ = true;
}

}  // namespace vantrel
