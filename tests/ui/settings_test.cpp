// What the window keeps between sessions (recent files, the last folder, the
// boxes' values, the "Maximum primers" setting), the offer to raise the limit
// for a list past it, and the user guide under Help.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "tests/ui/support.hpp"
#include "ui/user_guide.hpp"

using vantrel::test::DataPath;
using vantrel::test::RandomPanel;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

// Windows built on a buffer path in the same directory find what an earlier window kept there,
// while a window in a new directory starts from the defaults.
class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    // A new directory per test keeps each test's settings, recent files and panels apart from the
    // others.
    void init();

    void BoxesKeepTheirValuesBetweenSessions();
    void RecentFilesAndTheLastFolder();
    void ListPastTheLimitOffersToRaiseIt_data();
    void ListPastTheLimitOffersToRaiseIt();
    void MaximumPrimersSettingIsKept();
    void UserGuideIsTheReadmesWindowPart();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // The recent-files menu is read through each action's status tip, which is compared with full
    // file paths.
    static QStringList RecentNames(const TestWindow& t) {
        QStringList names;
        for (QAction* item : t.Find<QMenu>("mnuRecentFiles")->actions()) names << item->statusTip();
        return names;
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void SettingsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

void SettingsTest::BoxesKeepTheirValuesBetweenSessions() {
    {
        TestWindow t(BufferPath());
        QCOMPARE(t.Text("Salt"), QStringLiteral("0.085"));
        t.Find<QLineEdit>("Salt")->setText(QStringLiteral("0.05"));
        t.Find<QLineEdit>("Ct")->setText(QStringLiteral("2"));
        t.Find<QLineEdit>("dGTemp")->setText(QStringLiteral("25"));
        t.Find<QLineEdit>("txtMaxDeltaG")->setText(QStringLiteral("-9"));
        t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5.5"));
        t.Find<QLineEdit>("txtTailLeft")->setText(QStringLiteral("acgt.tg"));
        t.Find<QCheckBox>("chkThreePrimeEndsOnly")->setChecked(true);
    }
    {
        // The next session finds them; kept in the C form, shown in the locale's.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TestWindow t(BufferPath());
        // German is the default only while the window is built, yet its boxes still show "0,05",
        // so the kept values were put into the boxes in that locale during construction.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(t.Text("Salt"), QStringLiteral("0,05"));
        QCOMPARE(t.Text("Ct"), QStringLiteral("2"));
        QCOMPARE(t.Text("dGTemp"), QStringLiteral("25"));
        QCOMPARE(t.Text("txtMaxDeltaG"), QStringLiteral("-9"));
        // A box that was never typed in is restored empty.
        QCOMPARE(t.Text("txtMinTm"), QString());
        QCOMPARE(t.Find<QComboBox>("Combo1")->currentText(), QStringLiteral("5,5"));
        // The tails are texts, not numbers: kept as typed.
        QCOMPARE(t.Text("txtTailLeft"), QStringLiteral("acgt.tg"));
        QCOMPARE(t.Text("txtTailRight"), QString());
        QVERIFY(t.Find<QCheckBox>("chkThreePrimeEndsOnly")->isChecked());
        QVERIFY(!t.Find<QCheckBox>("chkDegenerateWorstCase")->isChecked());
    }
    // Another settings file (another user) starts from the defaults.
    QTemporaryDir other;
    TestWindow t(std::filesystem::path(other.path().toStdString()) / "buffer.txt");
    QCOMPARE(t.Text("Salt"), QStringLiteral("0.085"));
    QCOMPARE(t.Find<QComboBox>("Combo1")->currentText(), QStringLiteral("7"));
}

void SettingsTest::RecentFilesAndTheLastFolder() {
    QDir(dir_->path()).mkdir(QStringLiteral("panels"));
    QStringList files;
    // Ten small panels are made, more than the eight recent entries checked below.
    for (int i = 0; i < 10; ++i) {
        files << Path(QStringLiteral("panels/p%1.txt").arg(i));
        WriteBytes(files.back(), ">a\nACGTACGT\n");
    }
    {
        TestWindow t(BufferPath());
        QVERIFY(!t.Find<QMenu>("mnuRecentFiles")->isEnabled());
        for (const QString& file : files) QVERIFY(t.Open(file));
        QVERIFY(t.Open(files.at(3)));  // again: to the top, once
        // The newest file comes first, and the reopened p3 moves to the top without a second
        // entry, so the two oldest, p0 and p1, are dropped and p2 is kept as the eighth.
        QCOMPARE(RecentNames(t), (QStringList{files[3], files[9], files[8], files[7], files[6],
                                              files[5], files[4], files[2]}));
    }
    TestWindow t(BufferPath());
    // A new window built on the same buffer path finds the same eight entries.
    QCOMPARE(RecentNames(t).size(), 8);
    // The open dialog starts where the last file was opened.
    t.dialogs->SetNextFileName(QString());
    t.Trigger("mnuItemOpen");
    QCOMPARE(t.dialogs->openFolders().back(), Path(QStringLiteral("panels")));

    // A recent file opens from the menu; one that is gone is said so and dropped.
    t.Find<QMenu>("mnuRecentFiles")->actions().at(1)->trigger();
    QCOMPARE(t.window->primers().fileName, files.at(9).toStdString());
    // Entry 2 is p8, now deleted: triggering it shows one message box, removes it from the menu,
    // and leaves p9 loaded.
    QFile::remove(files.at(8));
    t.dialogs->ClearBoxes();
    t.Find<QMenu>("mnuRecentFiles")->actions().at(2)->trigger();
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QVERIFY(!RecentNames(t).contains(files.at(8)));
    QCOMPARE(t.window->primers().fileName, files.at(9).toStdString());
}

// The same question is answered yes in one row and no in the other.
void SettingsTest::ListPastTheLimitOffersToRaiseIt_data() {
    QTest::addColumn<bool>("raise");
    QTest::newRow("raised") << true;
    QTest::newRow("refused") << false;
}

void SettingsTest::ListPastTheLimitOffersToRaiseIt() {
    QFETCH(bool, raise);
    const QString big = Path(QStringLiteral("big.txt"));
    // The panel holds 1600 primers, which the question must name as past the limit of 1500.
    WriteBytes(big, RandomPanel(1600, 20, 3));
    TestWindow t(BufferPath());
    const QString small = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(small));

    // The answer and the file name are queued before the trigger, so that the open dialog and the
    // question take them.
    t.dialogs->SetNextAnswer(raise);
    t.dialogs->SetNextFileName(big);
    t.Trigger("mnuItemOpen");
    QCOMPARE(t.dialogs->questions().size(), 1);
    const QString question = t.dialogs->questions().front();
    QVERIFY2(question.contains(QStringLiteral("big.txt holds 1600 primers, more than the limit "
                                              "of 1500")),
             qPrintable(question));
    // The list past the limit is put as a question only, never as a message box.
    QVERIFY(t.dialogs->boxes().empty());
    // Raised, the list is loaded; refused, the one loaded before stays.
    QCOMPARE(t.window->primers().count(), raise ? 1600 : 40);
    QCOMPARE(t.Text("Text2"), raise ? QStringLiteral("1600") : QStringLiteral("40"));

    // The raise holds for this window only: a new window asks again.
    QTemporaryDir otherDir;
    TestWindow next(std::filesystem::path(otherDir.path().toStdString()) / "buffer.txt");
    next.Open(big);
    // A new window in another directory asks again and, here, loads nothing.
    QVERIFY(next.window->primers().empty());
    QCOMPARE(next.dialogs->questions().size(), 1);
}

// A limit of 2000 set through Maximum primers must apply in the next session, and cancelling that
// dialog must leave it in place.
void SettingsTest::MaximumPrimersSettingIsKept() {
    const QString big = Path(QStringLiteral("big.txt"));
    WriteBytes(big, RandomPanel(1600, 20, 3));
    {
        TestWindow t(BufferPath());
        t.dialogs->SetNextNumber(2000);
        t.Trigger("mnuItemMaxPrimers");
        QVERIFY(t.Open(big));
        QVERIFY(t.dialogs->questions().size() == 1);  // the setting's own question only
    }
    TestWindow t(BufferPath());
    QVERIFY(t.Open(big));
    // With the kept limit of 2000, the 1600-primer list opens with no question.
    QVERIFY(t.dialogs->questions().empty());
    // Cancelled, the setting stays.
    t.dialogs->SetNextNumber(std::nullopt);
    t.Trigger("mnuItemMaxPrimers");
    QVERIFY(t.Open(big));
    // The one question is the setting's own dialog, and the list still loads because the limit
    // stays at 2000.
    QCOMPARE(t.dialogs->questions().size(), 1);
    QCOMPARE(t.window->primers().count(), 1600);
}

// UserGuideText must be exactly the README's section from "## The window" up to the next "## "
// heading, and the Help window must show it and close on Escape.
void SettingsTest::UserGuideIsTheReadmesWindowPart() {
    QFile readme(QStringLiteral(VANTREL_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The +1 puts start on that heading's '#'. If the heading is missing, indexOf gives -1 and
    // start becomes 0, which the check below refuses.
    const qsizetype start = text.indexOf(QStringLiteral("\n## The window\n")) + 1;
    // Searching from start+3 skips this heading's own text, and the +1 puts end on the next
    // heading's '#', so the section keeps its final newline; with no later heading, end is 0 and
    // the check fails.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 3) + 1;
    QVERIFY(start > 0 && end > start);
    QCOMPARE(vantrel::UserGuideText(), text.mid(start, end - start));

    TestWindow t(BufferPath());
    t.Trigger("mnuItemUserGuide");
    auto* guide = t.window->findChild<QTextBrowser*>(QStringLiteral("txtUserGuide"));
    QVERIFY(guide != nullptr);
    QVERIFY(guide->window()->isVisible());
    // The shown plain text starts with the heading's words, without its "## " marks.
    QVERIFY(guide->toPlainText().startsWith(QStringLiteral("The window")));
    QVERIFY(guide->toPlainText().contains(QStringLiteral("Cancel opens a small window")));
    // The whole window, in its own words; nothing about building the program.
    for (const char* topic :
         {"Split into Pools", "Use These Pools", "BED", "TSV", "CSV", "Primer files", "Score",
          "melting temperature", "free energy", "Forward tail", "Reverse tail", "Same pool only",
          "Export Hits", "Maximum Primers", "PCR conditions"})
        QVERIFY2(guide->toPlainText().contains(QString::fromUtf8(topic)), topic);
    // Each build word is reported by name if it appears anywhere in the shown guide.
    for (const char* build : {"make ", "bench", "cmake", "CMake", "build"})
        QVERIFY2(!guide->toPlainText().contains(QLatin1String(build)), build);

    // Escape closes it, as the Close button does.
    QPointer<QWidget> window = guide->window();
    // The window is made active and the browser given focus, so the Escape key reaches the guide.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    guide->setFocus();
    QTest::keyClick(guide, Qt::Key_Escape);
    // The check accepts the window either destroyed or only hidden.
    QTRY_VERIFY(window.isNull() || !window->isVisible());
}

// The moc file is included because the Q_OBJECT class is declared in this .cpp file.
VANTREL_UI_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
