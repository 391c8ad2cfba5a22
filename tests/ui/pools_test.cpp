// Pools in the window: the "Same pool only" screen and Tools/Split into Pools.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/read_primers.hpp"
#include "tests/ui/support.hpp"
#include "ui/hits_model.hpp"
#include "ui/pools_dialog.hpp"

using vantrel::test::TestWindow;

namespace {

// The BED scheme used by most tests here: 38 amplicons of two primers each, in two pools.
QString Scheme() {
    return vantrel::test::FixturePath(QStringLiteral("../pools/wnv_400.bed"));
}

}  // namespace

// Each private slot is one test function for the Qt Test runner; init gives each of them a fresh
// temporary directory.
class PoolsTest : public QObject {
    Q_OBJECT

  private slots:
    // The directory holds the buffer and any split file of one test only; assigning it deletes the
    // previous test's directory.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void SamePoolOnlyScreensEachPool();
    void SplitShowsSavesAndHandsOverThePools();
    void StopEndsWithTheBestSplit();
    void PoolCountStartsFromTheFile_data();
    void PoolCountStartsFromTheFile();
    void AmpliconsSortNaturally();
    void OffersTheCommandLinesSettings();
    void SplitsWithTheWindowsSettings();
    void ClosingAsksAboutASplitNotKept();
    void CountersFollowTheLocale();
    void ASchemeWithoutCoordinatesIsSaidAndTilingKeepsNeighboursApart();

  private:
    // The window's buffer file in the current test's directory.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // Opens the dialog from its menu item and finds it among the window's children by name; null
    // if no such child exists.
    vantrel::PoolsDialog* OpenDialog(TestWindow& t) {
        t.Trigger("mnuItemSplitPools");
        return t.window->findChild<vantrel::PoolsDialog*>(QStringLiteral("dlgPools"));
    }
    // Splits with `dialog` as it stands, saves the split and returns the file.
    QByteArray SplitAndSave(TestWindow& t, vantrel::PoolsDialog& dialog) {
        // 3000 iterations, matching the --iterations 3000 passed to the command line it is
        // compared against.
        dialog.SetIterations(3000);
        // The spy is attached before the click, so a split that ends quickly still records its
        // signal.
        QSignalSpy ended(&dialog, &vantrel::PoolsDialog::splitEnded);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnSplit")),
                          Qt::LeftButton);
        // An empty result stands for a timeout or any message box; callers treat empty bytes as a
        // failed split.
        if (!ended.wait(60000) || !t.dialogs->boxes().empty()) return {};
        const QString saved = dir_->filePath(QStringLiteral("split.bed"));
        t.dialogs->SetNextFileName(saved);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnSavePools")),
                          Qt::LeftButton);
        // The saved file's bytes, for comparison with the command line's output.
        return vantrel::test::ReadBytes(saved);
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

// With "Same pool only", the screen compares pairs inside each pool only; without it, every pair.
void PoolsTest::SamePoolOnlyScreensEachPool() {
    TestWindow t(BufferPath());
    auto* samePool = t.Find<QCheckBox>("chkSamePool");
    // A plain list file carries no pools, so the checkbox is hidden; isVisibleTo is used because
    // the window itself is never shown.
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(!samePool->isVisibleTo(t.window.get()));  // a list file has no pools

    QVERIFY(t.Open(Scheme()));
    QVERIFY(samePool->isVisibleTo(t.window.get()));
    samePool->setChecked(true);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // 38 primers per pool give 38 * 39 / 2 = 741 pairs including self pairs, and two pools give
    // 1482.
    QCOMPARE(t.Text("txtComparisons"), QStringLiteral("1482"));  // 2 pools of 38 primers

    // Every hit the core finds at minimum score 7, before any filter by pool.
    const auto full = vantrel::test::CoreHits(Scheme(), 7, true);
    std::vector<vantrel::Hit> filtered;
    for (const vantrel::Hit& h : full.hits)
        if (full.primers.sites[static_cast<std::size_t>(h.first)].pool ==
            full.primers.sites[static_cast<std::size_t>(h.second)].pool)
            filtered.push_back(h);
    // The filter must drop some hits and keep some, or the comparison below could not tell the two
    // screens apart.
    QVERIFY(!filtered.empty() && filtered.size() < full.hits.size());
    // The window's hits equal the same-pool hits, in the same order.
    QVERIFY(t.window->results()->hits == filtered);

    samePool->setChecked(false);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // All 76 primers together give 76 * 77 / 2 = 2926 pairs.
    QCOMPARE(t.Text("txtComparisons"), QStringLiteral("2926"));
    QVERIFY(t.window->results()->hits == full.hits);
}

// A three-pool split is shown in both tables, saved exactly as the command line writes it, and
// used by the window's same-pool screen.
void PoolsTest::SplitShowsSavesAndHandsOverThePools() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    // Three pools instead of the scheme's two, so the dialog's own value drives the split.
    dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(3);
    dialog->SetIterations(2000);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    QVERIFY(t.dialogs->boxes().empty());

    auto* amplicons = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"));
    auto* summary = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolSummary"));
    // One row per amplicon, and one summary row per pool.
    QCOMPARE(amplicons->rowCount(), 38);
    QCOMPARE(summary->rowCount(), 3);
    int total = 0;
    for (int row = 0; row < 3; ++row) total += summary->item(row, 1)->text().toInt();
    // Column 1 of the summary counts each pool's amplicons; their sum of 38 means every amplicon
    // is placed exactly once.
    QCOMPARE(total, 38);
    const QString best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"))->text();
    QVERIFY2(best.startsWith(QStringLiteral("worst score ")), qPrintable(best));

    // Save Pools writes what vantrel-cli pools writes for the same request.
    const QString saved = dir_->filePath(QStringLiteral("split.bed"));
    t.dialogs->SetNextFileName(saved);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSavePools")),
                      Qt::LeftButton);
    // The saved file must match, byte for byte, the command line's output for the same pool count
    // and iterations.
    QCOMPARE(vantrel::test::ReadBytes(saved),
             vantrel::test::RunCli({QStringLiteral("pools"), Scheme(), QStringLiteral("--pools"),
                                    QStringLiteral("3"), QStringLiteral("--iterations"),
                                    QStringLiteral("2000")}));

    // Used in the window, the split is what "Same pool only" screens.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnUsePools")),
                      Qt::LeftButton);
    // Using the split turns on "Same pool only" in the window.
    QVERIFY(t.Find<QCheckBox>("chkSamePool")->isChecked());
    // The saved file is read back as BED, and each primer's pool in the window must match it.
    auto reread = vantrel::ReadPrimers(saved.toStdString(), vantrel::PrimerFileFormat::Bed);
    QVERIFY(reread.ok());
    for (int i = 0; i < reread->count(); ++i)
        QCOMPARE(t.window->primers().sites[static_cast<std::size_t>(i)].pool,
                 reread->sites[static_cast<std::size_t>(i)].pool);
}

// Stopping a long split must still leave its best result shown and ready to save.
void PoolsTest::StopEndsWithTheBestSplit() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    // A one-hour time limit, so the split can end within the test's waits only through Stop.
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnTime"))->setValue(3600);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("btnStopSplit"));
    // Stop is enabled only while a split runs.
    QVERIFY(stop->isEnabled());
    auto* best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"));
    // Stopping before any candidate exists would leave nothing to keep, so the test first waits
    // for a best result to be reported.
    QTRY_VERIFY_WITH_TIMEOUT(best->text().contains(QStringLiteral("best so far")), 30000);
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(ended.wait(30000));
    // After the split ends, Stop is disabled again.
    QVERIFY(!stop->isEnabled());
    QCOMPARE(dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"))->rowCount(), 38);
    // A split is kept: Save Pools is offered.
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("btnSavePools"))->isEnabled());
}

void PoolsTest::PoolCountStartsFromTheFile_data() {
    // The file's pool count: 0 means a plain list without pools, and expected is the count the
    // dialog should offer first.
    QTest::addColumn<int>("filePools");  // 0: a list file
    QTest::addColumn<int>("expected");
    // Fewer than two pools in the file still start the dialog at two; more are offered as they
    // are.
    QTest::newRow("a list file") << 0 << 2;
    QTest::newRow("one pool") << 1 << 2;
    QTest::newRow("two pools") << 2 << 2;
    QTest::newRow("three pools") << 3 << 3;
    QTest::newRow("five pools") << 5 << 5;
}

void PoolsTest::PoolCountStartsFromTheFile() {
    QFETCH(int, filePools);
    QFETCH(int, expected);
    QString file = vantrel::test::DataPath(QStringLiteral("ncov_40.txt"));
    if (filePools > 0) {
        // The scheme with its amplicons dealt over `filePools` pools.
        QStringList lines = QString::fromLatin1(vantrel::test::ReadBytes(Scheme()))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList fields = lines[i].split(QLatin1Char('\t'));
            fields[4] = QString::number(i / 2 % filePools + 1);
            lines[i] = fields.join(QLatin1Char('\t'));
        }
        file = dir_->filePath(QStringLiteral("pools.bed"));
        // Written back as Latin-1 with a closing newline.
        vantrel::test::WriteBytes(file, lines.join(QLatin1Char('\n')).toLatin1() + "\n");
    }
    TestWindow t(BufferPath());
    QVERIFY(t.Open(file));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    QVERIFY(dialog != nullptr);
    // The spin box starts from the file's pool count, not from a fixed default.
    QCOMPARE(dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->value(), expected);
}

// The amplicon table sorts names by their numbers, both as first shown and after any column is
// sorted either way.
void PoolsTest::AmpliconsSortNaturally() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    // A short split; only the table's order matters here.
    dialog->SetIterations(200);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    auto* amplicons = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"));
    // As first shown: ascending.
    QStringList first;
    for (int r = 0; r < amplicons->rowCount(); ++r) first << amplicons->item(r, 0)->text();
    // As first shown, the names are in natural ascending order.
    QVERIFY(std::is_sorted(first.begin(), first.end(), [](const QString& a, const QString& b) {
        return vantrel::NaturalCompare(a, b) < 0;
    }));
    QCOMPARE(first.front(), QStringLiteral("WNVUS1_1"));
    // For each of the first two columns and each order, the shown column must equal a natural sort
    // of itself.
    for (const int column : {0, 1}) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            amplicons->sortByColumn(column, order);
            QStringList shown;
            for (int r = 0; r < amplicons->rowCount(); ++r)
                shown << amplicons->item(r, column)->text();
            QStringList expected = shown;
            // Ascending keeps a before b when the natural comparison is negative; descending when
            // it is positive.
            std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                const int c = vantrel::NaturalCompare(a, b);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            QCOMPARE(shown, expected);
        }
    }
    // WNVUS1_9 before WNVUS1_10, as a reader counts.
    amplicons->sortByColumn(0, Qt::AscendingOrder);
    // Rows 8 and 9 hold numbers 9 and 10; a plain text sort would place _10 right after _1.
    QCOMPARE(amplicons->item(8, 0)->text(), QStringLiteral("WNVUS1_9"));
    QCOMPARE(amplicons->item(9, 0)->text(), QStringLiteral("WNVUS1_10"));
}

// The minimum score, the ranking (with its conditions) and the seed are
// vantrel-cli pools's, from the same defaults, and give its split.
void PoolsTest::OffersTheCommandLinesSettings() {
    // The dialog's starting values must be the command line's defaults, and the same choices must
    // give the same split.
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    auto* threshold = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnPoolsThreshold"));
    auto* by = dialog->findChild<QComboBox*>(QStringLiteral("cboPoolsBy"));
    auto* salt = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnPoolsSalt"));
    auto* temp = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnPoolsTemp"));
    auto* seed = dialog->findChild<QLineEdit*>(QStringLiteral("txtPoolsSeed"));
    QVERIFY(threshold && by && salt && temp && seed);
    // Default pair-screen options: the source of the default threshold, salt and temperature.
    const vantrel::PairScreenOptions screen;
    QCOMPARE(threshold->value(), screen.threshold);
    // The ranking combo stores each measure as an int in its item data.
    QCOMPARE(by->currentData().toInt(), static_cast<int>(vantrel::PairMeasure::Score));
    // The seed field starts at a default-constructed split request's seed.
    QCOMPARE(seed->text(), QString::number(vantrel::SplitRequest{}.seed));
    QCOMPARE(salt->value(), screen.naMolar);
    QCOMPARE(temp->value(), screen.celsius);
    QVERIFY(!salt->isEnabled() && !temp->isEnabled());  // they weigh free energies only
    // The new labels give the temperature in degrees Celsius.
    QLabel* tempLabel = nullptr;
    // The label whose buddy is the temperature box is its caption.
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == temp) tempLabel = label;
    QVERIFY(tempLabel != nullptr && tempLabel->text().contains(QStringLiteral("°C")));

    // One dialog configuration and its matching command-line options.
    struct Case {
        double threshold;
        bool deltaG;
        QString seed;
    };
    // One case ranks by score with seed 7, the other by free energy with seed 3, so both the
    // measure and the seed change the split.
    for (const Case& c :
         {Case{5, false, QStringLiteral("7")}, Case{4, true, QStringLiteral("3")}}) {
        threshold->setValue(c.threshold);
        by->setCurrentIndex(by->findData(static_cast<int>(c.deltaG ? vantrel::PairMeasure::DeltaG
                                                                   : vantrel::PairMeasure::Score)));
        // Salt and temperature are enabled only when the measure is a free energy.
        QCOMPARE(salt->isEnabled(), c.deltaG);
        seed->setText(c.seed);
        dialog->SetIterations(2000);
        QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")),
                          Qt::LeftButton);
        QVERIFY(ended.wait(60000));
        QVERIFY(t.dialogs->boxes().empty());
        const QString best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"))->text();
        // The best label starts with the chosen measure's wording, or with "no pair" when it has
        // nothing to report.
        QVERIFY2(best.startsWith(c.deltaG ? QStringLiteral("lowest ΔG bin")
                                          : QStringLiteral("worst score")) ||
                     best.startsWith(QStringLiteral("no pair")),
                 qPrintable(best));
        const QString saved = dir_->filePath(QStringLiteral("split.bed"));
        t.dialogs->SetNextFileName(saved);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSavePools")),
                          Qt::LeftButton);
        // The threshold is written as QString::number gives it, so 5 becomes "5".
        QCOMPARE(
            vantrel::test::ReadBytes(saved),
            vantrel::test::RunCli({QStringLiteral("pools"), Scheme(), QStringLiteral("--pools"),
                                   QStringLiteral("2"), QStringLiteral("--iterations"),
                                   QStringLiteral("2000"), QStringLiteral("--threshold"),
                                   QString::number(c.threshold), QStringLiteral("--by"),
                                   c.deltaG ? QStringLiteral("dg") : QStringLiteral("score"),
                                   QStringLiteral("--seed"), c.seed}));
    }

    // A seed that is no whole number is refused before anything runs.
    seed->setText(QString());
    // Old boxes are cleared so the refusal's box is counted alone.
    t.dialogs->ClearBoxes();
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    // An empty seed raises exactly one box, and no split starts.
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QVERIFY(!dialog->running());
}

// The tails and engine from the window, and the measure, threshold and conditions from the dialog,
// must give the command line's split for the same options.
void PoolsTest::SplitsWithTheWindowsSettings() {
    // Four pools leave the search a choice, so that the tails and the measure
    // change the split.
    const QStringList split = {QStringLiteral("pools"),        Scheme(),
                               QStringLiteral("--pools"),      QStringLiteral("4"),
                               QStringLiteral("--iterations"), QStringLiteral("3000")};
    // A right tail added to every primer.
    const QString tail = QStringLiteral("GTCTCGTGGGCT");
    // The tail must change the command line's split, or the equality checks below would prove
    // nothing about tails.
    QVERIFY(vantrel::test::RunCli(split) !=
            vantrel::test::RunCli(split + QStringList{QStringLiteral("--tail-right"), tail}));

    // The window's tails reach the dialog opened after its screen.
    {
        TestWindow t(BufferPath());
        QVERIFY(t.Open(Scheme()));
        // The tail is entered before the screen, and the dialog opened afterwards must pick it up.
        t.Find<QLineEdit>("txtTailRight")->setText(tail);
        QVERIFY(t.RunScreen("Vantrel_Check"));
        vantrel::PoolsDialog* dialog = OpenDialog(t);
        QVERIFY(dialog != nullptr);
        dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(4);
        // With four pools the dialog's saved split must equal the command line's split with the
        // same tail.
        QCOMPARE(SplitAndSave(t, *dialog),
                 vantrel::test::RunCli(split + QStringList{QStringLiteral("--tail-right"), tail}));
    }

    // The window's settings with the dialog's own boxes give what the same
    // options give vantrel-cli pools.
    struct Case {
        // Names the case in failure messages.
        const char* name;
        vantrel::Tails tails;
        vantrel::Engine engine;
        vantrel::PairMeasure by;
        double threshold;
        double salt;
        double celsius;
        // The command-line options that mean the same as this case's settings.
        QStringList options;
    };
    // Three cases: a left tail with the reference engine ranked by free energy; duplex free energy
    // at its default threshold; and duplex free energy with a right tail and its own conditions.
    const Case cases[] = {
        {"left tail, reference engine, by dG",
         {"TTGACAGGAC", ""},
         vantrel::Engine::Reference,
         vantrel::PairMeasure::DeltaG,
         4,
         0.05,
         50,
         {QStringLiteral("--tail-left"), QStringLiteral("TTGACAGGAC"), QStringLiteral("--engine"),
          QStringLiteral("reference"), QStringLiteral("--by"), QStringLiteral("dg"),
          QStringLiteral("--threshold"), QStringLiteral("4"), QStringLiteral("--salt"),
          QStringLiteral("0.05"), QStringLiteral("--temp"), QStringLiteral("50")}},
        {"duplex dG at its default",
         {},
         vantrel::Engine::Fast,
         vantrel::PairMeasure::DuplexDeltaG,
         vantrel::DefaultPairThreshold(vantrel::PairMeasure::DuplexDeltaG),
         0.085,
         37,
         {QStringLiteral("--by"), QStringLiteral("duplex-dg")}},
        {"duplex dG with its conditions",
         {"", tail.toStdString()},
         vantrel::Engine::Fast,
         vantrel::PairMeasure::DuplexDeltaG,
         -7,
         0.05,
         50,
         {QStringLiteral("--tail-right"), tail, QStringLiteral("--by"), QStringLiteral("duplex-dg"),
          QStringLiteral("--threshold"), QStringLiteral("-7"), QStringLiteral("--salt"),
          QStringLiteral("0.05"), QStringLiteral("--temp"), QStringLiteral("50")}},
    };
    // Each case gets a fresh window and a dialog built directly, so no settings carry over between
    // cases.
    for (const Case& c : cases) {
        TestWindow t(BufferPath());
        QVERIFY(t.Open(Scheme()));
        // Window settings made by hand; only the tails and the engine are set.
        vantrel::OutputSettings window;
        window.tails = c.tails;
        window.run.engine = c.engine;
        // Built with the window's primers, the hand-made settings and the test dialogs, parented
        // to the window.
        vantrel::PoolsDialog dialog(t.window->primers(), std::nullopt, window, *t.dialogs,
                                    t.window.get());
        dialog.findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(4);
        auto* by = dialog.findChild<QComboBox*>(QStringLiteral("cboPoolsBy"));
        by->setCurrentIndex(by->findData(static_cast<int>(c.by)));
        auto* threshold = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spnPoolsThreshold"));
        // Each measure's threshold starts from its own default.
        QCOMPARE(threshold->value(), vantrel::DefaultPairThreshold(c.by));
        threshold->setValue(c.threshold);
        // Salt and temperature are set on the dialog directly.
        dialog.SetConditions(c.salt, c.celsius);
        const QByteArray saved = SplitAndSave(t, dialog);
        QVERIFY2(!saved.isEmpty(), c.name);
        // Each case's split must equal the command line run with the same four pools, the same
        // iterations and this case's options.
        QVERIFY2(saved == vantrel::test::RunCli(split + c.options), c.name);
    }
}

// Closing with an unkept split asks first; once the split is saved or used, it asks nothing until
// the next split.
void PoolsTest::ClosingAsksAboutASplitNotKept() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    // Nothing split yet: it closes without a question.
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QVERIFY(t.dialogs->questions().empty());

    dialog = OpenDialog(t);
    dialog->SetIterations(200);
    // Each call creates its own spy, so only the signal from that call's split counts.
    const auto split = [&] {
        QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")),
                          Qt::LeftButton);
        return ended.wait(60000);
    };
    QVERIFY(split());
    // Declined: the dialog and its split stay; Escape asks the same.
    dialog->close();
    // One question was asked; with no answer set it is declined, and the dialog stays open.
    QCOMPARE(t.dialogs->questions().size(), 1);
    QVERIFY(dialog->isVisible());
    // Escape goes through the same check as close.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(t.dialogs->questions().size(), 2);
    QVERIFY(dialog->isVisible());
    // With the next answer set to yes, closing discards the split and the dialog hides.
    t.dialogs->SetNextAnswer(true);
    dialog->close();
    QCOMPARE(t.dialogs->questions().size(), 3);
    QVERIFY(!dialog->isVisible());

    // Saved or used: closing asks nothing, until the next split.
    for (const char* keep : {"btnSavePools", "btnUsePools"}) {
        dialog = OpenDialog(t);
        dialog->SetIterations(200);
        QVERIFY(split());
        // The file name is used only by Save Pools; Use Pools does not ask for one.
        t.dialogs->SetNextFileName(dir_->filePath(QStringLiteral("kept.bed")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(keep)),
                          Qt::LeftButton);
        // Questions from earlier steps are cleared so this close is judged alone.
        t.dialogs->ClearQuestions();
        dialog->close();
        QVERIFY(t.dialogs->questions().empty());
        QVERIFY(!dialog->isVisible());
    }
    // The same dialog shown again; a fresh split makes closing ask once more.
    dialog->show();
    QVERIFY(split());
    dialog->close();
    QCOMPARE(t.dialogs->questions().size(), 1);
    QVERIFY(dialog->isVisible());
}

// The counters in the locale's grouping, as the window's tabs write them.
void PoolsTest::CountersFollowTheLocale() {
    // The default locale, kept so it can be restored at the end.
    const QLocale before;
    // German grouping puts a dot between thousands, so 1200 reads 1.200.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 1200 random primers, two to an amplicon.
    const QByteArray random = vantrel::test::RandomPanel(1200, 20, 11);
    // The random sequences are renamed as amplicons: primer 0 becomes amp_1_LEFT, primer 1
    // amp_1_RIGHT, primer 2 amp_2_LEFT, and so on.
    QByteArray panel;
    int primer = 0;
    for (const QByteArray& line : random.split('\n')) {
        // Blank, header and comment lines from the generator are skipped, so only sequences get
        // new names.
        if (line.trimmed().isEmpty() || line.startsWith('>') || line.startsWith('#')) continue;
        panel += QStringLiteral(">amp_%1_%2\n")
                     .arg(primer / 2 + 1)
                     .arg(primer % 2 == 0 ? QStringLiteral("LEFT") : QStringLiteral("RIGHT"))
                     .toLatin1() +
                 line.trimmed() + '\n';
        ++primer;
    }
    // Exactly 1200 sequences were renamed, or the counts checked below would differ.
    QCOMPARE(primer, 1200);
    const QString file = dir_->filePath(QStringLiteral("amplicons.txt"));
    vantrel::test::WriteBytes(file, panel);
    TestWindow t(BufferPath());
    QVERIFY(t.Open(file));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    auto* best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"));
    // Read before any split: 600 amplicons from 1200 primers, both written in the locale.
    QVERIFY2(best->text().startsWith(QStringLiteral("600 amplicons of 1.200 primers")),
             qPrintable(best->text()));
    // One pool holds all 1200 primers.
    dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(1);
    dialog->SetIterations(100);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    // A longer wait than elsewhere, for the much larger panel.
    QVERIFY(ended.wait(120000));
    auto* summary = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolSummary"));
    bool grouped = false;
    for (int r = 0; r < summary->rowCount(); ++r) {
        for (int c = 0; c < summary->columnCount(); ++c) {
            const QTableWidgetItem* item = summary->item(r, c);
            // Cells holding a number keep it as user-role data; cells without one are skipped.
            const QVariant value = item->data(Qt::UserRole);
            if (!value.isValid()) continue;
            // Each count's text is exactly what the default locale writes for its number.
            QCOMPARE(item->text(), QLocale().toString(value.toLongLong()));
            // At least one count of a thousand or more must show the dot grouping.
            grouped = grouped || item->text().contains(QLatin1Char('.'));
        }
    }
    QVERIFY(grouped);
    // No count of four digits or more goes ungrouped.
    QVERIFY2(!QRegularExpression(QStringLiteral("\\d{4}")).match(best->text()).hasMatch(),
             qPrintable(best->text()));
    // Restores the default locale for the tests that run after this one.
    QLocale::setDefault(before);
}

// A scheme without coordinates says so, and a tiling split then keeps numbered neighbours in
// different pools.
void PoolsTest::ASchemeWithoutCoordinatesIsSaidAndTilingKeepsNeighboursApart() {
    {
        // A BED knows its overlaps: no note.
        TestWindow bed(BufferPath());
        // A BED scheme carries coordinates, so the note stays hidden.
        QVERIFY(bed.Open(Scheme()));
        vantrel::PoolsDialog* dialog = OpenDialog(bed);
        QVERIFY(dialog != nullptr);
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("lblPoolsNote"))->isVisibleTo(dialog));
    }
    TestWindow t(BufferPath());
    // This TSV scheme has no coordinates, so overlaps can only be inferred from the amplicon
    // numbers.
    QVERIFY(t.Open(vantrel::test::FixturePath(QStringLiteral("../pools/ncov_v3_20.tsv"))));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    QVERIFY(dialog != nullptr);
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsNote"));
    QVERIFY(note->isVisibleTo(dialog));
    QVERIFY2(note->text().contains(QStringLiteral("no amplicon has coordinates")),
             qPrintable(note->text()));
    QVERIFY(note->text().contains(QStringLiteral("Neighbours by number overlap")));

    // With tiling on, the note counts overlapping pairs; 16 amplicons give 15 neighbouring pairs,
    // from 1 and 2 up to 15 and 16.
    dialog->findChild<QCheckBox*>(QStringLiteral("chkTiling"))->setChecked(true);
    QVERIFY2(note->text().contains(QStringLiteral("15 overlapping pairs, 15 of them neighbours")),
             qPrintable(note->text()));
    dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(2);
    dialog->SetIterations(2000);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    // The note stays visible after the split, beside the result.
    QVERIFY(note->isVisibleTo(dialog));  // the split is shown beside why it may be blind
    auto* amplicons = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"));
    // 16 rows, one for each amplicon in the scheme.
    QCOMPARE(amplicons->rowCount(), 16);
    std::map<int, QString> poolOf;
    for (int row = 0; row < amplicons->rowCount(); ++row)
        poolOf[amplicons->item(row, 0)->text().section(QLatin1Char('_'), 1, 1).toInt()] =
            amplicons->item(row, 2)->text();
    // Each amplicon and the next by number must sit in different pools.
    for (int n = 1; n < 16; ++n)
        QVERIFY2(poolOf[n] != poolOf[n + 1], qPrintable(QString::number(n)));
}

// Gives the test program its main function for this class; the moc include below it is needed
// because the class with Q_OBJECT is declared in this .cpp file.
VANTREL_UI_TEST_MAIN(PoolsTest)
#include "pools_test.moc"
