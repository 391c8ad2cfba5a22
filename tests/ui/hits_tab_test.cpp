// The Hits tab: its rows against the core's hits, sorting by every column,
// the name and 3'-end filters, the per-primer summary, the block of the
// selected hit in the report pane, and the keyboard.
#include "ui/hits_tab.hpp"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>

#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/report_lines.hpp"
#include "tests/ui/support.hpp"
#include "ui/hits_model.hpp"

using vantrel::Hit;
using vantrel::HitRow;
using vantrel::HitsModel;
using vantrel::PrimerSummaryModel;
using vantrel::ScreenResults;
using vantrel::test::CoreHits;
using vantrel::test::FixturePath;
using vantrel::test::RandomPanel;
using vantrel::test::ReadBytes;
using vantrel::test::RowsOf;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

// The fixture's primers are p1 to p13: "p1" is part of four of their names.
const char* const kPanel = "dimers.txt";
// The score threshold both the window's screen and CoreHits receive, so the table and the core are
// compared over the same hits.
constexpr double kThreshold = 3;

// Reads the number after a name's first character with std::stoi, so "p12" gives 12 and sorts
// after "p2", as the natural order does; stoi stops at the first non-digit and throws if no digit
// follows.
int PrimerNumber(const std::string& name) {
    return std::stoi(name.substr(1));
}

// The display text of one column, top to bottom as the model now orders its rows, so a sort or
// filter shows in the list.
QStringList Column(const QAbstractItemModel* model, int column) {
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r) values << model->index(r, column).data().toString();
    return values;
}

// The core hit index behind each shown row, in shown order; comparing this list with a computed
// one checks the filters and sorts without parsing cell text.
std::vector<std::int64_t> ShownHits(const HitsModel* model) {
    std::vector<std::int64_t> hits;
    for (int r = 0; r < model->rowCount(); ++r) hits.push_back(model->HitAt(r));
    return hits;
}

// The hits whose rows pass `keep`, in report order.
std::vector<std::int64_t> HitsWhere(const std::vector<HitRow>& rows,
                                    const std::function<bool(const HitRow&)>& keep) {
    // The index in `rows` is the hit's index in the report, which is what HitAt returns, so the
    // two lists compare directly.
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (keep(rows[i])) out.push_back(static_cast<std::int64_t>(i));
    return out;
}

// A pool scheme: two pools of 38 primers, BED strands for the tails.
QString Scheme() {
    // The path is relative to the fixture folder FixturePath resolves.
    return FixturePath(QStringLiteral("../pools/wnv_400.bed"));
}

// The results a window keeps of the core's screen of `primers`.
std::shared_ptr<const ScreenResults> ResultsOf(vantrel::PrimerList primers, double threshold) {
    // The third argument is the dimer flag, as in RowsAreTheCoreHits, so these are primer-dimer
    // hits.
    auto core = CoreHits(std::move(primers), threshold, true);
    auto results = std::make_shared<ScreenResults>();
    results->primers = std::make_shared<const vantrel::PrimerList>(std::move(core.primers));
    results->hits = std::move(core.hits);
    // Setting written to the number of hits keeps every hit, as a run that wrote all its blocks
    // would; CompleteResults then derives the marks, summary and matrix that the tests below
    // compare.
    results->written = static_cast<std::int64_t>(results->hits.size());
    vantrel::CompleteResults(*results);
    return results;
}

// The pool text of a primer's site; it is empty for a list file, and a scheme gives "1" or "2" as
// PoolColumnAndFilter expects.
std::string PoolOf(const ScreenResults& results, int primer) {
    return results.primers->sites[static_cast<std::size_t>(primer)].pool;
}

}  // namespace

// Qt Test runs each private slot as a test function; functions ending in _data supply rows, and
// the function of the same name runs once per row with QFETCH reading them.
class HitsTabTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before each test function, so every test gets a new temporary folder and
    // thus a report buffer no earlier test wrote.
    void init();

    void RowsAreTheCoreHits_data();
    void RowsAreTheCoreHits();
    void SortsByEveryColumn();
    void NamesSortInNaturalOrder_data();
    void NamesSortInNaturalOrder();
    void FiltersByNameAndThreePrimeEnd();
    void SummaryPutsTheWorstPrimerFirst();
    void SelectingARowShowsItsBlock();
    void EndRunKeepsTheHitsOfTheReport();
    void KeepsNoMoreHitsThanItsLimit();
    void CompleteColumnIsTheCliEstimate_data();
    void CompleteColumnIsTheCliEstimate();
    void CompleteColumnSaysWhyItIsEmpty();
    void CompleteColumnDoesNotSort();
    void KeeperCountsAsTheWholeList_data();
    void KeeperCountsAsTheWholeList();
    void HitsPastThePaneShowInTheTab();
    void NewScreenReplacesTheHits();
    void KeyboardReachesTheTabs();
    void PoolColumnAndFilter();
    void HidesHitsInTheTailsOnly();
    void RankingFollowsTheHiddenTailHits();
    void BlockShowsWhereTheTailsEnd();
    void BlockLeavesWithItsRow();
    void EstimatesAreSpokenAsShown();
    void CopiesTheChosenRows();
    void SummaryCountsFitTheDefaultWindow();
    void SmallWindowKeepsTheTableInSight();

  private:
    // The file the window writes its report to; tests read it back to find each hit's block.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // A window that has screened the fixture panel.
    std::unique_ptr<TestWindow> Screened(bool dimer = true) {
        // The dimer flag picks the button to click, "Vantrel_Check" for primer-dimers or
        // "HairpinCompare" for hairpins; a failed screen returns nullptr, so each caller checks
        // for null before going on.
        auto t = std::make_unique<TestWindow>(BufferPath());
        if (!t->RunScreen(FixturePath(QString::fromLatin1(kPanel)), QString::number(kThreshold),
                          dimer ? "Vantrel_Check" : "HairpinCompare"))
            return nullptr;
        return t;
    }
    // Replaced in init; the old folder's destructor removes its files.
    std::unique_ptr<QTemporaryDir> dir_;
};

void HitsTabTest::init() {
    // Resetting here rather than once keeps one test's report from being read by the next.
    dir_ = std::make_unique<QTemporaryDir>();
}

// Both kinds of screen must produce the same rows as the core computes for them.
void HitsTabTest::RowsAreTheCoreHits_data() {
    QTest::addColumn<bool>("dimer");
    QTest::newRow("primer-dimer") << true;
    QTest::newRow("hairpin") << false;
}

// Checks the window's results against the core hit for hit, then each row's cells against what
// MakeHitRow makes of the same hit, then the count label.
void HitsTabTest::RowsAreTheCoreHits() {
    QFETCH(bool, dimer);
    const auto core = CoreHits(FixturePath(QString::fromLatin1(kPanel)), kThreshold, dimer);
    QVERIFY(!core.hits.empty());
    auto t = Screened(dimer);
    QVERIFY(t != nullptr);
    // Exact equality of the hit lists: the same hits in the same order, so row r is hit r below.
    QVERIFY(t->window->results()->hits == core.hits);

    const auto* model = t->Find<QTableView>("tblHits")->model();
    // No sort or filter is applied yet, so the model shows every hit in report order and row r
    // matches core hit r.
    QCOMPARE(model->rowCount(), static_cast<int>(core.hits.size()));
    QCOMPARE(model->columnCount(), static_cast<int>(HitsModel::ColumnCount));
    const vantrel::CLocaleFormatter numbers;  // the tests run in the C locale
    for (int r = 0; r < model->rowCount(); ++r) {
        const HitRow row =
            vantrel::MakeHitRow(core.hits[static_cast<std::size_t>(r)], core.primers);
        // The expected cells in column order; the # column is the 1-based report position, so row
        // 0 shows "1".
        const QStringList expected{
            QString::number(r + 1), QString::fromStdString(row.firstName),
            QString::fromStdString(row.secondName),
            QString(),  // a list file has no pools
            QString::fromLatin1(vantrel::KindText(row.kind)), row.threePrimeEnd ? "yes" : "no",
            QString::number(row.matches), QString::number(row.score),
            // The report's "less than zero" and "greater than zero".
            row.tm > 0 ? QString::fromStdString(numbers.Fixed(row.tm, 1)) : "< 0",
            row.deltaG < 0 ? QString::fromStdString(numbers.Fixed(row.deltaG, 2)) : "> 0",
            QString::fromStdString(row.paired)};
        QStringList shown;
        // The complete estimate is left out here because its value comes from different screen
        // conditions, which its own test sets.
        for (int c = 0; c < model->columnCount(); ++c)
            if (c != HitsModel::CompleteDeltaG)  // CompleteColumnIsTheCliEstimate
                shown << model->index(r, c).data().toString();
        QCOMPARE(shown, expected);
    }
    // With no filter the label gives the plain count, e.g. "25 hits", not the "x of y hits shown"
    // form.
    QCOMPARE(t->Find<QLabel>("lblHitCount")->text(),
             QStringLiteral("%1 hits").arg(core.hits.size()));
}

// Sorts by each column both ways and compares the shown hits with a stable sort of the report's
// order, then checks a header click and the return to report order.
void HitsTabTest::SortsByEveryColumn() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    auto* table = t->Find<QTableView>("tblHits");
    auto* model = static_cast<HitsModel*>(table->model());
    // The rows the window derived from its results, indexed by hit as HitAt returns it.
    const auto& rows = RowsOf(*t->window->results());

    // What each column sorts by: numbers as numbers, names in their natural order.
    using Key = std::function<double(const HitRow&)>;
    // Each key maps a row to the number its column should sort by; booleans become 0 or 1 and
    // names become their primer number.
    const std::vector<std::pair<int, Key>> keys{
        {HitsModel::FirstPrimer, [](const HitRow& r) { return PrimerNumber(r.firstName); }},
        {HitsModel::SecondPrimer, [](const HitRow& r) { return PrimerNumber(r.secondName); }},
        {HitsModel::Kind, [](const HitRow& r) { return static_cast<double>(r.kind); }},
        {HitsModel::ThreePrimeEnd, [](const HitRow& r) { return r.threePrimeEnd ? 1.0 : 0.0; }},
        {HitsModel::Matches, [](const HitRow& r) { return r.matches; }},
        {HitsModel::Score, [](const HitRow& r) { return r.score; }},
        // The values the report does not show sort as the one value they show.
        {HitsModel::Tm, [](const HitRow& r) { return r.tm > 0 ? r.tm : -1e30; }},
        {HitsModel::DeltaG, [](const HitRow& r) { return r.deltaG < 0 ? r.deltaG : 1e30; }},
    };
    for (const auto& [column, key] : keys) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // sortByColumn drives the model's sort the same way a header click would, so the
            // view's proxy order is what ShownHits reads.
            table->sortByColumn(column, order);
            // Equal values stay in the report's order.
            std::vector<std::int64_t> expected(rows.size());
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) {
                const double x = key(rows[static_cast<std::size_t>(a)]);
                const double y = key(rows[static_cast<std::size_t>(b)]);
                // Descending flips the comparison rather than reversing the list, so ties still
                // keep report order and do not come out reversed.
                return order == Qt::AscendingOrder ? x < y : x > y;
            });
            QVERIFY2(ShownHits(model) == expected,
                     qPrintable(QStringLiteral("column %1, order %2").arg(column).arg(order)));
        }
    }
    // The paired column is text; only its order is checked, not how ties fall.
    table->sortByColumn(HitsModel::Paired, Qt::AscendingOrder);
    const auto byPaired = ShownHits(model);
    QVERIFY(std::is_sorted(byPaired.begin(), byPaired.end(), [&](auto a, auto b) {
        return rows[static_cast<std::size_t>(a)].paired < rows[static_cast<std::size_t>(b)].paired;
    }));

    // A click on a title sorts too; the # column gives the report's order back.
    auto* header = table->horizontalHeader();
    // Five pixels into the Score section's title, so the click lands on that section and not on
    // its border with the previous one.
    const QPoint score(header->sectionViewportPosition(HitsModel::Score) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, score);
    QCOMPARE(header->sortIndicatorSection(), static_cast<int>(HitsModel::Score));
    const QStringList scores = Column(model, HitsModel::Score);
    // Which way a first click sorts is left to the header, so the check follows whatever order its
    // indicator shows; toInt compares scores as numbers, so "10" does not come before "9".
    QVERIFY(std::is_sorted(scores.begin(), scores.end(), [&](const QString& a, const QString& b) {
        return header->sortIndicatorOrder() == Qt::AscendingOrder ? a.toInt() < b.toInt()
                                                                  : a.toInt() > b.toInt();
    }));
    // Sorting by # ascending must give hits 0..n-1, the report's order.
    table->sortByColumn(HitsModel::Number, Qt::AscendingOrder);
    std::vector<std::int64_t> reportOrder(rows.size());
    std::iota(reportOrder.begin(), reportOrder.end(), 0);
    QVERIFY(ShownHits(model) == reportOrder);
}

// Each row holds a pair where a must sort before b under NaturalCompare.
void HitsTabTest::NamesSortInNaturalOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");  // after a
    QTest::newRow("numbers by value") << "p2"
                                      << "p10";
    QTest::newRow("a number inside") << "nCoV_9_LEFT"
                                     << "nCoV_10_LEFT";
    QTest::newRow("then the words") << "amp_10_LEFT"
                                    << "amp_10_RIGHT";
    QTest::newRow("letter case aside") << "alpha"
                                       << "Beta";
    QTest::newRow("a prefix first") << "p1"
                                    << "p1_alt";
    // "p01" before "p1": equal values, so the shorter run of digits does not simply win; this pins
    // which one comes first.
    QTest::newRow("leading zeros") << "p01"
                                   << "p1";
    QTest::newRow("same but for case") << "P1"
                                       << "p1";
    QTest::newRow("empty first") << ""
                                 << "a";
}

// Checks the exact return values -1, 1 and 0, so the comparison must be antisymmetric and give 0
// for a name against itself.
void HitsTabTest::NamesSortInNaturalOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(vantrel::NaturalCompare(a, b), -1);
    QCOMPARE(vantrel::NaturalCompare(b, a), 1);
    QCOMPARE(vantrel::NaturalCompare(a, a), 0);
}

// Types into the name filter and toggles the 3'-end box, checking after each step that the shown
// hits equal those the same test computed from the rows.
void HitsTabTest::FiltersByNameAndThreePrimeEnd() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const auto* model = static_cast<const HitsModel*>(t->Find<QTableView>("tblHits")->model());
    const auto& rows = RowsOf(*t->window->results());
    auto* filter = t->Find<QLineEdit>("txtHitFilter");
    auto* threePrime = t->Find<QCheckBox>("chkThreePrimeOnly");
    // Builds a predicate for rows where either primer's name holds `part` as a substring, with
    // letter case kept.
    const auto named = [](const std::string& part) {
        return [part](const HitRow& r) {
            return r.firstName.find(part) != std::string::npos ||
                   r.secondName.find(part) != std::string::npos;
        };
    };

    // A whole name in any letter case: that primer's hits, not those of p10 to p13.
    QTest::keyClicks(filter, QStringLiteral("P1"));
    // "P1" is a whole name once case is ignored, so only primer index 0's hits show, not those
    // whose names merely start with p1.
    QVERIFY(ShownHits(model) ==
            HitsWhere(rows, [](const HitRow& r) { return r.first == 0 || r.second == 0; }));
    // Part of names: every primer whose name holds it.
    filter->setText(QStringLiteral("1"));
    // A single digit is no whole name, so every name holding "1" matches: p1 and p10 to p13.
    const auto withP1 = HitsWhere(rows, named("1"));
    // Checks that the filter removes some rows, so an unfiltered table would fail the next
    // comparison.
    QVERIFY(withP1.size() < rows.size());
    QVERIFY(ShownHits(model) == withP1);
    // While a filter hides rows the label names both counts, shown and total.
    QCOMPARE(t->Find<QLabel>("lblHitCount")->text(),
             QStringLiteral("%1 of %2 hits shown").arg(withP1.size()).arg(rows.size()));

    // The 3'-end box narrows the name filter's rows; both filters hold at once.
    threePrime->setChecked(true);
    const auto atThreePrimeEnds =
        HitsWhere(rows, [&](const HitRow& r) { return named("1")(r) && r.threePrimeEnd; });
    // The fixture must have 3'-end hits among them and hits that are not, or this step would test
    // nothing.
    QVERIFY(!atThreePrimeEnds.empty() && atThreePrimeEnds.size() < withP1.size());
    QVERIFY(ShownHits(model) == atThreePrimeEnds);

    // Clearing the name leaves only the 3'-end filter in force.
    filter->clear();
    QVERIFY(ShownHits(model) == HitsWhere(rows, [](const HitRow& r) { return r.threePrimeEnd; }));
    threePrime->setChecked(false);
    QCOMPARE(model->rowCount(), static_cast<int>(rows.size()));

    // A filter that no name holds leaves the table empty, not unfiltered.
    QTest::keyClicks(filter, QStringLiteral("no such primer"));
    QCOMPARE(model->rowCount(), 0);
}

// Checks the ranking table row by row against SummarizePrimers, then that clicking a primer there
// filters the hits the same way typing its name does.
void HitsTabTest::SummaryPutsTheWorstPrimerFirst() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const auto& results = *t->window->results();
    // The ranking's expected order; the table must show it unchanged.
    const auto expected = vantrel::SummarizePrimers(*results.primers, results.hits);
    auto* summary = t->Find<QTableView>("tblPrimerSummary");
    const auto* summaryModel = summary->model();
    QCOMPARE(summaryModel->rowCount(), static_cast<int>(expected.size()));
    for (int r = 0; r < summaryModel->rowCount(); ++r) {
        const auto& s = expected[static_cast<std::size_t>(r)];
        QCOMPARE(
            summaryModel->index(r, 0).data().toString(),
            QString::fromStdString(results.primers->names[static_cast<std::size_t>(s.primer)]));
        // Column 2 holds the hit count and column 3 the worst score, empty for a primer with no
        // hits; column 1 is not checked here.
        QCOMPARE(summaryModel->index(r, 2).data().toString(), QString::number(s.hits));
        QCOMPARE(summaryModel->index(r, 3).data().toString(),
                 s.worstScore ? QString::number(*s.worstScore) : QString());
    }
    // p13 meets nothing: last, without a score.
    QCOMPARE(summaryModel->index(summaryModel->rowCount() - 1, 0).data().toString(),
             QStringLiteral("p13"));

    // A click on p1 shows p1's hits, not those of p10 to p13 as the name alone would.
    int p1 = -1;
    // Finds p1's row by its name, since its place in the ranking depends on its hits.
    for (int r = 0; r < summaryModel->rowCount(); ++r)
        if (summaryModel->index(r, 0).data().toString() == QStringLiteral("p1")) p1 = r;
    QVERIFY(p1 >= 0);
    // Scrolls first, so the click lands on a visible cell.
    summary->scrollTo(summaryModel->index(p1, 0));
    QTest::mouseClick(summary->viewport(), Qt::LeftButton, {},
                      summary->visualRect(summaryModel->index(p1, 0)).center());
    const auto* model = static_cast<const HitsModel*>(t->Find<QTableView>("tblHits")->model());
    const auto ofP1 =
        HitsWhere(RowsOf(results), [](const HitRow& r) { return r.first == 0 || r.second == 0; });
    QVERIFY(!ofP1.empty());
    QVERIFY(ShownHits(model) == ofP1);
    // The click writes the primer's name into the filter box, so the user sees what is filtering
    // the table.
    QCOMPARE(t->Find<QLineEdit>("txtHitFilter")->text(), QStringLiteral("p1"));

    // Typing the same name gives the same rows, part of a name the primers that hold it.
    auto* filter = t->Find<QLineEdit>("txtHitFilter");
    filter->clear();
    QCOMPARE(model->rowCount(), static_cast<int>(RowsOf(results).size()));
    // Typed in upper case, "P1" still matches the whole name p1 and gives the click's rows.
    QTest::keyClicks(filter, QStringLiteral("P1"));
    QVERIFY(ShownHits(model) == ofP1);
    // Backspace leaves "P", no whole name, so it matches every name holding "p" regardless of
    // case, which the lower-case search below stands for.
    QTest::keyClick(filter, Qt::Key_Backspace);
    QVERIFY(ShownHits(model) == HitsWhere(RowsOf(results), [](const HitRow& r) {
                return r.firstName.find('p') != std::string::npos ||
                       r.secondName.find('p') != std::string::npos;
            }));
}

// Clicks three rows of the score-sorted table and checks the report pane's selection and scroll,
// the block box and the current tab for each, then Enter.
void HitsTabTest::SelectingARowShowsItsBlock() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const QByteArray report = ReadBytes(t->window->bufferPath());
    auto* table = t->Find<QTableView>("tblHits");
    const auto* model = static_cast<const HitsModel*>(table->model());
    auto* pane = t->Find<QPlainTextEdit>("RichTextBox1");
    auto* tabs = t->Find<QTabWidget>("tabsResults");
    // Index 1 is the Hits tab; the pane is tab 0, as KeyboardReachesTheTabs shows.
    tabs->setCurrentIndex(1);

    // The worst hit first: its block lies somewhere in the middle of the report.
    table->sortByColumn(HitsModel::Score, Qt::DescendingOrder);
    // The first, fourth and last shown rows; HitAt maps each to its report position, which fixes
    // where its block is.
    for (const int row : {0, 3, model->rowCount() - 1}) {
        const std::int64_t hit = model->HitAt(row);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model->index(row, 1)).center());
        QCOMPARE(pane->textCursor().selection().toPlainText(), vantrel::test::BlockOf(report, hit));
        // Its first line at the top of the pane.
        QCOMPARE(pane->verticalScrollBar()->value(),
                 std::min(static_cast<int>(hit * vantrel::kBlockLineCount),
                          pane->verticalScrollBar()->maximum()));
        // The block box holds the same lines plus a final newline.
        QCOMPARE(t->Find<QPlainTextEdit>("txtHitBlock")->toPlainText(),
                 vantrel::test::BlockOf(report, hit) + QLatin1Char('\n'));
        QCOMPARE(tabs->currentIndex(), 1);  // choosing a row keeps the table in front
    }
    // Enter opens the hit in the report.
    QTest::keyClick(table, Qt::Key_Return);
    // Enter, unlike a click, brings the report pane forward.
    QCOMPARE(tabs->currentWidget(), static_cast<QWidget*>(pane));
    // The report itself is untouched.
    QCOMPARE(pane->toPlainText(), vantrel::test::AsPaneText(report));
}

// Cancels a screen partway and checks the table then holds one row per block the report holds,
// ending with its last block, and that the results say the run stopped.
void HitsTabTest::EndRunKeepsTheHitsOfTheReport() {
    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    WriteBytes(panel, RandomPanel(1500, 60, 5));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    // The engine and thread count are pinned so the run is slow enough to stop partway.
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("6"));
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    // Waits up to 60 s for progress to reach 3 before stopping, so some blocks are written.
    QTRY_VERIFY_WITH_TIMEOUT(t.Find<QProgressBar>("ProgressBar1")->value() >= 3, 60000);
    t.Click("cmdCancel");
    // Command1 is clicked after cmdCancel and before the wait for screenEnded.
    t.window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(ended.wait(10000));

    const QByteArray report = ReadBytes(t.window->bufferPath());
    // Counts CRLF line ends and divides by lines per block; integer division drops a block the
    // stop left unfinished.
    const int blocks = static_cast<int>(report.count("\r\n") / vantrel::kBlockLineCount);
    QVERIFY(blocks > 0);
    // The hit count box must agree with the blocks in the report, not with hits the run found but
    // never wrote.
    QCOMPARE(t.Text("txtHits"), QString::number(blocks));
    auto* table = t.Find<QTableView>("tblHits");
    QCOMPARE(table->model()->rowCount(), blocks);
    // The last row is the report's last block.
    table->selectRow(blocks - 1);
    QCOMPARE(t.Find<QPlainTextEdit>("RichTextBox1")->textCursor().selection().toPlainText(),
             vantrel::test::BlockOf(report, blocks - 1));
    QVERIFY(t.window->results()->stopped);
}

// Limits the table to 10 hits while the screen finds 25 and checks what the rows, labels, matrix
// and export do with only part of them.
void HitsTabTest::KeepsNoMoreHitsThanItsLimit() {
    TestWindow t(BufferPath());
    t.window->SetHitLimit(10);
    QVERIFY(t.RunScreen(FixturePath(QString::fromLatin1(kPanel)), QString::number(kThreshold)));
    const QByteArray report = ReadBytes(t.window->bufferPath());
    // The report still holds all 25 blocks; the limit applies to the table only.
    QCOMPARE(t.Text("txtHits"), QStringLiteral("25"));  // the report has them all

    // The first ten, each its block of the report.
    auto* table = t.Find<QTableView>("tblHits");
    QCOMPARE(table->model()->rowCount(), 10);
    // Row 9, the tenth hit, must still find block 9 of the full report.
    table->selectRow(9);
    QCOMPARE(t.Find<QPlainTextEdit>("RichTextBox1")->textCursor().selection().toPlainText(),
             vantrel::test::BlockOf(report, 9));
    QCOMPARE(t.Find<QLabel>("lblHitCount")->text(),
             QStringLiteral("10 hits (the first 10 of the report's 25)"));
    // So would the ranking of the primers, which the kept hits make.
    QCOMPARE(t.Find<QLabel>("lblPrimerSummary")->text(),
             QStringLiteral("Primers, worst first, by the first 10 of 25 hits only"));
    // A matrix or an export of some of the hits would mislead: they say why not.
    QVERIFY(!t.window->results()->matrix);
    QVERIFY2(t.Find<QLabel>("lblMatrixNote")->text().contains(QStringLiteral("25 hits")),
             qPrintable(t.Find<QLabel>("lblMatrixNote")->text()));
    // The export's file dialog is answered with this path, so a write would show as the file
    // existing.
    t.dialogs->SetNextFileName(dir_->filePath(QStringLiteral("hits.tsv")));
    t.Trigger("mnuItemExportTsv");
    // Exactly one message box opens, a note that names the command line that exports every hit; no
    // file is written.
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QCOMPARE(t.dialogs->boxes().front().kind, vantrel::MessageKind::Note);
    QVERIFY(t.dialogs->boxes().front().text.contains(QStringLiteral("vantrel-cli --format tsv")));
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hits.tsv"))));
}

// Each row sets the screen's conditions and score threshold; the test runs the command line with
// the same conditions and compares.
void HitsTabTest::CompleteColumnIsTheCliEstimate_data() {
    QTest::addColumn<bool>("dimer");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("ct");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("mg");  // empty: not given
    // Adds one named row; mg defaults to empty, meaning the --mg option is left off.
    const auto row = [](const char* name, bool dimer, const char* salt, const char* ct,
                        const char* temp, int score, const char* mg = "") {
        QTest::newRow(name) << dimer << QString::fromLatin1(salt) << QString::fromLatin1(ct)
                            << QString::fromLatin1(temp) << score << QString::fromLatin1(mg);
    };
    // Conditions the window starts with, then changed salt, ct and temperature, then with
    // magnesium added.
    row("primer-dimer", true, "0.085", "1.0", "37.0", 3);
    row("primer-dimer, other conditions", true, "0.05", "0.25", "60", 3);
    row("primer-dimer, Mg2+", true, "0.05", "0.25", "37.0", 3, "3");
    row("hairpin", false, "0.085", "1.0", "37.0", 1);  // p7 folds at score 1, but not stably
}

// Each row's complete estimate, and the drawing beside the chosen hit's
// block, are what vantrel-cli duplexes (folds) gives the same primers.
void HitsTabTest::CompleteColumnIsTheCliEstimate() {
    // Sets the condition boxes before screening, so the screen's estimates use them, then reads
    // the command line's TSV into a map keyed by primer names.
    QFETCH(bool, dimer);
    QFETCH(QString, salt);
    QFETCH(QString, ct);
    QFETCH(QString, temp);
    QFETCH(int, score);
    QFETCH(QString, mg);
    TestWindow t(BufferPath());
    t.Find<QLineEdit>("txtMg")->setText(mg);
    t.Find<QLineEdit>("Salt")->setText(salt);
    t.Find<QLineEdit>("Ct")->setText(ct);
    t.Find<QLineEdit>("dGTemp")->setText(temp);
    const QString panel = FixturePath(QString::fromLatin1(kPanel));
    // The threshold is this row's score, so the hairpin row at 1 screens folds that can be
    // unstable.
    QVERIFY(t.RunScreen(panel, QString::number(score), dimer ? "Vantrel_Check" : "HairpinCompare"));
    QStringList args{dimer ? "duplexes" : "folds",
                     panel,
                     "--salt",
                     salt,
                     "--ct",
                     ct,
                     "--temp",
                     temp,
                     "--format",
                     "tsv"};
    // Only a given magnesium value is passed, matching the box left empty otherwise.
    if (!mg.isEmpty()) args << QStringLiteral("--mg") << mg;
    const QByteArray tsv = vantrel::test::RunCli(args);
    // By the pair's names in list order (the fold's primer): dg and drawing.
    std::map<QString, std::pair<QString, QString>> cli;
    const QList<QByteArray> lines = tsv.split('\n');
    // Starts at 1 to skip the TSV's title line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = QString::fromUtf8(lines[i]).split(QLatin1Char('\t'));
        // Lines with fewer than four fields, such as the empty piece after the final newline, are
        // skipped.
        if (f.size() < 4) continue;
        const int names = dimer ? 2 : 1;
        // For dimers the key is both names joined by a tab, for folds one name; the value is the
        // dG field that follows them and the drawing two fields on, with ';' turned into line
        // breaks.
        cli[f.mid(0, names).join(QLatin1Char('\t'))] = {f[names],
                                                        QString(f[names + 2]).replace(';', '\n')};
    }
    QVERIFY(!cli.empty());

    auto* table = t.Find<QTableView>("tblHits");
    const auto* model = table->model();
    QVERIFY(model->rowCount() > 0);
    int none = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        QString first = model->index(r, HitsModel::FirstPrimer).data().toString();
        QString second = model->index(r, HitsModel::SecondPrimer).data().toString();
        // The command line lists a pair lower primer number first, e.g. p3 and p7 for a row
        // showing p7 then p3, so the row's names are swapped into that order before looking it up.
        if (PrimerNumber(first.toStdString()) > PrimerNumber(second.toStdString()))
            std::swap(first, second);
        const auto row = cli.find(dimer ? first + QLatin1Char('\t') + second : first);
        QVERIFY2(row != cli.end(), qPrintable(first + QLatin1Char(' ') + second));
        const auto& [dg, drawing] = row->second;
        // Counts hits with no stable structure; an empty dG from the command line shows as "none".
        none += dg.isEmpty() ? 1 : 0;
        QCOMPARE(model->index(r, HitsModel::CompleteDeltaG).data().toString(),
                 dg.isEmpty() ? QStringLiteral("none") : dg);
        // Selecting the row fills the structure box beside the block, which must match the drawing
        // or give the message for no stable structure.
        table->selectRow(r);
        QCOMPARE(t.Find<QPlainTextEdit>("txtHitStructure")->toPlainText(),
                 dg.isEmpty()
                     ? QStringLiteral("No structure is stable at the conditions of the screen.")
                     : drawing);
        QVERIFY(t.Find<QLabel>("lblHitStructure")->text().contains(dg));
    }
    // A hairpin screen at score 1 must include at least one fold with no stable structure, so the
    // "none" branch is exercised.
    QVERIFY(dimer || none > 0);
}

// Conditions the complete estimate cannot take leave its column empty, and
// its cells and the pane beside the block say which box is wrong.
void HitsTabTest::CompleteColumnSaysWhyItIsEmpty() {
    // A temperature of -300 cannot be used for the estimate; the screen still runs.
    TestWindow t(BufferPath());
    t.Find<QLineEdit>("dGTemp")->setText(QStringLiteral("-300"));  // below absolute zero
    QVERIFY(t.RunScreen(FixturePath(QString::fromLatin1(kPanel)), QString::number(kThreshold)));
    auto* table = t.Find<QTableView>("tblHits");
    const QModelIndex cell = table->model()->index(0, HitsModel::CompleteDeltaG);
    // The cell shows nothing, while its tooltip names the box, "Temp for dG calc", and the reason.
    QCOMPARE(cell.data().toString(), QString());
    const QString why = cell.data(Qt::ToolTipRole).toString();
    QVERIFY2(why.contains(QStringLiteral("Temp for dG calc")) &&
                 why.contains(QStringLiteral("absolute zero")),
             qPrintable(why));
    // The structure box beside the block gives the same reason.
    table->selectRow(0);
    QVERIFY(t.Find<QPlainTextEdit>("txtHitStructure")
                ->toPlainText()
                .contains(QStringLiteral("absolute zero")));
    // The report's own estimates are there as ever.
    QVERIFY(!table->model()->index(0, HitsModel::DeltaG).data().toString().isEmpty());
}

// Sorting by the complete estimate would work it out for every hit at once:
// its title leaves the order and the arrow as they were.
void HitsTabTest::CompleteColumnDoesNotSort() {
    // Sorts by score, then asks to sort by the complete estimate, and checks the rows and the
    // header's indicator did not move.
    auto t = Screened();
    QVERIFY(t != nullptr);
    auto* table = t->Find<QTableView>("tblHits");
    auto* model = static_cast<HitsModel*>(table->model());
    // Sorting by score first gives an order and indicator that a sort which did take effect would
    // change.
    table->sortByColumn(HitsModel::Score, Qt::DescendingOrder);
    const std::vector<std::int64_t> byScore = ShownHits(model);
    table->sortByColumn(HitsModel::CompleteDeltaG, Qt::AscendingOrder);
    QVERIFY(ShownHits(model) == byScore);
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), static_cast<int>(HitsModel::Score));
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The rows combine a hit limit with a report that wrote only some blocks, as on a full disk.
void HitsTabTest::KeeperCountsAsTheWholeList_data() {
    QTest::addColumn<int>("limit");    // hits to keep; -1: no limit
    QTest::addColumn<int>("written");  // blocks the report took; -1: every hit
    QTest::newRow("every hit") << -1 << -1;
    QTest::newRow("past the limit") << 3000 << -1;
    QTest::newRow("a full disk") << -1 << 2500;
    // Hits kept are the smallest of the three counts: here limit 2000 and written 2500 keep 2000.
    QTest::newRow("a full disk past the limit") << 2000 << 2500;
    // A limit of 0 keeps no hits, though the report still counts all of them.
    QTest::newRow("none kept") << 0 << -1;
}

// The hits handed over as a run hands them, in pieces of many sizes, copied
// and moved in turn, give the results of the whole list at once.
void HitsTabTest::KeeperCountsAsTheWholeList() {
    // Feeds a large hit list to ResultsKeeper in pieces of varying size, alternating Keep and
    // Take, and checks Finish gives what CompleteResults derives from the list kept whole.
    QFETCH(int, limit);
    QFETCH(int, written);
    const QString panel = dir_->filePath(QStringLiteral("random.txt"));
    WriteBytes(panel, RandomPanel(300, 30, 7));
    // Threshold 3, dimer screen; the random panel must give over 3 × 2048 hits so the pieces cross
    // several hand-overs.
    auto core = CoreHits(panel, 3, true);
    QVERIFY2(core.hits.size() > 3 * 2048, "the hits cross several hand-overs");
    const auto primers = std::make_shared<const vantrel::PrimerList>(std::move(core.primers));
    // A negative written stands for every hit, so the report holds all the hits the core found.
    const std::int64_t inReport =
        written < 0 ? static_cast<std::int64_t>(core.hits.size()) : written;

    ScreenResults shown;
    shown.primers = primers;
    // No limit is the largest size_t, so the keeper never stops on count.
    vantrel::ResultsKeeper keeper(shown, limit < 0 ? std::numeric_limits<std::size_t>::max()
                                                   : static_cast<std::size_t>(limit));
    std::size_t at = 0;
    // Each piece holds piece² mod 997 hits, capped by what is left: pieces 0, 1, 2 give 0, 1, 4,
    // piece 31 gives 961 and piece 32 gives 27, so empty and small pieces are mixed with large
    // ones.
    for (std::size_t piece = 0; at < core.hits.size(); ++piece) {
        const std::size_t n = std::min(core.hits.size() - at, piece * piece % 997);
        std::vector<Hit> part(core.hits.begin() + static_cast<std::ptrdiff_t>(at),
                              core.hits.begin() + static_cast<std::ptrdiff_t>(at + n));
        // Even pieces go to Keep and odd ones to Take, so both ways of handing hits over feed one
        // list.
        if (piece % 2 == 0) {
            keeper.Keep(part);
        } else {
            keeper.Take(part);
            QCOMPARE(part.size(), n);  // the run reads their number afterwards
        }
        at += n;
    }
    // The written count goes in here, so the keeper can cut the list to what the report holds.
    const auto got = keeper.Finish(inReport, false);
    QVERIFY(got != nullptr);

    ScreenResults expected;
    expected.primers = primers;
    // Kept is the smallest of all hits, the report's count and the limit: with 2500 written and a
    // 2000 limit it is 2000.
    const std::size_t kept =
        std::min({core.hits.size(), static_cast<std::size_t>(inReport),
                  limit < 0 ? core.hits.size() : static_cast<std::size_t>(limit)});
    expected.hits.assign(core.hits.begin(), core.hits.begin() + static_cast<std::ptrdiff_t>(kept));
    expected.written = inReport;
    // The expected side derives marks, summary and matrix from the same kept hits the keeper ends
    // with.
    vantrel::CompleteResults(expected);

    QVERIFY(got->hits == expected.hits);
    QCOMPARE(got->written, inReport);
    QCOMPARE(got->marks.size(), expected.marks.size());
    // Marks are compared per field: the 3'-end and tail-only flags of each kept hit.
    for (std::size_t i = 0; i < expected.marks.size(); ++i) {
        QCOMPARE(got->marks[i].threePrimeEnd, expected.marks[i].threePrimeEnd);
        QCOMPARE(got->marks[i].tailOnly, expected.marks[i].tailOnly);
    }
    QVERIFY(got->summary == expected.summary);
    // A matrix and a score map exist on both sides or on neither.
    QCOMPARE(got->matrix.has_value(), expected.matrix.has_value());
    QCOMPARE(got->scoreMap != nullptr, expected.scoreMap != nullptr);
    if (expected.matrix) {
        QCOMPARE(got->matrix->pairsWithHits(), expected.matrix->pairsWithHits());
        // When a matrix exists every primer's row must match exactly.
        for (int r = 0; r < primers->count(); ++r) {
            const auto a = got->matrix->Row(r);
            const auto b = expected.matrix->Row(r);
            QVERIFY(std::equal(a.begin(), a.end(), b.begin(), b.end()));
        }
    }
}

// Screens a panel whose report exceeds 8 MiB and checks the table reaches hits the pane does not
// hold, showing their block in the tab and a message instead of jumping.
void HitsTabTest::HitsPastThePaneShowInTheTab() {
    // A report larger than the part of it the pane shows.
    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    WriteBytes(panel, RandomPanel(1500, 60, 12));
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(panel, QStringLiteral("5")));
    const QByteArray report = ReadBytes(t.window->bufferPath());
    // 8 << 20 is 8 MiB, the size the message names; a smaller report would not test the limit.
    QVERIFY2(report.size() > (8 << 20), "the report fits the pane");
    auto* pane = t.Find<QPlainTextEdit>("RichTextBox1");
    auto* table = t.Find<QTableView>("tblHits");
    auto* tabs = t.Find<QTabWidget>("tabsResults");
    tabs->setCurrentIndex(1);

    const int last = table->model()->rowCount() - 1;
    table->selectRow(0);
    // The first hit's block lies in the part the pane holds, so selecting it there works as usual.
    const QString first = pane->textCursor().selection().toPlainText();
    QCOMPARE(first, vantrel::test::BlockOf(report, 0));
    table->selectRow(last);
    QCOMPARE(t.Find<QPlainTextEdit>("txtHitBlock")->toPlainText(),
             vantrel::test::BlockOf(report, last) + QLatin1Char('\n'));
    // The last hit lies past that part: the pane's selection stays on the first block while the
    // tab shows the last.
    QCOMPARE(pane->textCursor().selection().toPlainText(), first);  // the pane does not hold it
    // Enter cannot open the last block in the pane, so the Hits tab stays forward and one message
    // box opens.
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QVERIFY2(t.dialogs->boxes().front().text.contains(QStringLiteral("8 MiB")),
             qPrintable(t.dialogs->boxes().front().text));
}

// Starts a second screen with a filter set and checks the old rows vanish while it runs, then that
// a later screen's rows replace them under the same filter.
void HitsTabTest::NewScreenReplacesTheHits() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    auto* table = t->Find<QTableView>("tblHits");
    QVERIFY(table->model()->rowCount() > 0);
    // "p2" is a whole name, so later only rows naming p2 exactly show.
    t->Find<QLineEdit>("txtHitFilter")->setText(QStringLiteral("p2"));

    // While the next screen runs the last one's hits are gone, as its report is.
    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    WriteBytes(panel, RandomPanel(800, 40, 2));
    QVERIFY(t->Open(panel));
    t->window->SetEngine(vantrel::Engine::Reference, 1);
    // Threshold 20 for this hairpin run; it ends with no rows and a "0 hits" label.
    t->Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("20"));
    QSignalSpy ended(t->window.get(), &vantrel::MainWindow::screenEnded);
    t->Click("HairpinCompare");
    // The rows are cleared as soon as the run starts, before it ends.
    QVERIFY(t->window->running());
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(ended.wait(60000));
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(t->Find<QLabel>("lblHitCount")->text(), QStringLiteral("0 hits"));

    // A lower threshold, 4, so the next hairpin screen yields rows.
    t->Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("4"));
    // This overload screens the panel opened above again.
    QVERIFY(t->RunScreen("HairpinCompare"));
    // (The hits quote the temperature as the primer-dimer screen rewrote it, "37".)
    const auto core = CoreHits(panel, 4, false);
    std::vector<HitRow> expected;
    for (const auto& hit : core.hits) expected.push_back(vantrel::MakeHitRow(hit, core.primers));
    QVERIFY(!expected.empty());
    QVERIFY(RowsOf(*t->window->results()) == expected);
    // The filter stays as the user left it: p2, a whole name.
    QCOMPARE(table->model()->rowCount(),
             static_cast<int>(HitsWhere(RowsOf(*t->window->results()), [](const HitRow& r) {
                                  return r.firstName == "p2" || r.secondName == "p2";
                              }).size()));
}

// Checks every result widget has an accessible name, the tab order and captions, and the Ctrl+2,
// Ctrl+3 and Tab keys.
void HitsTabTest::KeyboardReachesTheTabs() {
    TestWindow t(BufferPath());
    for (const char* name :
         {"tabsResults", "tblHits", "txtHitFilter", "chkThreePrimeOnly", "tblPrimerSummary",
          "txtHitBlock", "picMatrix", "optMatrixScore", "optMatrixDeltaG", "cmdMatrixFit",
          "cmdSaveMatrixPng", "cmdSaveMatrixSvg", "txtPairBlocks"}) {
        auto* widget = t.Find<QWidget>(name);
        QVERIFY2(widget != nullptr, name);
        QVERIFY2(!widget->accessibleName().isEmpty(), name);
    }
    auto* tabs = t.Find<QTabWidget>("tabsResults");
    QCOMPARE(tabs->currentWidget(), t.Find<QWidget>("RichTextBox1"));  // the report first
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"Report", "Hits", "Matrix"}));

    t.window->activateWindow();
    // Shortcuts reach only the active window, so the test waits for it before sending keys.
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    // Ctrl+2 brings up the second tab, Hits.
    QTest::keyClick(t.window.get(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    // Tab from the last box of the band walks into the table and the summary.
    t.Find<QLineEdit>("txtTailRight")->setFocus();
    QStringList reached;
    // Eight Tab presses from the last tail box; the four widgets below must be among those
    // reached, in any order.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    for (const char* name : {"txtHitFilter", "chkThreePrimeOnly", "tblHits", "tblPrimerSummary"})
        QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(' ')));
    QTest::keyClick(t.window.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 2);
}

// Screens a two-pool scheme and checks the pool column's text, the pool choices and filter, the
// sort by pool, the choice kept across screens and a list file hiding both.
void HitsTabTest::PoolColumnAndFilter() {
    TestWindow t(BufferPath());
    auto* table = t.Find<QTableView>("tblHits");
    auto* model = static_cast<HitsModel*>(table->model());
    auto* pool = t.Find<QComboBox>("cboHitPool");
    QVERIFY(t.Open(Scheme()));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    const ScreenResults& results = *t.window->results();
    const auto& rows = RowsOf(results);
    QVERIFY(!table->isColumnHidden(HitsModel::Pool));
    QVERIFY(!pool->isHidden());

    // One pool where both primers share it, first/second across pools.
    for (int r = 0; r < model->rowCount(); ++r) {
        const HitRow& row = rows[static_cast<std::size_t>(model->HitAt(r))];
        const std::string a = PoolOf(results, row.first);
        const std::string b = PoolOf(results, row.second);
        QCOMPARE(model->index(r, HitsModel::Pool).data().toString(),
                 QString::fromStdString(a == b ? a : a + "/" + b));
    }
    QStringList choices;
    for (int i = 0; i < pool->count(); ++i) choices << pool->itemText(i);
    QCOMPARE(choices, (QStringList{"All pools", "Pool 1", "Pool 2", "Across pools"}));

    // Hits whose two primers are both in pool p.
    const auto inPool = [&](const std::string& p) {
        return HitsWhere(rows, [&](const HitRow& r) {
            return PoolOf(results, r.first) == p && PoolOf(results, r.second) == p;
        });
    };
    const auto choose = [&](int index) {
        pool->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice;
        // emitting it makes the filter react as to a user.
        emit pool->activated(index);  // as the user's choice
    };
    // Index 2 is "Pool 2", index 3 "Across pools".
    choose(2);
    QVERIFY(!inPool("2").empty());
    QVERIFY(ShownHits(model) == inPool("2"));
    choose(3);
    const auto across = HitsWhere(rows, [&](const HitRow& r) {
        return PoolOf(results, r.first) != PoolOf(results, r.second);
    });
    QVERIFY(!across.empty());
    QVERIFY(ShownHits(model) == across);
    // With the name filter on top.
    t.Find<QLineEdit>("txtHitFilter")->setText(QStringLiteral("_1_"));
    QVERIFY(ShownHits(model) == HitsWhere(rows, [&](const HitRow& r) {
                return PoolOf(results, r.first) != PoolOf(results, r.second) &&
                       (r.firstName.find("_1_") != std::string::npos ||
                        r.secondName.find("_1_") != std::string::npos);
            }));
    t.Find<QLineEdit>("txtHitFilter")->clear();

    // Sorted by pool: by the first primer's pool, then the second's ("1", "1/2", "2/1", "2").
    choose(0);
    table->sortByColumn(HitsModel::Pool, Qt::AscendingOrder);
    const QStringList sorted = Column(model, HitsModel::Pool);
    // Splits "1/2" into (1, 2); a single pool "1" gives (1, 1), so "1" < "1/2" < "2/1" < "2" in
    // that pair order.
    const auto key = [](const QString& text) {
        const QStringList parts = text.split(QLatin1Char('/'));
        return std::make_pair(parts.front().toInt(), parts.back().toInt());
    };
    QVERIFY(std::is_sorted(sorted.begin(), sorted.end(),
                           [&](const QString& a, const QString& b) { return key(a) < key(b); }));
    // At least one row across pools, so the sort mixes one-pool and two-pool text.
    QVERIFY(sorted.contains(QStringLiteral("2/1")) || sorted.contains(QStringLiteral("1/2")));

    // A pool chosen stays chosen for the next screen; "Same pool only" has
    // nothing across pools to choose.
    choose(2);
    // With same-pool-only screening no hit crosses pools, so the choice list loses "Across pools"
    // and counts 3.
    t.Find<QCheckBox>("chkSamePool")->setChecked(true);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(pool->count(), 3);
    // Pool 2 stays chosen after the screen and filters its hits.
    QCOMPARE(pool->currentIndex(), 2);
    const ScreenResults& samePool = *t.window->results();
    QVERIFY(ShownHits(model) == HitsWhere(RowsOf(samePool), [&](const HitRow& r) {
                return PoolOf(samePool, r.first) == "2" && PoolOf(samePool, r.second) == "2";
            }));
    // Back to all pools, so the list file's check sees no pool filter left over.
    choose(0);

    // A list file has no pools: no column and no choice.
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // A list file gives no pools, so the column and the choice are hidden and every row shows.
    QVERIFY(table->isColumnHidden(HitsModel::Pool));
    QVERIFY(pool->isHidden());
    QCOMPARE(model->rowCount(), static_cast<int>(RowsOf(*t.window->results()).size()));
}

// Adds tails that pair with each other and checks the hide box appears only for tailed results,
// starts off, hides only tail-only hits, and keeps its state across results.
void HitsTabTest::HidesHitsInTheTailsOnly() {
    auto primers = vantrel::ReadPrimers(Scheme().toStdString(), std::nullopt);
    QVERIFY(primers.ok());
    // Threshold 7, with no tails, as the baseline where the box must stay hidden.
    auto plain = ResultsOf(*primers, 7);
    // Tails that pair with each other: adapter dimers in every pair of primers.
    vantrel::AddTails(*primers, {"gcgcgcgcat", "atgcgcgcgc"});
    auto tailed = ResultsOf(*primers, 7);

    vantrel::HitsTab tab;
    auto* hide = tab.findChild<QCheckBox*>(QStringLiteral("chkHideTailOnly"));
    QVERIFY(hide != nullptr);
    QVERIFY(!hide->isChecked());
    tab.SetResults(plain);
    // isVisibleTo asks whether the box would show within the tab, which works without the tab
    // shown on screen.
    QVERIFY(!hide->isVisibleTo(&tab));  // no tails, nothing to hide
    tab.SetResults(tailed);
    QVERIFY(hide->isVisibleTo(&tab));
    QVERIFY(!hide->isChecked());  // off by default: adapter dimers are real
    QCOMPARE(tab.model()->rowCount(), static_cast<int>(RowsOf(*tailed).size()));

    // The hits left when tail-only ones hide; there must be some of each, or hiding would test
    // nothing.
    const auto kept = HitsWhere(RowsOf(*tailed), [](const HitRow& r) { return !r.tailOnly; });
    QVERIFY(!kept.empty() && kept.size() < RowsOf(*tailed).size());
    hide->setChecked(true);
    QVERIFY(ShownHits(tab.model()) == kept);
    // Every hit left pairs a base of a primer's own sequence.
    for (const std::int64_t hit : kept) {
        const vantrel::Hit& h = tailed->hits[static_cast<std::size_t>(hit)];
        const auto facing = vantrel::FacingPositions(
            h,
            static_cast<int>(tailed->primers->sequences[static_cast<std::size_t>(h.first)].size()),
            static_cast<int>(
                tailed->primers->sequences[static_cast<std::size_t>(h.second)].size()));
        bool own = false;
        for (std::size_t w = 0; w < facing.size(); ++w) {
            if (h.marker[w] != '|') continue;
            own =
                own ||
                facing[w].first > tailed->primers->tailLengths[static_cast<std::size_t>(h.first)] ||
                facing[w].second > tailed->primers->tailLengths[static_cast<std::size_t>(h.second)];
        }
        QVERIFY(own);
    }
    // Results without tails hide the box and show every hit; the next tailed
    // screen hides the tails' hits again, as the user asked.
    tab.SetResults(plain);
    QVERIFY(!hide->isVisibleTo(&tab));
    QCOMPARE(tab.model()->rowCount(), static_cast<int>(RowsOf(*plain).size()));
    // Clearing results between the two SetResults calls still leaves the box's checked state as
    // the user set it.
    tab.SetResults(nullptr);
    tab.SetResults(tailed);
    // The box stays checked from before, so the tailed results open with tail-only hits hidden.
    QVERIFY(hide->isChecked());
    QVERIFY(ShownHits(tab.model()) == kept);

    // The window's Tails boxes give the same rows and the box to hide them.
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    // The same two tails typed into the window's boxes must produce the same rows as AddTails did.
    t.Find<QLineEdit>("txtTailLeft")->setText(QStringLiteral("gcgcgcgcat"));
    t.Find<QLineEdit>("txtTailRight")->setText(QStringLiteral("atgcgcgcgc"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QVERIFY(RowsOf(*t.window->results()) == RowsOf(*tailed));
    auto* windowHide = t.Find<QCheckBox>("chkHideTailOnly");
    QVERIFY(!windowHide->isHidden());
    windowHide->setChecked(true);
    QVERIFY(ShownHits(t.Find<vantrel::HitsTab>("HitsTab")->model()) == kept);
}

// Checks the ranking shown follows the hide box: all hits while it is off, only hits of own bases
// while it is on, also after new results.
void HitsTabTest::RankingFollowsTheHiddenTailHits() {
    auto primers = vantrel::ReadPrimers(Scheme().toStdString(), std::nullopt);
    QVERIFY(primers.ok());
    vantrel::AddTails(*primers, {"gcgcgcgcat", "atgcgcgcgc"});
    auto tailed = ResultsOf(*primers, 7);
    // The hits that are not tail-only, in report order, which the hidden ranking must be built
    // from.
    std::vector<vantrel::Hit> own;
    for (std::size_t i = 0; i < tailed->hits.size(); ++i)
        if (!tailed->marks[i].tailOnly) own.push_back(tailed->hits[i]);
    const auto ownRanking = vantrel::SummarizePrimers(*tailed->primers, own);
    // Hiding must change the ranking, or the later comparisons could not tell the two apart.
    QVERIFY(ownRanking != tailed->summary);

    vantrel::HitsTab tab;
    tab.SetResults(tailed);
    auto* hide = tab.findChild<QCheckBox*>(QStringLiteral("chkHideTailOnly"));
    auto* summary = tab.findChild<QTableView*>(QStringLiteral("tblPrimerSummary"));
    const auto* ranking = summary->model();
    // The ranking as the table shows it: primer, hits and worst score per row.
    const auto shown = [&] {
        std::vector<std::tuple<QString, QString, QString>> rows;
        for (int r = 0; r < ranking->rowCount(); ++r)
            rows.emplace_back(ranking->index(r, PrimerSummaryModel::Primer).data().toString(),
                              ranking->index(r, PrimerSummaryModel::Hits).data().toString(),
                              ranking->index(r, PrimerSummaryModel::WorstScore).data().toString());
        return rows;
    };
    // Turns summaries into the same text; a primer with no score gives an empty cell.
    const auto expected = [&](const std::vector<vantrel::PrimerSummary>& summaries) {
        std::vector<std::tuple<QString, QString, QString>> rows;
        for (const auto& s : summaries)
            rows.emplace_back(vantrel::PrimerName(*tailed->primers, s.primer),
                              QString::number(s.hits),
                              s.worstScore ? QString::number(*s.worstScore) : QString());
        return rows;
    };
    QVERIFY(shown() == expected(tailed->summary));
    hide->setChecked(true);
    QVERIFY(shown() == expected(ownRanking));
    // A click on the top primer filters the table to the rows it was ranked by.
    summary->setCurrentIndex(ranking->index(0, PrimerSummaryModel::Primer));
    // Enter on the top primer filters the table to its rows; with the box on that count equals its
    // hidden ranking's hits.
    QTest::keyClick(summary, Qt::Key_Return);
    QCOMPARE(tab.model()->rowCount(), ownRanking.front().hits);
    // The next results are ranked the same way while the box stays checked.
    tab.SetResults(tailed);
    QVERIFY(shown() == expected(ownRanking));
    hide->setChecked(false);
    QVERIFY(shown() == expected(tailed->summary));
}

// The report prints every base in upper case; the tab's block draws the
// tails' bases in lower case and is otherwise the report's block.
void HitsTabTest::BlockShowsWhereTheTailsEnd() {
    // Compares the tab's block with WriteBlock's for one tail-only and one other hit: same lines,
    // but the tails' bases in lower case on the two strands.
    auto primers = vantrel::ReadPrimers(Scheme().toStdString(), std::nullopt);
    QVERIFY(primers.ok());
    vantrel::AddTails(*primers, {"gcgcgcgcat", "atgcgcgcgc"});
    auto tailed = ResultsOf(*primers, 7);
    vantrel::HitsTab tab;
    tab.SetResults(tailed);
    auto* table = tab.findChild<QTableView*>(QStringLiteral("tblHits"));
    auto* block = tab.findChild<QPlainTextEdit*>(QStringLiteral("txtHitBlock"));
    const vantrel::CLocaleFormatter numbers;
    int checked = 0;
    // One hit of each kind, so the lower-case drawing is checked whether or not the hit lies in
    // tails only.
    for (const bool tailOnly : {true, false}) {
        const auto hits =
            HitsWhere(RowsOf(*tailed), [&](const HitRow& r) { return r.tailOnly == tailOnly; });
        QVERIFY(!hits.empty());
        const vantrel::Hit& hit = tailed->hits[static_cast<std::size_t>(hits.front())];
        // RowOf maps the hit to its shown row, the reverse of HitAt.
        table->selectRow(tab.model()->RowOf(hits.front()));
        const QStringList shown = block->toPlainText().split(QLatin1Char('\n'));
        std::string report;
        vantrel::WriteBlock(report, hit, *tailed->primers, numbers);
        // WriteBlock ends lines with CRLF, so '\r' is dropped before splitting to compare with the
        // box's lines.
        const QStringList upper =
            QString::fromStdString(report).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), upper.size());
        // The first seven lines are the report's exactly.
        QCOMPARE(shown.mid(0, 7), upper.mid(0, 7));
        // The drawing's strands: each primer's tail bases, and only they, in lower case.
        for (const int line : {7, 9}) {
            QCOMPARE(shown[line].toUpper(), upper[line]);
            const int primer = line == 7 ? hit.second : hit.first;
            const int tail = tailed->primers->tailLengths[static_cast<std::size_t>(primer)];
            QCOMPARE(static_cast<int>(std::count_if(shown[line].begin(), shown[line].end(),
                                                    [](QChar c) { return c.isLower(); })),
                     tail);
        }
        ++checked;
    }
    QCOMPARE(checked, 2);
}

// Checks the block stays while its row survives a filter and is cleared, with its title reset,
// once the filter hides the row.
void HitsTabTest::BlockLeavesWithItsRow() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    auto* table = t->Find<QTableView>("tblHits");
    const auto* model = static_cast<const HitsModel*>(table->model());
    const auto& rows = RowsOf(*t->window->results());
    auto* block = t->Find<QPlainTextEdit>("txtHitBlock");
    auto* filter = t->Find<QLineEdit>("txtHitFilter");

    // A hit of p2 that is no hit of p3.
    const auto ofP2 = HitsWhere(rows, [](const HitRow& r) {
        return (r.firstName == "p2" || r.secondName == "p2") && r.firstName != "p3" &&
               r.secondName != "p3";
    });
    QVERIFY(!ofP2.empty());
    table->selectRow(model->RowOf(ofP2.front()));
    const QString shown = block->toPlainText();
    QVERIFY(!shown.isEmpty());

    filter->setText(QStringLiteral("p2"));  // the row stays: so does its block
    QCOMPARE(block->toPlainText(), shown);
    QCOMPARE(model->HitAt(table->currentIndex().row()), ofP2.front());
    filter->setText(QStringLiteral("p3"));  // the row leaves: its block goes too
    // The p3 filter still shows rows, so the block is cleared because its own row went, not
    // because the table emptied.
    QVERIFY(model->rowCount() > 0);
    QVERIFY(block->toPlainText().isEmpty());
    QCOMPARE(t->Find<QLabel>("lblHitBlock")->text(), QStringLiteral("Block of the selected hit"));
}

// Checks what a screen reader is given for Tm and dG: the value shown, or "less than zero" and
// "greater than zero" where the report prints none.
void HitsTabTest::EstimatesAreSpokenAsShown() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const auto* model = t->Find<QTableView>("tblHits")->model();
    const auto& rows = RowsOf(*t->window->results());
    const vantrel::CLocaleFormatter numbers;
    bool below = false;
    bool above = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        // The table is unsorted, so row r is hit r.
        const HitRow& row = rows[static_cast<std::size_t>(r)];
        const auto spoken = [&](int column) {
            return model->index(r, column).data(Qt::AccessibleTextRole).toString();
        };
        // What the report's block says, never the hidden estimate.
        QCOMPARE(spoken(HitsModel::Tm), row.tm > 0
                                            ? QString::fromStdString(numbers.Fixed(row.tm, 1))
                                            : QStringLiteral("less than zero"));
        QCOMPARE(spoken(HitsModel::DeltaG),
                 row.deltaG < 0 ? QString::fromStdString(numbers.Fixed(row.deltaG, 2))
                                : QStringLiteral("greater than zero"));
        // Records that the fixture has a hit of each kind, so both wordings are checked at least
        // once.
        below = below || row.tm <= 0;
        above = above || row.deltaG >= 0;
    }
    QVERIFY2(below && above, "the fixture has no hit without a Tm or a negative free energy");
}

// Selects two rows of the score-sorted table and copies them, then one ranking row, checking the
// clipboard text and the context menus.
void HitsTabTest::CopiesTheChosenRows() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    auto* table = t->Find<QTableView>("tblHits");
    const auto* model = table->model();
    table->sortByColumn(HitsModel::Score, Qt::DescendingOrder);
    table->setFocus();
    // Row 2 then a Ctrl-click on row 0 selects both; the copy lists them in shown order, 0 then 2.
    table->selectRow(2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(model->index(0, 1)).center());
    // Clears the clipboard, so the text checked is the copy's, not something from before.
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

    // Titles first, then the rows in the order shown, the hidden Pool column left out.
    QStringList expected;
    // One tab-separated line of every column but Pool, which a list file hides.
    const auto line = [&](const std::function<QString(int)>& cell) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            if (c != HitsModel::Pool) cells << cell(c);
        expected << cells.join(QLatin1Char('\t'));
    };
    line([&](int c) { return model->headerData(c, Qt::Horizontal).toString(); });
    for (const int r : {0, 2}) line([&](int c) { return model->index(r, c).data().toString(); });
    // Titles, then rows 0 and 2, each line ending in a newline, the last one too.
    QCOMPARE(QApplication::clipboard()->text(), expected.join(QLatin1Char('\n')) + "\n");
    QVERIFY(expected[1].contains(QStringLiteral("\t")));

    // The ranking below copies its chosen primer the same way.
    auto* summary = t->Find<QTableView>("tblPrimerSummary");
    summary->setFocus();
    summary->selectRow(1);
    QTest::keyClick(summary, Qt::Key_C, Qt::ControlModifier);
    QStringList ranked;
    // -1 stands for the title line, then row 1.
    for (const int r : {-1, 1}) {
        QStringList cells;
        for (int c = 0; c < summary->model()->columnCount(); ++c)
            cells << (r < 0 ? summary->model()->headerData(c, Qt::Horizontal).toString()
                            : summary->model()->index(r, c).data().toString());
        ranked << cells.join(QLatin1Char('\t'));
    }
    QCOMPARE(QApplication::clipboard()->text(), ranked.join(QLatin1Char('\n')) + "\n");

    // The context menus offer the same.
    for (QTableView* view : {table, summary}) {
        QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        const auto actions = view->actions();
        QVERIFY(std::any_of(actions.begin(), actions.end(), [](const QAction* a) {
            // '&' marks a shortcut letter in Qt menu text, so it is removed before comparing.
            return a->text().remove(QLatin1Char('&')) == QStringLiteral("Copy Rows");
        }));
    }
}

// Gives every primer a long name and checks the ranking's last column still ends inside the
// table's view, with the name column at least 80 pixels wide.
void HitsTabTest::SummaryCountsFitTheDefaultWindow() {
    // Names longer than half the window: the counts must still show.
    QByteArray panel = RandomPanel(40, 24, 3);
    // Every '>p' in the random panel gets the long prefix in place of its 'p'.
    panel.replace(">p", ">a_primer_scheme_with_a_rather_long_name_v1.0.0_amplicon_");
    const QString file = dir_->filePath(QStringLiteral("long.txt"));
    WriteBytes(file, panel);
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(file, QStringLiteral("5")));
    t.Find<QTabWidget>("tabsResults")->setCurrentIndex(1);
    auto* summary = t.Find<QTableView>("tblPrimerSummary");
    QVERIFY(summary->model()->rowCount() > 0);
    // Waits for the tab's widgets to be shown, since widths are only laid out then.
    QTRY_VERIFY(summary->isVisible());
    const int last = vantrel::PrimerSummaryModel::ThreePrimeHits;
    QVERIFY2(summary->columnViewportPosition(last) + summary->columnWidth(last) <=
                 summary->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(summary->columnViewportPosition(last))
                            .arg(summary->columnWidth(last))
                            .arg(summary->viewport()->width())));
    QVERIFY(summary->columnWidth(vantrel::PrimerSummaryModel::Primer) >= 80);
}

// In an 800 × 520 window the table gets at least the block's height and the filter room for a
// name; at 1200 × 1000 the block gets room for 11 lines.
void HitsTabTest::SmallWindowKeepsTheTableInSight() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    t->window->resize(800, 520);
    t->Find<QTabWidget>("tabsResults")->setCurrentIndex(1);
    auto* table = t->Find<QTableView>("tblHits");
    auto* block = t->Find<QPlainTextEdit>("txtHitBlock");
    QTRY_VERIFY(table->isVisible());
    // At least half the height for the table; the name box keeps room for a name.
    QVERIFY2(table->height() >= block->height(),
             qPrintable(QStringLiteral("%1 < %2").arg(table->height()).arg(block->height())));
    auto* filter = t->Find<QLineEdit>("txtHitFilter");
    // "p12_LEFT_1" is the sample name the filter box must fit in the window's font.
    QVERIFY(filter->width() >=
            filter->fontMetrics().horizontalAdvance(QStringLiteral("p12_LEFT_1")));
    // In a large window the block shows its lines whole.
    t->window->resize(1200, 1000);
    QTRY_VERIFY(block->height() >= block->fontMetrics().lineSpacing() * 11);
}

VANTREL_UI_TEST_MAIN(HitsTabTest)
#include "hits_tab_test.moc"
