// Tools/Choose Primers: one candidate per target and its pool, in the window.
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "tests/ui/support.hpp"
#include "ui/choose_dialog.hpp"

using vantrel::test::TestWindow;

namespace {

// The candidate file is reached from the fixture folder through a relative "../pools" path.
QString Candidates() {
    return vantrel::test::FixturePath(QStringLiteral("../pools/ecoli_12.boulder"));
}

}  // namespace

class ChooseTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test slot, so every test gets a new temporary folder for its buffer file
    // and saved tables.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void ChoosesShowsAndSaves();
    void AFileItCannotReadLeavesTheChoiceShown();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    static vantrel::ChooseDialog* OpenDialog(TestWindow& t) {
        t.Trigger("mnuItemChoosePrimers");
        return t.window->findChild<vantrel::ChooseDialog*>(QStringLiteral("dlgChoose"));
    }
    // The spy exists before the click, so an emission made during the click is still caught. The
    // call waits up to 60 seconds and is true only if choiceEnded fired.
    static bool Choose(vantrel::ChooseDialog* dialog, const QString& file) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtCandidates"))->setText(file);
        QSignalSpy ended(dialog, &vantrel::ChooseDialog::choiceEnded);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnChoose")),
                          Qt::LeftButton);
        return ended.wait(60000);
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void ChooseTest::ChoosesShowsAndSaves() {
    TestWindow t(BufferPath());
    vantrel::ChooseDialog* dialog = OpenDialog(t);  // no panel needs to be loaded
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    dialog->findChild<QSpinBox*>(QStringLiteral("spnChoosePools"))->setValue(3);
    dialog->SetIterations(400);
    QVERIFY(Choose(dialog, Candidates()));
    // A successful choice raises no message box.
    QVERIFY(t.dialogs->boxes().empty());

    auto* chosen = dialog->findChild<QTableWidget*>(QStringLiteral("tblChosenPrimers"));
    auto* summary = dialog->findChild<QTableWidget*>(QStringLiteral("tblChooseSummary"));
    // The 24 rows name only 12 distinct targets, and the pool counts in the summary add up to 12,
    // so each target is counted in exactly one pool.
    QCOMPARE(chosen->rowCount(), 24);
    QCOMPARE(summary->rowCount(), 3);
    std::set<QString> targets;
    for (int row = 0; row < chosen->rowCount(); ++row) targets.insert(chosen->item(row, 0)->text());
    QCOMPARE(targets.size(), std::size_t{12});
    int total = 0;
    for (int row = 0; row < 3; ++row) total += summary->item(row, 1)->text().toInt();
    QCOMPARE(total, 12);
    const QString best = dialog->findChild<QLabel*>(QStringLiteral("lblChooseBest"))->text();
    QVERIFY2(best.contains(QStringLiteral("of 12 targets kept their first candidate")),
             qPrintable(best));

    // Save writes the command line's table: a header and a row per chosen primer.
    const QString saved = dir_->filePath(QStringLiteral("chosen.tsv"));
    t.dialogs->SetNextFileName(saved);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSaveChoice")),
                      Qt::LeftButton);
    // Splitting on line ends gives the header, one piece per chosen row and a final empty piece.
    const QList<QByteArray> lines = vantrel::test::ReadBytes(saved).split('\n');
    QCOMPARE(lines.size(), 26);  // and the empty piece after the last line end
    QCOMPARE(lines[0], QByteArray("target\tcandidate\tname\tsequence\tpool"));
    // The saved name in the first row matches the table's first row, so the file follows the order
    // shown.
    QCOMPARE(lines[1].split('\t')[2], chosen->item(0, 2)->text().toUtf8());
    // Saved, it closes without asking.
    dialog->reject();
    QVERIFY(!dialog->isVisible());
}

void ChooseTest::AFileItCannotReadLeavesTheChoiceShown() {
    TestWindow t(BufferPath());
    vantrel::ChooseDialog* dialog = OpenDialog(t);
    dialog->SetIterations(200);
    QVERIFY(Choose(dialog, Candidates()));
    auto* chosen = dialog->findChild<QTableWidget*>(QStringLiteral("tblChosenPrimers"));
    QCOMPARE(chosen->rowCount(), 24);
    const QString first = chosen->item(0, 2)->text();

    // The file holds one readable record and one whose ID carries markup and which returned no
    // pair.
    const QString failed = dir_->filePath(QStringLiteral("failed.out"));
    QFile file(failed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "SEQUENCE_ID=ok\nPRIMER_LEFT_0_SEQUENCE=ACGTAGCTAG\nPRIMER_RIGHT_0_SEQUENCE="
        "TTGACGATCA\n=\nSEQUENCE_ID=gone <b>x</b>\nPRIMER_PAIR_NUM_RETURNED=0\n=\n");
    file.close();
    // Each bad source (this file, a folder, a character device) must raise exactly one box and
    // leave all 24 rows and the first name as they were.
    for (const QString& path : {failed, dir_->path(), QStringLiteral("/dev/null")}) {
        t.dialogs->ClearBoxes();
        QVERIFY(Choose(dialog, path));
        QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
        QCOMPARE(chosen->rowCount(), 24);
        QCOMPARE(chosen->item(0, 2)->text(), first);
    }
    // Boxes are cleared at the start of each round, so the box read here comes from the last
    // source, /dev/null.
    QVERIFY2(t.dialogs->boxes()[0].text.contains(QStringLiteral("character device")),
             qPrintable(t.dialogs->boxes()[0].text));
    // Not saved: closing asks, and No keeps it open.
    t.dialogs->SetNextAnswer(false);
    dialog->reject();
    // Still visible means the refused question kept the unsaved choice open.
    QVERIFY(dialog->isVisible());
}

VANTREL_UI_TEST_MAIN(ChooseTest)
#include "choose_test.moc"
