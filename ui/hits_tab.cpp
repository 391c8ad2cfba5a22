#include "ui/hits_tab.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>

#include "core/common/utf8_text.hpp"
#include "ui/looks.hpp"
#include "ui/report_pane.hpp"

namespace vantrel {
namespace {

constexpr int kMeasuredRows = 100;

QTableView* MakeTable(QWidget* parent, const char* name, QAbstractItemModel* model,
                      const QString& accessible) {
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setModel(model);
    table->setAccessibleName(accessible);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);  // the hits: see below
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setTabKeyNavigation(false);  // Tab leaves the table, arrows move in it
    table->verticalHeader()->setVisible(false);
    // Rows of one height: a view of many thousand rows never measures them.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Column widths come from the rows in view and this many more: measuring
    // every row of a large screen would hold the window up at its end.
    table->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    return table;
}

// The width the longest name of the list needs in `table`, with the item's
// margins as the view's own measure adds them. Only the names of about the
// most characters are measured: a list can hold tens of thousands.
int NameWidth(const QTableView& table, const PrimerList& primers) {
    std::size_t most = 0;
    for (const std::string& name : primers.names) most = std::max(most, name.size());
    const QFontMetrics metrics(table.font());
    int widest = 0;
    int measured = 0;
    for (int i = 0; i < primers.count() && measured < 64; ++i) {
        if (primers.names[static_cast<std::size_t>(i)].size() + 3 < most) continue;
        widest = std::max(widest, metrics.horizontalAdvance(PrimerName(primers, i)));
        ++measured;
    }
    const int margin =
        table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    return widest + 2 * margin;
}

// The columns to their contents, the name columns at least `names` wide.
// The column `byTitle` is as wide as its title and a free energy: its values
// are worked out only for the rows looked at, and measuring is looking.
void FitColumns(QTableView& table, std::initializer_list<int> nameColumns, int names,
                int byTitle = -1) {
    const QHeaderView* header = table.horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (c != byTitle) {
            table.resizeColumnToContents(c);
            continue;
        }
        const int value =
            table.fontMetrics().horizontalAdvance(QStringLiteral("-00.00")) +
            2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
        table.setColumnWidth(c, std::max(header->sectionSizeHint(c), value));
    }
    for (const int column : nameColumns)
        table.setColumnWidth(column, std::max(table.columnWidth(column), names));
}

// The width the longest drawing of paired bases needs, in the report's
// fixed-pitch font.
int PairedWidth(const QTableView& table, const ScreenResults& results) {
    std::size_t longest = 0;
    for (const Hit& hit : results.hits) longest = std::max(longest, hit.paired.size());
    const int margin =
        table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    return QFontMetrics(ReportFont())
               .horizontalAdvance(QString(static_cast<qsizetype>(longest), QLatin1Char('N'))) +
           2 * margin;
}

// A pane with its title above it.
QWidget* TitledBox(QWidget* parent, QLabel* title, QWidget* pane) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    layout->addWidget(pane, 1);
    return box;
}

// Enter or Return on a table: what a double click does.
class EnterKey final : public QObject {
  public:
    EnterKey(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                action_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> action_;
};

// The copy key on a view: an action of the caller's instead of the view's own.
class CopyKey final : public QObject {
  public:
    CopyKey(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> action_;
};

}  // namespace

HitsTab::HitsTab(QWidget* parent)
    : QWidget(parent),
      model_(new HitsModel(this)),
      summaryModel_(new PrimerSummaryModel(this)),
      filter_(new QLineEdit(this)),
      threePrimeOnly_(new QCheckBox(tr("3' &ends only"), this)),
      hideTailOnly_(new QCheckBox(tr("Hide tai&l-only hits"), this)),
      poolLabel_(new QLabel(tr("P&ool:"), this)),
      pool_(new QComboBox(this)),
      copy_(new QAction(tr("&Copy Rows"), this)),
      count_(new QLabel(this)),
      table_(MakeTable(this, "tblHits", model_, tr("Hits"))),
      summary_(MakeTable(this, "tblPrimerSummary", summaryModel_, tr("Primers, worst first"))),
      blockTitle_(new QLabel(this)),
      block_(new QPlainTextEdit(this)),
      structureTitle_(new QLabel(this)),
      structure_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("HitsTab"));
    auto* filterLabel = SetUpFilters();
    SetUpTables();
    SetUpPanes();
    LayOut(filterLabel);
    ConnectFilters();
    ConnectTables();
    SetResults(nullptr, tr("The hits of a screen appear here when it ends."));
    LabelsAsPlainText(this);
}

QLabel* HitsTab::SetUpFilters() {
    auto* filterLabel = new QLabel(tr("Pr&imer name:"), this);
    filterLabel->setBuddy(filter_);
    filter_->setObjectName(QStringLiteral("txtHitFilter"));
    filter_->setAccessibleName(tr("Filter hits by primer name"));
    filter_->setPlaceholderText(tr("a whole name, or part of names"));
    filter_->setToolTip(
        tr("A primer's whole name shows that primer's hits; part of a name shows the hits of "
           "every primer whose name holds it. Letter case aside."));
    filter_->setClearButtonEnabled(true);
    // Room for a primer's name in a narrow window.
    filter_->setMinimumWidth(filter_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    threePrimeOnly_->setObjectName(QStringLiteral("chkThreePrimeOnly"));
    threePrimeOnly_->setAccessibleName(tr("Show only hits at a 3' end"));
    threePrimeOnly_->setToolTip(
        tr("Only the hits that pair a primer's 3'-terminal base: the ones a polymerase can "
           "extend, which ruin a multiplex reaction."));
    hideTailOnly_->setObjectName(QStringLiteral("chkHideTailOnly"));
    hideTailOnly_->setAccessibleName(tr("Hide the hits that pair tail bases only"));
    hideTailOnly_->setToolTip(
        tr("Leaves out the hits whose paired bases all lie in the added tails: adapter "
           "dimers, which form whatever the primers are."));
    hideTailOnly_->setVisible(false);
    poolLabel_->setBuddy(pool_);
    poolLabel_->setVisible(false);
    pool_->setObjectName(QStringLiteral("cboHitPool"));
    pool_->setAccessibleName(tr("Show the hits of one pool"));
    pool_->setToolTip(tr("A pool shows the hits of pairs that share it: the dimers of one tube"));
    pool_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pool_->setVisible(false);
    count_->setObjectName(QStringLiteral("lblHitCount"));
    // A long count wraps rather than squeezing the name box.
    count_->setWordWrap(true);
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return filterLabel;
}

void HitsTab::SetUpTables() {
    table_->setSortingEnabled(false);
    table_->horizontalHeader()->setSortIndicator(HitsModel::Number, Qt::AscendingOrder);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->setSortingEnabled(true);
    // Rows to copy: several at once, Ctrl+C or the context menu.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    copy_->setObjectName(QStringLiteral("actCopyHits"));
    // Both tables copy their chosen rows: the keys and a context menu each.
    for (QTableView* view : {table_, summary_}) {
        QAction* copy = view == table_ ? copy_ : new QAction(tr("&Copy Rows"), view);
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        copy->setToolTip(tr("The chosen rows as tab-separated text, the titles first"));
        view->addAction(copy);
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(copy, &QAction::triggered, this, [this, view] { CopyRows(view); });
        // The view copies its current cell on Ctrl+C by itself: the chosen rows instead.
        view->installEventFilter(new CopyKey(view, [this, view] { CopyRows(view); }));
    }
    summary_->setToolTip(tr("Click a primer to see only its hits"));
    summary_->horizontalHeader()->setStretchLastSection(false);
    summary_->setTextElideMode(Qt::ElideLeft);
}

void HitsTab::SetUpPanes() {
    summaryTitle_ = new QLabel(tr("Primers, worst first"), this);
    summaryTitle_->setObjectName(QStringLiteral("lblPrimerSummary"));
    summaryTitle_->setWordWrap(true);
    summaryTitle_->setBuddy(summary_);
    blockTitle_->setObjectName(QStringLiteral("lblHitBlock"));
    blockTitle_->setBuddy(block_);
    MakeBlockPane(block_, "txtHitBlock", tr("Block of the selected hit"));
    block_->setMinimumHeight(block_->fontMetrics().lineSpacing() * 4);
    block_->setPlaceholderText(
        tr("Choose a hit in the table to see its block here; the Report tab shows it too. "
           "Enter or a double click opens it there."));
    structureTitle_->setObjectName(QStringLiteral("lblHitStructure"));
    structureTitle_->setWordWrap(true);
    structureTitle_->setBuddy(structure_);
    MakeBlockPane(structure_, "txtHitStructure", tr("Most stable structure of the hit's primers"));
    structure_->setMinimumHeight(block_->minimumHeight());
    structure_->setPlaceholderText(
        tr("The most stable structure of the chosen hit's primers, loops and bulges included."));
}

void HitsTab::LayOut(QLabel* filterLabel) {
    auto* controls = new QHBoxLayout;
    controls->addWidget(filterLabel);
    controls->addWidget(filter_, 1);
    controls->addSpacing(12);
    controls->addWidget(threePrimeOnly_);
    controls->addWidget(hideTailOnly_);
    controls->addSpacing(12);
    controls->addWidget(poolLabel_);
    controls->addWidget(pool_);
    controls->addSpacing(12);
    controls->addWidget(count_, 1);

    // The table across the whole width; below it the primers, worst first,
    // beside the block of the chosen hit and its primers' structure.
    auto* across = new QSplitter(Qt::Horizontal, this);
    across->setChildrenCollapsible(false);
    across->addWidget(TitledBox(this, summaryTitle_, summary_));
    across->addWidget(TitledBox(this, blockTitle_, block_));
    across->addWidget(TitledBox(this, structureTitle_, structure_));
    across->setStretchFactor(0, 0);
    across->setStretchFactor(1, 1);
    across->setStretchFactor(2, 1);
    across_ = across;
    auto* down = new QSplitter(Qt::Vertical, this);
    down->setChildrenCollapsible(false);
    down->addWidget(table_);
    down->addWidget(across);
    down->setStretchFactor(0, 1);
    down->setStretchFactor(1, 0);
    // The block's eleven lines and its title, when the window has the room.
    down->setSizes({400, block_->fontMetrics().lineSpacing() * 12 + 30});
    down_ = down;
    down->installEventFilter(this);
    connect(down, &QSplitter::splitterMoved, this, [this] { downMoved_ = true; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(controls);
    layout->addWidget(down, 1);

    setTabOrder(filter_, threePrimeOnly_);
    setTabOrder(threePrimeOnly_, hideTailOnly_);
    setTabOrder(hideTailOnly_, pool_);
    setTabOrder(pool_, table_);
    setTabOrder(table_, summary_);
    setTabOrder(summary_, block_);
    setTabOrder(block_, structure_);
}

void HitsTab::ConnectFilters() {
    connect(filter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { Refiltered([&] { model_->SetNameFilter(text); }); });
    connect(threePrimeOnly_, &QCheckBox::toggled, this,
            [this](bool only) { Refiltered([&] { model_->SetThreePrimeOnly(only); }); });
    connect(hideTailOnly_, &QCheckBox::toggled, this, [this](bool hide) {
        Refiltered([&] { model_->SetHideTailOnly(hide); });
        summaryModel_->SetHideTailOnly(hide);
    });
    connect(pool_, &QComboBox::activated, this, [this](int index) {
        // The user's choice, kept for the next screens that have its pool.
        poolChoice_ = {};
        if (index > 0) {
            const QVariant label = pool_->itemData(index);
            poolChoice_.kind =
                label.isValid() ? HitsModel::PoolChoice::One : HitsModel::PoolChoice::Across;
            poolChoice_.label = label.toString();
        }
        Refiltered([&] { model_->SetPoolFilter(poolChoice_); });
    });
}

void HitsTab::ConnectTables() {
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const std::int64_t hit = model_->HitAt(current.row());
                ShowBlock(hit);
                if (hit >= 0) emit hitSelected(hit);
            });
    const auto activate = [this] {
        const std::int64_t hit = model_->HitAt(table_->currentIndex().row());
        if (hit >= 0) emit hitActivated(hit);
    };
    connect(table_, &QTableView::doubleClicked, this, activate);
    table_->installEventFilter(new EnterKey(table_, activate));
    // The complete estimate is worked out for the rows in view only: a click
    // on its title leaves the order as it was.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) {
                if (column != HitsModel::CompleteDeltaG) {
                    sortColumn_ = column;
                    sortOrder_ = table_->horizontalHeader()->sortIndicatorOrder();
                    return;
                }
                const QSignalBlocker quiet(table_->horizontalHeader());
                table_->horizontalHeader()->setSortIndicator(sortColumn_, sortOrder_);
            });
    connect(summary_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { FilterToPrimer(index.row()); });
    summary_->installEventFilter(
        new EnterKey(summary_, [this] { FilterToPrimer(summary_->currentIndex().row()); }));
}

QWidget* HitsTab::firstControl() const {
    return filter_;
}

QWidget* HitsTab::mainControl() const {
    return table_;
}

QWidget* HitsTab::lastControl() const {
    return structure_;
}

void HitsTab::SetResults(std::shared_ptr<const ScreenResults> results, const QString& note) {
    results_ = std::move(results);
    note_ = note;
    model_->SetResults(results_);
    summaryModel_->SetResults(results_);
    ShowPoolChoices();
    // Hidden, the box keeps the user's choice for the next tailed screen; without
    // tails no hit lies in the tails only, so it hides nothing meanwhile.
    hideTailOnly_->setVisible(model_->hasTails());
    table_->setColumnHidden(HitsModel::Pool, model_->pools().isEmpty());
    // Ranked from the kept hits: past the limit the ranking leaves hits out, and says so.
    if (results_ != nullptr && !results_->complete()) {
        summaryTitle_->setText(
            tr("Primers, worst first, by the first %1 of %2 hits only")
                .arg(QLocale().toString(static_cast<qulonglong>(results_->hits.size())),
                     QLocale().toString(static_cast<qlonglong>(results_->written))));
        summaryTitle_->setToolTip(
            tr("The window keeps only the first hits of a large screen. "
               "A higher minimum score keeps them all."));
    } else {
        summaryTitle_->setText(tr("Primers, worst first"));
        summaryTitle_->setToolTip(QString());
    }
    // The columns in a turn of their own: the table is filled, and the window
    // answers, before they are measured.
    if (results_ != nullptr) {
        QTimer::singleShot(0, this, [this, shown = std::weak_ptr(results_)] {
            if (!shown.expired() && shown.lock() == results_) FitToResults();
        });
    }
    ShowBlock(-1);
    ShowCount();
}

void HitsTab::FitToResults() {
    const int names = NameWidth(*table_, *results_->primers);
    FitColumns(*table_, {HitsModel::FirstPrimer, HitsModel::SecondPrimer}, names,
               HitsModel::CompleteDeltaG);
    table_->setColumnWidth(HitsModel::Paired, std::max(table_->columnWidth(HitsModel::Paired),
                                                       PairedWidth(*table_, *results_)));
    // Room for the sort arrow beside each title.
    for (int c = 0; c < model_->columnCount(); ++c)
        table_->setColumnWidth(c, table_->columnWidth(c) + 12);
    FitColumns(*summary_, {PrimerSummaryModel::Primer}, names);
    primerWidth_ = summary_->columnWidth(PrimerSummaryModel::Primer);
    summaryWidth_ = summary_->frameWidth() * 2 + 20;
    for (int c = 0; c < summaryModel_->columnCount(); ++c)
        summaryWidth_ += summary_->columnWidth(c);
    splitPending_ = true;
    if (isVisible()) FitSplit();
}

bool HitsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == down_ && event->type() == QEvent::Resize && !downMoved_) {
        // The block's lines where there is room; in a small window the table
        // keeps at least half the height.
        const int height = down_->height() - down_->handleWidth();
        const int below = std::min(block_->fontMetrics().lineSpacing() * 12 + 30, height / 2);
        down_->setSizes({height - below, below});
    }
    return QWidget::eventFilter(watched, event);
}

void HitsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (splitPending_) FitSplit();
}

void HitsTab::FitSplit() {
    // The summary as wide as its columns, the table the rest.
    const int total = across_->width();
    if (total <= 0) return;
    // Up to three fifths of the width: the block keeps the room for its drawing.
    const int side = std::min(summaryWidth_, total * 3 / 5);
    // The block and the structure share the rest: their drawings are of a size.
    const int rest = total - side;
    across_->setSizes({side, rest - rest / 2, rest / 2});
    // Where the names are too long for that, they give up the room
    // (shortened at their start, which schemes share): the counts stay in sight.
    summary_->setColumnWidth(
        PrimerSummaryModel::Primer,
        std::max(std::min(primerWidth_, 80), primerWidth_ - std::max(0, summaryWidth_ - side)));
    splitPending_ = false;
}

void HitsTab::ShowCount() {
    const QLocale locale;
    if (results_ == nullptr) {
        count_->setText(note_);
        return;
    }
    const int total = model_->totalHits();
    const int shown = model_->rowCount();
    QString text =
        shown != total
            ? tr("%1 of %2 hits shown").arg(locale.toString(shown), locale.toString(total))
        : total == 1 ? tr("1 hit")
                     : tr("%1 hits").arg(locale.toString(total));
    if (!results_->complete()) {
        text += tr(" (the first %1 of the report's %2)")
                    .arg(locale.toString(total), locale.toString(results_->written));
    }
    count_->setText(text);
}

void HitsTab::ShowBlock(std::int64_t hit) {
    ShowStructure(hit);
    if (results_ == nullptr || hit < 0) {
        blockTitle_->setText(tr("Block of the selected hit"));
        block_->clear();
        return;
    }
    blockTitle_->setText(tr("Hit %1 of the report").arg(QLocale().toString(hit + 1)));
    block_->setPlainText(QString::fromStdString(BlocksText(*results_, {hit}, numbers_)));
}

void HitsTab::ShowStructure(std::int64_t hit) {
    const bool fold = results_ != nullptr && results_->kind == ScreenKind::Hairpin;
    if (results_ == nullptr || hit < 0) {
        structureTitle_->setText(fold ? tr("Most stable fold") : tr("Most stable duplex"));
        structure_->clear();
        return;
    }
    const HitsModel::Complete& complete = model_->CompleteOf(hit);
    if (!complete.problem.isEmpty()) {
        structureTitle_->setText(fold ? tr("Most stable fold") : tr("Most stable duplex"));
        structure_->setPlainText(complete.problem);
        return;
    }
    const DuplexStructure& s = *complete.structure;
    if (!s.dg) {
        structureTitle_->setText(fold ? tr("Most stable fold: none")
                                      : tr("Most stable duplex: none"));
        structure_->setPlainText(tr("No structure is stable at the conditions of the screen."));
        return;
    }
    const QString dg = QString::fromStdString(numbers_.Fixed(DgAsWritten(*s.dg), 2));
    const QString tm = QString::fromStdString(numbers_.Fixed(*s.tm, 1));
    structureTitle_->setText((fold ? tr("Most stable fold: ΔG %1 kcal/mol, Tm %2 °C")
                                   : tr("Most stable duplex: ΔG %1 kcal/mol, Tm %2 °C"))
                                 .arg(dg, tm));
    QString drawing = QString::fromStdString(Utf8Text(s.drawing));
    if (drawing.endsWith(QLatin1Char('\n'))) drawing.chop(1);
    structure_->setPlainText(drawing);
}

void HitsTab::FilterToPrimer(int row) {
    const int primer = summaryModel_->PrimerAt(row);
    if (primer < 0 || results_ == nullptr) return;
    // The whole name: what typing it gives.
    filter_->setText(PrimerName(*results_->primers, primer));
}

void HitsTab::Refiltered(const std::function<void()>& change) {
    const std::int64_t current = model_->HitAt(table_->currentIndex().row());
    change();
    if (const int row = model_->RowOf(current); row >= 0) {
        table_->selectRow(row);
    } else {
        ShowBlock(-1);  // its row left the list
    }
    ShowCount();
}

void HitsTab::ShowPoolChoices() {
    const QStringList& pools = model_->pools();
    const QSignalBlocker quiet(pool_);
    pool_->clear();
    pool_->addItem(tr("All pools"));
    for (const QString& pool : pools) pool_->addItem(tr("Pool %1").arg(pool), pool);
    if (model_->hasAcrossPools()) pool_->addItem(tr("Across pools"));
    // The user's last choice where these results have it, else all.
    int shown = 0;
    if (poolChoice_.kind == HitsModel::PoolChoice::One) {
        shown = std::max(0, pool_->findData(poolChoice_.label));
    } else if (poolChoice_.kind == HitsModel::PoolChoice::Across && model_->hasAcrossPools()) {
        shown = pool_->count() - 1;
    }
    pool_->setCurrentIndex(shown);
    poolLabel_->setVisible(!pools.isEmpty());
    pool_->setVisible(!pools.isEmpty());
    model_->SetPoolFilter(shown == 0 ? HitsModel::PoolChoice{} : poolChoice_);
}

void HitsTab::CopyRows(const QTableView* view) {
    std::vector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    // The columns in the order the user sees them, the hidden ones left out.
    std::vector<int> columns;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) columns.push_back(column);
    }
    QApplication::clipboard()->setText(RowsAsText(*view->model(), rows, columns));
}

}  // namespace vantrel
