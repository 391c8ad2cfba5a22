/*
 * Reads a candidates file, screens every pair of its primers, and chooses one candidate per target
 * along with a pool for each target. Start runs all of this on a jthread. The worker touches the
 * dialog only through queued calls, so OnProgress and OnEnded run on the dialog's thread. stop_ is
 * shared with the worker's token and is set by Stop, reject and the destructor. ended_ mutes
 * progress that arrives after the end. A finished outcome is kept in shown_, drawn by ShowChoice
 * and written by Save. kept_ records whether that outcome was saved, and reject asks before a
 * shown choice that was never saved is lost.
 */
#include "ui/choose_dialog.hpp"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "core/common/error_codes.hpp"
#include "report/report_buffer.hpp"
#include "ui/looks.hpp"
#include "ui/user_dialogs.hpp"

namespace vantrel {
namespace {

// Cells are selectable but not editable. Number cells are right-aligned.
QTableWidgetItem* Cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Uses the default locale's digit grouping, so 12345 shows as "12,345" under an English locale.
QTableWidgetItem* NumberCell(qint64 value) {
    return Cell(QLocale().toString(value), true);
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ChooseDialog::ChooseDialog(UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("dlgChoose"));
    setWindowTitle(tr("Choose Primers"));

    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("txtCandidates"));
    file_->setToolTip(
        tr("A primer design tool's Boulder-IO output, or a TSV or CSV table with the columns "
           "target, candidate, name and sequence"));
    browse_ = new QPushButton(tr("&Browse..."), this);
    browse_->setObjectName(QStringLiteral("btnBrowseCandidates"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    poolCount_ = new QSpinBox(this);
    poolCount_->setObjectName(QStringLiteral("spnChoosePools"));
    poolCount_->setRange(1, 1000);
    // The spin boxes start from ChoiceRequest's own defaults.
    poolCount_->setValue(ChoiceRequest{}.pools);
    maxSize_ = new QSpinBox(this);
    maxSize_->setObjectName(QStringLiteral("spnChooseMaxSize"));
    maxSize_->setRange(0, 10'000'000);
    // The value 0, the bottom of the range, is shown as "no limit".
    maxSize_->setSpecialValueText(tr("no limit"));
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setObjectName(QStringLiteral("spnChooseTime"));
    seconds_->setRange(0.1, 86400.0);
    seconds_->setDecimals(1);
    seconds_->setSuffix(tr(" s"));
    seconds_->setValue(ChoiceRequest{}.seconds);
    auto* form = new QFormLayout;
    form->addRow(tr("&Candidates:"), fileRow);
    form->addRow(tr("&Pools:"), poolCount_);
    form->addRow(tr("&Most targets in a pool:"), maxSize_);
    form->addRow(tr("&Time:"), seconds_);

    chooseButton_ = new QPushButton(tr("C&hoose"), this);
    chooseButton_->setObjectName(QStringLiteral("btnChoose"));
    chooseButton_->setDefault(true);
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("btnStopChoose"));
    stopButton_->setEnabled(false);
    saveButton_ = new QPushButton(tr("Sa&ve..."), this);
    saveButton_->setObjectName(QStringLiteral("btnSaveChoice"));
    saveButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {chooseButton_, stopButton_, saveButton_}) buttons->addWidget(b);
    buttons->addStretch(1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgChoose"));
    // The bar counts in thousandths of the time limit.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    best_ = new QLabel(this);
    best_->setObjectName(QStringLiteral("lblChooseBest"));
    best_->setWordWrap(true);
    summary_ = new QTableWidget(0, 5, this);
    summary_->setObjectName(QStringLiteral("tblChooseSummary"));
    summary_->setHorizontalHeaderLabels(
        {tr("Pool"), tr("Targets"), tr("Primers"), tr("Worst score"), tr("Pairs at it")});
    summary_->verticalHeader()->hide();
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    summary_->setMaximumHeight(150);
    chosen_ = new QTableWidget(0, 5, this);
    chosen_->setObjectName(QStringLiteral("tblChosenPrimers"));
    chosen_->setHorizontalHeaderLabels(
        {tr("Target"), tr("Candidate"), tr("Name"), tr("Sequence"), tr("Pool")});
    chosen_->verticalHeader()->hide();
    chosen_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(best_);
    layout->addWidget(summary_);
    layout->addWidget(chosen_, 1);
    const QScreen* on = parent != nullptr ? parent->screen() : QWidget::screen();
    const QSize room =
        on != nullptr ? on->availableGeometry().size() - QSize(24, 72) : QSize(640, 560);
    // The window is 640×560, shrunk to the screen's available size less 24×72 but never below the
    // minimum size hint. On a 1280×600 area, room is 1256×528, so the window becomes 640×528.
    resize(QSize(640, 560).boundedTo(room).expandedTo(minimumSizeHint()));
    // The labels quote target names and paths from the file.
    LabelsAsPlainText(this);

    connect(browse_, &QPushButton::clicked, this, &ChooseDialog::Browse);
    connect(chooseButton_, &QPushButton::clicked, this, &ChooseDialog::Start);
    // Only signals the worker through its token. The end still arrives through OnEnded.
    connect(stopButton_, &QPushButton::clicked, this, [this] { stop_.request_stop(); });
    connect(saveButton_, &QPushButton::clicked, this, &ChooseDialog::Save);
}

// Lets the worker end early, so that destroying the jthread member, which joins, does not wait out
// the full time.
ChooseDialog::~ChooseDialog() {
    stop_.request_stop();
}

// The question is asked only when a shown choice is unsaved and no run is going. Declining keeps
// the dialog open.
void ChooseDialog::reject() {
    if (running()) stop_.request_stop();
    if (shown_ && !kept_ && !running() &&
        !dialogs_.Ask(this, tr("Choose Primers"),
                      tr("This choice has not been saved. Close the dialog and lose it?"),
                      tr("&Close"))) {
        return;
    }
    QDialog::reject();
}

// Browsing starts in the folder of the current text. Cancelling the file dialog keeps the current
// text.
void ChooseDialog::Browse() {
    QString filter = tr("Candidates (*.out *.txt *.boulder *.tsv *.csv);;All files (*)");
    const QString chosen =
        dialogs_.OpenFileName(this, QFileInfo(file_->text()).absolutePath(), filter, filter);
    if (!chosen.isEmpty()) file_->setText(chosen);
}

// Save is enabled only when no run is going and a choice is on show.
void ChooseDialog::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{file_, browse_, poolCount_, maxSize_,
                                                      seconds_, chooseButton_})
        w->setEnabled(!running);
    stopButton_->setEnabled(running);
    saveButton_->setEnabled(!running && shown_.has_value());
}

void ChooseDialog::Start() {
    if (running()) return;
    const std::string path = file_->text().trimmed().toStdString();
    if (path.empty()) {
        dialogs_.Message(this, MessageKind::Note, tr("Choose Primers"),
                         tr("Choose a candidates file first."));
        file_->setFocus();
        return;
    }
    // The earlier worker is joined before its thread and stop source are replaced.
    if (thread_.joinable()) thread_.join();
    // A fresh source is needed, because a source that has been told to stop stays stopped.
    stop_ = std::stop_source();
    ended_ = false;
    ChoiceRequest request;
    request.pools = poolCount_->value();
    request.maxSize = maxSize_->value();
    request.seconds = seconds_->value();
    request.iterations = iterations_;
    SetRunning(true);
    progress_->setValue(0);
    best_->setText(tr("Reading the candidates and screening every pair of their primers..."));

    // The worker owns copies of the path, the request and a stop token. It reaches the dialog only
    // through queued calls.
    thread_ = std::jthread([this, path, request, stop = stop_.get_token()]() mutable {
        const auto started = std::chrono::steady_clock::now();
        // Posts the result, whether success or error, to the dialog's thread so that OnEnded runs
        // there.
        auto hand = [this](Result<Outcome> outcome) {
            QMetaObject::invokeMethod(
                this,
                [this, outcome = std::move(outcome)]() mutable { OnEnded(std::move(outcome)); },
                Qt::QueuedConnection);
        };
        ReadOptions read;
        read.capacity = kDefaultCandidatePrimerCapacity;
        auto set = ReadCandidates(path, std::nullopt, read);
        if (!set) return hand(set.error());
        Outcome out;
        out.set = std::make_shared<const CandidateSet>(std::move(*set));
        auto pairs = ScreenCandidatePairs(*out.set, PairScreenOptions{}, stop);
        if (!pairs) return hand(pairs.error());
        out.pairs = std::make_shared<const CandidatePairs>(std::move(*pairs));
        // The time holds the screen too, as the command line's --time does.
        request.seconds = std::max(
            0.0,
            request.seconds -
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        auto progress = [this](const ChoiceProgress& p) {
            QMetaObject::invokeMethod(
                this, [this, p] { OnProgress(p); }, Qt::QueuedConnection);
        };
        // The choice gets only the time left after reading and screening. If 10 s was set and
        // screening took 3.5 s, 6.5 s remains; if screening overran, 0 remains.
        auto choice = ChooseCandidates(*out.set, *out.pairs, request, progress, stop);
        if (!choice) return hand(choice.error());
        out.choice = std::move(*choice);
        hand(std::move(out));
    });
    // Recorded on the dialog's thread for the pool summary in ShowChoice.
    pools_ = request.pools;
}

// Progress is the elapsed share of the set time, capped at 1, so 3 s of 12 s gives 250. After
// OnEnded, queued progress is ignored.
void ChooseDialog::OnProgress(const ChoiceProgress& p) {
    if (ended_) return;
    progress_->setValue(static_cast<int>(std::min(1.0, p.seconds / seconds_->value()) * 1000));
    // A negative worst level means no two targets in one pool interact. Otherwise, the count at
    // that level is shown.
    const int worst = p.best.pools.worstLevel();
    best_->setText(worst < 0
                       ? tr("%1 s, best so far: no pair of targets in one pool interacts")
                             .arg(QLocale().toString(p.seconds, 'f', 1))
                       : tr("%1 s, best so far: %2 pairs at the worst level")
                             .arg(QLocale().toString(p.seconds, 'f', 1),
                                  QLocale().toString(static_cast<qlonglong>(
                                      p.best.pools.counts[static_cast<std::size_t>(worst)]))));
}

// Fills the bar in every case. A stop during screening gives a note with no dialog; other errors
// get an error message.
void ChooseDialog::OnEnded(Result<Outcome> outcome) {
    ended_ = true;
    progress_->setValue(1000);
    if (!outcome) {
        SetRunning(false);
        if (outcome.error().code == kPairScreenStopped) {
            best_->setText(tr("Stopped before the choice began."));
        } else {
            ShowFailure(Text(outcome.error().Text()));
        }
        emit choiceEnded();
        return;
    }
    // Replaces any earlier choice, which is now marked as unsaved.
    shown_ = std::move(*outcome);
    kept_ = false;
    SetRunning(false);
    ShowChoice();
    emit choiceEnded();
}

void ChooseDialog::ShowFailure(const QString& text) {
    best_->setText(text);
    dialogs_.Message(this, MessageKind::Error, tr("Error"), text);
}

// Writes a headline, then one summary row per pool, then one row per primer of each target's
// chosen candidate.
void ChooseDialog::ShowChoice() {
    const CandidateSet& set = *shown_->set;
    const CandidatePairs& pairs = *shown_->pairs;
    const ChoiceResult& choice = shown_->choice;
    const QLocale locale;
    best_->setText(tr("%1. %2 of %3 targets kept their first candidate (%4 s, %5 moves%6).")
                       .arg(Text(ChoiceObjectiveText(choice.objective, pairs, 4)),
                            locale.toString(choice.keptFirst),
                            locale.toString(static_cast<qulonglong>(set.targets.size())),
                            locale.toString(choice.seconds, 'f', 1),
                            locale.toString(static_cast<qlonglong>(choice.iterations)),
                            choice.stopped ? tr(", stopped") : QString()));
    const auto summaries = SummarizeChoice(set, pairs, choice, pools_);
    summary_->setRowCount(static_cast<int>(summaries.size()));
    for (int p = 0; p < static_cast<int>(summaries.size()); ++p) {
        const PoolSummary& s = summaries[static_cast<std::size_t>(p)];
        // Pools are numbered from 1 in both tables.
        summary_->setItem(p, 0, NumberCell(p + 1));
        summary_->setItem(p, 1, NumberCell(s.amplicons));
        summary_->setItem(p, 2, NumberCell(s.primers));
        summary_->setItem(p, 3,
                          s.worstLevel >= 0 ? NumberCell(pairs.links.LevelValue(s.worstLevel))
                                            : Cell(tr("none")));
        summary_->setItem(p, 4, NumberCell(s.pairsAtWorst));
    }
    // Counts the rows first so that the table is sized once. Three targets whose chosen candidates
    // have 2 primers each give 6 rows.
    int rows = 0;
    for (std::size_t t = 0; t < set.targets.size(); ++t)
        rows += static_cast<int>(
            set.candidates[static_cast<std::size_t>(choice.candidateOf[t])].primers.size());
    chosen_->setRowCount(rows);
    int row = 0;
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        const Candidate& c = set.candidates[static_cast<std::size_t>(choice.candidateOf[t])];
        for (int p : c.primers) {
            const auto u = static_cast<std::size_t>(p);
            chosen_->setItem(row, 0, Cell(Text(set.targets[t].name)));
            chosen_->setItem(row, 1, Cell(Text(c.label)));
            chosen_->setItem(row, 2, Cell(Text(set.primers.names[u])));
            chosen_->setItem(row, 3, Cell(Text(set.primers.sequences[u])));
            chosen_->setItem(row, 4, NumberCell(choice.poolOf[t] + 1));
            ++row;
        }
    }
    chosen_->resizeColumnToContents(0);
}

// Suggests chosen.tsv as the file name. The file is written atomically.
void ChooseDialog::Save() {
    if (!shown_) return;
    const QString chosen =
        dialogs_.SaveFileName(this, QStringLiteral("chosen.tsv"), tr("TSV tables (*.tsv)"));
    if (chosen.isEmpty()) return;
    const std::string table = ChoiceTable(*shown_->set, shown_->choice);
    if (Status s = WriteFileAtomically(chosen.toStdString(), table); !s) {
        ShowFailure(Text(s.error().Text()));
        return;
    }
    // Set only after a successful write, so a failed save still brings the question up on close.
    kept_ = true;
}

}  // namespace vantrel
