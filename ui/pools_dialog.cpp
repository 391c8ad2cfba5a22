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
#include "report/report_buffer.hpp"
#include "ui/hits_model.hpp"
#include "ui/looks.hpp"
#include "ui/user_dialogs.hpp"

namespace vantrel {
namespace {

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
    bool operator<(const QTableWidgetItem& other) const override {
        return NaturalCompare(text(), other.text()) < 0;
    }
};

// A count shown in the locale's grouping, as the window's tabs show counts,
// that sorts as a number.
class CountCell final : public QTableWidgetItem {
  public:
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

bool SameScreen(const PairScreenOptions& a, const PairScreenOptions& b) {
    return a.threshold == b.threshold && a.measure == b.measure &&
           (a.measure == PairMeasure::Score || (a.naMolar == b.naMolar && a.celsius == b.celsius));
}

}  // namespace

PoolsDialog::PoolsDialog(PrimerList primers, std::optional<PrimerFileFormat> format,
                         UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      primers_(std::move(primers)),
      format_(format.value_or(FormatForPath(primers_.fileName))),
      dialogs_(dialogs),
      set_(GroupAmplicons(primers_)),
      overlaps_(FindAmpliconOverlaps(primers_, set_, false)) {
    setObjectName(QStringLiteral("dlgPools"));
    setWindowTitle(tr("Split into Pools"));
    const int amplicons = static_cast<int>(set_.amplicons.size());
    const auto inputPools = static_cast<int>(PoolLabels(primers_).size());

    poolCount_ = new QSpinBox(this);
    poolCount_->setObjectName(QStringLiteral("spnPools"));
    poolCount_->setRange(1, std::max(1, std::min(amplicons, 1000)));
    poolCount_->setValue(std::clamp(inputPools, 2, std::max(2, amplicons)));
    maxSize_ = new QSpinBox(this);
    maxSize_->setObjectName(QStringLiteral("spnMaxSize"));
    maxSize_->setRange(0, std::max(1, amplicons));
    maxSize_->setSpecialValueText(tr("no limit"));
    maxSize_->setValue(0);
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setObjectName(QStringLiteral("spnTime"));
    seconds_->setRange(0.1, 86400.0);
    seconds_->setDecimals(1);
    seconds_->setSuffix(tr(" s"));
    seconds_->setValue(60.0);
    keepPools_ = new QCheckBox(tr("&Keep the file's pools"), this);
    keepPools_->setObjectName(QStringLiteral("chkKeepPools"));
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

    // The pair screen's and the search's own settings start from the core's
    // defaults, as vantrel-cli pools does without its options.
    const PairScreenOptions screen;
    threshold_ = new QDoubleSpinBox(this);
    threshold_->setObjectName(QStringLiteral("spnPoolsThreshold"));
    threshold_->setRange(-1000.0, 1000.0);
    threshold_->setDecimals(1);
    threshold_->setValue(screen.threshold);
    threshold_->setToolTip(tr("Pairs of primers without a hit at this score do not count"));
    by_ = new QComboBox(this);
    by_->setObjectName(QStringLiteral("cboPoolsBy"));
    by_->addItem(tr("Highest score"), static_cast<int>(PairMeasure::Score));
    by_->addItem(tr("Lowest ΔG, in bins of 1 kcal/mol"), static_cast<int>(PairMeasure::DeltaG));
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
    seed_ = new QLineEdit(QString::number(SplitRequest{}.seed), this);
    seed_->setObjectName(QStringLiteral("txtPoolsSeed"));
    seed_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,20}")), seed_));
    seed_->setToolTip(tr("The same seed and moves give the same split"));
    const auto showConditions = [this] {
        const bool deltaG = by_->currentData().toInt() == static_cast<int>(PairMeasure::DeltaG);
        salt_->setEnabled(deltaG && !running());
        celsius_->setEnabled(deltaG && !running());
    };
    connect(by_, &QComboBox::currentIndexChanged, this, showConditions);
    showConditions();

    // Two columns of settings, the split's and the search's, so that the
    // dialog fits a small screen with room left for the pools.
    auto* split = new QFormLayout;
    split->addRow(tr("&Pools:"), poolCount_);
    split->addRow(tr("&Most amplicons in a pool:"), maxSize_);
    split->addRow(tr("&Time:"), seconds_);
    split->addRow(QString(), keepPools_);
    split->addRow(QString(), tiling_);
    auto* pairs = new QFormLayout;
    pairs->addRow(tr("Minimum s&core:"), threshold_);
    pairs->addRow(tr("&Rank pairs by:"), by_);
    pairs->addRow(tr("&Na+ (mol/L):"), salt_);
    pairs->addRow(tr("ΔG t&emperature (°C):"), celsius_);
    pairs->addRow(tr("See&d:"), seed_);
    auto* form = new QHBoxLayout;
    form->addLayout(split);
    form->addSpacing(12);
    form->addLayout(pairs);

    splitButton_ = new QPushButton(tr("&Split"), this);
    splitButton_->setObjectName(QStringLiteral("btnSplit"));
    splitButton_->setDefault(true);
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("btnStopSplit"));
    stopButton_->setEnabled(false);
    saveButton_ = new QPushButton(tr("Sa&ve Pools..."), this);
    saveButton_->setObjectName(QStringLiteral("btnSavePools"));
    saveButton_->setEnabled(false);
    useButton_ = new QPushButton(tr("&Use These Pools"), this);
    useButton_->setObjectName(QStringLiteral("btnUsePools"));
    useButton_->setToolTip(tr("The window's \"Same pool only\" screens then use this split"));
    useButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {splitButton_, stopButton_, saveButton_, useButton_})
        buttons->addWidget(b);
    buttons->addStretch(1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgPools"));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    const QLocale locale;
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
    const QSize room =
        on != nullptr ? on->availableGeometry().size() - QSize(24, 72) : QSize(640, 560);
    resize(QSize(640, 560).boundedTo(room).expandedTo(minimumSizeHint()));
    // The result line quotes amplicon and pool names from the file.
    LabelsAsPlainText(this);

    ShowOverlapNote();
    connect(tiling_, &QCheckBox::toggled, this, [this](bool tiling) {
        if (running()) return;
        overlaps_ = FindAmpliconOverlaps(primers_, set_, tiling);
        ShowOverlapNote();
    });
    connect(splitButton_, &QPushButton::clicked, this, &PoolsDialog::Start);
    connect(stopButton_, &QPushButton::clicked, this, &PoolsDialog::Stop);
    connect(saveButton_, &QPushButton::clicked, this, &PoolsDialog::SavePools);
    connect(useButton_, &QPushButton::clicked, this, [this] {
        if (!split_) return;
        std::vector<std::string> pools(static_cast<std::size_t>(primers_.count()));
        for (std::size_t i = 0; i < pools.size(); ++i)
            pools[i] =
                std::to_string(split_->poolOf[static_cast<std::size_t>(set_.ampliconOf[i])] + 1);
        kept_ = true;
        emit poolsChosen(pools);
    });
}

PoolsDialog::~PoolsDialog() {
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

std::optional<PairScreenOptions> PoolsDialog::ScreenOptions() {
    PairScreenOptions options;
    options.threshold = threshold_->value();
    options.measure = static_cast<PairMeasure>(by_->currentData().toInt());
    options.naMolar = salt_->value();
    options.celsius = celsius_->value();
    return options;
}

std::optional<std::uint64_t> PoolsDialog::Seed() {
    bool ok = false;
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
    out += pairs_->measure() == PairMeasure::Score ? tr("worst score ")
                                                   : tr("lowest ΔG bin (kcal/mol) ");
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
    const auto screen = ScreenOptions();
    const auto seed = Seed();
    if (!screen || !seed) return;
    if (thread_.joinable()) thread_.join();
    // Other screen settings ask for another pair screen.
    if (pairs_ && !SameScreen(*screen, pairsScreened_)) pairs_.reset();
    pairsScreened_ = *screen;
    stop_ = std::stop_source();
    ended_ = false;
    SplitRequest request;
    request.pools = poolCount_->value();
    request.maxSize = maxSize_->value();
    request.keepPools = keepPools_->isChecked();
    request.seconds = seconds_->value();
    request.iterations = iterations_;
    request.seed = *seed;
    pools_ = request.pools;
    for (QWidget* w : std::initializer_list<QWidget*>{
             splitButton_, saveButton_, useButton_, poolCount_, maxSize_, seconds_, keepPools_,
             tiling_, threshold_, by_, salt_, celsius_, seed_})
        w->setEnabled(false);
    stopButton_->setEnabled(true);
    progress_->setValue(0);
    best_->setText(pairs_ ? tr("Splitting...") : tr("Screening every pair of primers..."));

    thread_ = std::jthread(
        [this, request, screen = *screen, pairs = pairs_, stop = stop_.get_token()]() mutable {
            if (!pairs) {
                auto screened = ScreenAmpliconPairs(primers_, set_, screen, stop);
                if (!screened) {
                    QMetaObject::invokeMethod(
                        this, [this, error = screened.error()] { OnEnded(error); },
                        Qt::QueuedConnection);
                    return;
                }
                pairs = std::make_shared<const AmpliconPairs>(std::move(*screened));
                QMetaObject::invokeMethod(
                    this, [this, pairs] { pairs_ = pairs; }, Qt::QueuedConnection);
            }
            auto progress = [this](const SplitProgress& p) {
                QMetaObject::invokeMethod(
                    this, [this, p] { OnProgress(p); }, Qt::QueuedConnection);
            };
            auto result = SplitIntoPools(set_, *pairs, overlaps_.pairs, request, progress, stop);
            QMetaObject::invokeMethod(
                this, [this, result = std::move(result)]() mutable { OnEnded(std::move(result)); },
                Qt::QueuedConnection);
        });
}

void PoolsDialog::Stop() {
    stop_.request_stop();
}

void PoolsDialog::OnProgress(const SplitProgress& p) {
    if (ended_ || !pairs_) return;
    const double total = seconds_->value();
    progress_->setValue(static_cast<int>(std::min(1.0, p.seconds / total) * 1000));
    best_->setText(tr("%1 s, best so far: %2")
                       .arg(QLocale().toString(p.seconds, 'f', 1), ObjectiveLabel(p.best, 3)));
}

void PoolsDialog::OnEnded(Result<SplitResult> result) {
    ended_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{splitButton_, poolCount_, maxSize_, seconds_,
                                                      tiling_, threshold_, by_, seed_})
        w->setEnabled(true);
    const bool deltaG = by_->currentData().toInt() == static_cast<int>(PairMeasure::DeltaG);
    salt_->setEnabled(deltaG);
    celsius_->setEnabled(deltaG);
    keepPools_->setEnabled(!PoolLabels(primers_).empty());
    stopButton_->setEnabled(false);
    progress_->setValue(1000);
    if (!result) {
        if (result.error().code == kPairScreenStopped) {
            best_->setText(tr("Stopped before the split began."));
        } else {
            ShowFailure(QString::fromStdString(result.error().Text()));
        }
        emit splitEnded();
        return;
    }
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
    note_->setVisible(!text.isEmpty());
}

void PoolsDialog::ShowFailure(const QString& text) {
    best_->setText(text);
    dialogs_.Message(this, MessageKind::Error, tr("Error"), text);
}

void PoolsDialog::ShowSplit() {
    const auto& pairs = *pairs_;
    const QLocale locale;
    best_->setText(tr("%1%2 (%3 s, %4 moves)")
                       .arg(ObjectiveLabel(split_->objective, 6),
                            split_->optimal ? tr("; no better split exists") : QString(),
                            locale.toString(split_->seconds, 'f', 1),
                            locale.toString(static_cast<qlonglong>(split_->iterations))));
    const auto summaries = SummarizePools(set_, pairs, split_->poolOf, pools_);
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
    amplicons_->setSortingEnabled(false);
    amplicons_->setRowCount(static_cast<int>(set_.amplicons.size()));
    for (int a = 0; a < static_cast<int>(set_.amplicons.size()); ++a) {
        const Amplicon& amp = set_.amplicons[static_cast<std::size_t>(a)];
        QStringList names;
        for (int p : amp.primers)
            names << QString::fromStdString(primers_.names[static_cast<std::size_t>(p)]);
        amplicons_->setItem(a, 0, new NameCell(QString::fromStdString(amp.name)));
        amplicons_->setItem(a, 1, new NameCell(names.join(QStringLiteral(", "))));
        amplicons_->setItem(a, 2, NumberCell(split_->poolOf[static_cast<std::size_t>(a)] + 1));
    }
    amplicons_->setSortingEnabled(true);
    amplicons_->resizeColumnToContents(0);
}

void PoolsDialog::SavePools() {
    if (!split_) return;
    const QString suggestion = QString::fromStdString(primers_.fileName);
    const QString filter =
        format_ == PrimerFileFormat::List
            ? tr("TSV tables (*.tsv)")
            : tr("Primer tables (*.%1)").arg(QString::fromLatin1(FormatName(format_).data()));
    const QString chosen = dialogs_.SaveFileName(this, suggestion, filter);
    if (chosen.isEmpty()) return;
    auto text = ReadPrimerFileText(primers_.fileName, kMaxPrimerFileBytes);
    if (!text) {
        ShowFailure(QString::fromStdString(text.error().Text()));
        return;
    }
    const std::string table = TableWithPools(*text, format_, primers_, set_, split_->poolOf);
    if (Status s = WriteFileAtomically(chosen.toStdString(), table); !s) {
        ShowFailure(QString::fromStdString(s.error().Text()));
        return;
    }
    kept_ = true;
}

}  // namespace vantrel
