// Pools in the window: the "Same pool only" screen and Tools/Split into Pools.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/primers/table_reader.hpp"
#include "tests/ui/support.hpp"
#include "ui/hits_model.hpp"
#include "ui/pools_dialog.hpp"

using vantrel::test::TestWindow;

namespace {

QString Scheme() {
    return vantrel::test::FixturePath(QStringLiteral("../pools/wnv_400.bed"));
}

}  // namespace

class PoolsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void SamePoolOnlyScreensEachPool();
    void SplitShowsSavesAndHandsOverThePools();
    void StopEndsWithTheBestSplit();
    void PoolCountStartsFromTheFile_data();
    void PoolCountStartsFromTheFile();
    void AmpliconsSortNaturally();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    vantrel::PoolsDialog* OpenDialog(TestWindow& t) {
        t.Trigger("mnuItemSplitPools");
        return t.window->findChild<vantrel::PoolsDialog*>(QStringLiteral("dlgPools"));
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void PoolsTest::SamePoolOnlyScreensEachPool() {
    TestWindow t(BufferPath());
    auto* samePool = t.Find<QCheckBox>("chkSamePool");
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(!samePool->isVisibleTo(t.window.get()));  // a list file has no pools

    QVERIFY(t.Open(Scheme()));
    QVERIFY(samePool->isVisibleTo(t.window.get()));
    samePool->setChecked(true);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(t.Text("txtComparisons"), QStringLiteral("1482"));  // 2 pools of 38 primers

    const auto full = vantrel::test::CoreHits(Scheme(), 7, true);
    std::vector<vantrel::Hit> filtered;
    for (const vantrel::Hit& h : full.hits)
        if (full.primers.sites[static_cast<std::size_t>(h.first)].pool ==
            full.primers.sites[static_cast<std::size_t>(h.second)].pool)
            filtered.push_back(h);
    QVERIFY(!filtered.empty() && filtered.size() < full.hits.size());
    QVERIFY(t.window->results()->hits == filtered);

    samePool->setChecked(false);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(t.Text("txtComparisons"), QStringLiteral("2926"));
    QVERIFY(t.window->results()->hits == full.hits);
}

void PoolsTest::SplitShowsSavesAndHandsOverThePools() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(3);
    dialog->SetIterations(2000);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    QVERIFY(t.dialogs->boxes().empty());

    auto* amplicons = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"));
    auto* summary = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolSummary"));
    QCOMPARE(amplicons->rowCount(), 38);
    QCOMPARE(summary->rowCount(), 3);
    int total = 0;
    for (int row = 0; row < 3; ++row) total += summary->item(row, 1)->text().toInt();
    QCOMPARE(total, 38);
    const QString best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"))->text();
    QVERIFY2(best.startsWith(QStringLiteral("worst score ")), qPrintable(best));

    // Save Pools writes what vantrel-cli pools writes for the same request.
    const QString saved = dir_->filePath(QStringLiteral("split.bed"));
    t.dialogs->SetNextFileName(saved);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSavePools")),
                      Qt::LeftButton);
    QCOMPARE(vantrel::test::ReadBytes(saved),
             vantrel::test::RunCli({QStringLiteral("pools"), Scheme(), QStringLiteral("--pools"),
                                    QStringLiteral("3"), QStringLiteral("--iterations"),
                                    QStringLiteral("2000")}));

    // Used in the window, the split is what "Same pool only" screens.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnUsePools")),
                      Qt::LeftButton);
    QVERIFY(t.Find<QCheckBox>("chkSamePool")->isChecked());
    auto reread = vantrel::ReadPrimerTable(saved.toStdString(), vantrel::PrimerFileFormat::Bed);
    QVERIFY(reread.ok());
    for (int i = 0; i < reread->count(); ++i)
        QCOMPARE(t.window->primers().sites[static_cast<std::size_t>(i)].pool,
                 reread->sites[static_cast<std::size_t>(i)].pool);
}

void PoolsTest::StopEndsWithTheBestSplit() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnTime"))->setValue(3600);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("btnStopSplit"));
    QVERIFY(stop->isEnabled());
    auto* best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"));
    QTRY_VERIFY_WITH_TIMEOUT(best->text().contains(QStringLiteral("best so far")), 30000);
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(ended.wait(30000));
    QVERIFY(!stop->isEnabled());
    QCOMPARE(dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"))->rowCount(), 38);
    // A split is kept: Save Pools is offered.
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("btnSavePools"))->isEnabled());
}

void PoolsTest::PoolCountStartsFromTheFile_data() {
    QTest::addColumn<int>("filePools");  // 0: a list file
    QTest::addColumn<int>("expected");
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
        vantrel::test::WriteBytes(file, lines.join(QLatin1Char('\n')).toLatin1() + "\n");
    }
    TestWindow t(BufferPath());
    QVERIFY(t.Open(file));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->value(), expected);
}

void PoolsTest::AmpliconsSortNaturally() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(Scheme()));
    vantrel::PoolsDialog* dialog = OpenDialog(t);
    dialog->SetIterations(200);
    QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    auto* amplicons = dialog->findChild<QTableWidget*>(QStringLiteral("tblPoolAmplicons"));
    for (const int column : {0, 1}) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            amplicons->sortByColumn(column, order);
            QStringList shown;
            for (int r = 0; r < amplicons->rowCount(); ++r)
                shown << amplicons->item(r, column)->text();
            QStringList expected = shown;
            std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                const int c = vantrel::NaturalCompare(a, b);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            QCOMPARE(shown, expected);
        }
    }
    // WNVUS1_9 before WNVUS1_10, as a reader counts.
    amplicons->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(amplicons->item(8, 0)->text(), QStringLiteral("WNVUS1_9"));
    QCOMPARE(amplicons->item(9, 0)->text(), QStringLiteral("WNVUS1_10"));
}

VANTREL_UI_TEST_MAIN(PoolsTest)
#include "pools_test.moc"
