// The main window: its start-up state, File/Open, the refusals of a screen,
// which commands a run holds, and the life of the report buffer file.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <map>

#include "core/primers/read_primers.hpp"
#include "tests/ui/support.hpp"

using vantrel::MessageKind;
using vantrel::test::DataPath;
using vantrel::test::RandomPanel;
using vantrel::test::ReadBytes;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

// A Qt Test fixture: the private slots run as test functions, and Qt Test calls init before each
// one, including each row of a data-driven test. Every test therefore starts with a new temporary
// directory and builds its own window.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Replacing dir_ destroys the previous QTemporaryDir, which by default removes its folder.
    // Buffer files and panels written by one test or data row never reach the next.
    void init();

    void StartUpState();
    void ThresholdListHoldsMinus20To20();
    void AccessibleNamesAndKeyboard();
    void OpenLoadsTheChosenFile();
    void DismissedDialogReadsTheLastFileAgain();
    void FailedLoadChangesNothing_data();
    void FailedLoadChangesNothing();
    void DismissedDialogWithNoFileEverChosen();
    void NonNumberInputRefusesTheScreen_data();
    void NonNumberInputRefusesTheScreen();
    void CommandsHeldWhileAScreenRuns();
    void BufferFileLifeCycle();
    void BufferFolderMissing();
    void OpenAfterAScreenMarksItsResults();
    void KeyboardOrderAndKeys();
    void FitsSmallScreens();

  private:
    // The buffer path handed to each TestWindow lies inside the current test's temporary
    // directory, so std::filesystem can check the file's existence and size directly.
    // BufferFolderMissing builds a sibling path under a folder that is never created.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // Held through a unique_ptr so init can swap in a fresh directory for each test.
    std::unique_ptr<QTemporaryDir> dir_;
};

void MainWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

// Checks the window as built, before any file is opened. All four buttons are off, the input boxes
// hold their defaults, and the report pane is empty.
void MainWindowTest::StartUpState() {
    TestWindow t(BufferPath());
    QCOMPARE(t.window->windowTitle(), QStringLiteral("Vantrel Check"));

    struct Button {
        const char* name;
        const char* caption;
    };
    // Each entry pairs an object name with the caption the user reads; QVERIFY2 prints the name so
    // a failure points at the widget.
    for (const Button& b : {Button{"Vantrel_Check", "Primer Dimer Screen"},
                            Button{"HairpinCompare", "Hairpin Screen"},
                            Button{"cmdCancel", "Cancel"}, Button{"SaveDataButton", "SAVE DATA"}}) {
        auto* button = t.Find<QPushButton>(b.name);
        QVERIFY2(button != nullptr, b.name);
        // The caption as shown; the "&" marks its access key.
        QCOMPARE(QString(button->text()).remove(QLatin1Char('&')), QString::fromLatin1(b.caption));
        // No command button can start or save anything until a file is loaded.
        QVERIFY2(!button->isEnabled(), b.name);
    }

    struct Box {
        const char* name;
        const char* text;
        bool readOnly;
    };
    // The three inputs carry default values, and the three counters are read-only and empty. All
    // six stay enabled, so the counters remain readable and selectable.
    for (const Box& b :
         {Box{"Salt", "0.085", false}, Box{"Ct", "1.0", false}, Box{"dGTemp", "37.0", false},
          Box{"txtHits", "", true}, Box{"Text2", "", true}, Box{"txtComparisons", "", true}}) {
        auto* box = t.Find<QLineEdit>(b.name);
        QVERIFY2(box != nullptr, b.name);
        QCOMPARE(box->text(), QString::fromLatin1(b.text));
        QCOMPARE(box->isReadOnly(), b.readOnly);
        QVERIFY2(box->isEnabled(), b.name);
        // The size is compared exactly, so a font given as 12 points passes while one set in
        // pixels or another size fails.
        QVERIFY2(box->font().bold() && box->font().pointSizeF() == 12.0, b.name);
        // Only the horizontal bits are masked in, so any vertical alignment flag the box carries
        // does not affect the comparison.
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    struct Label {
        const char* name;
        const char* caption;
    };
    // Label2's caption is expected to be empty at start-up, though it is bold.
    for (const Label& l :
         {Label{"Label1", "Minimum SCORE Requirement"}, Label{"Label2", ""},
          Label{"Label3", "# of Sequences"}, Label{"Label4", "# of Hits"},
          Label{"Label5", "Na+ (Molar)"}, Label{"Label6", "Total Strand Conc (micromolar)"},
          Label{"Label7", "Temp for dG calc (oC)"}}) {
        auto* label = t.Find<QLabel>(l.name);
        QVERIFY2(label != nullptr, l.name);
        // As it reads: the '&' only marks the access key.
        QCOMPARE(label->text().remove(QLatin1Char('&')), QString::fromLatin1(l.caption));
    }
    QVERIFY(t.Find<QLabel>("Label2")->font().bold());
    // The file-name label stays hidden until a load succeeds, while the progress bar is shown from
    // the start.
    QVERIFY(!t.Find<QLabel>("lblFileName")->isVisible());
    QVERIFY(t.Find<QProgressBar>("ProgressBar1")->isVisible());

    auto* pane = t.Find<QPlainTextEdit>("RichTextBox1");
    QVERIFY(pane != nullptr);
    QVERIFY(pane->toPlainText().isEmpty());
    QCOMPARE(pane->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(pane->font().pointSizeF(), 9.75);
    // QFontInfo reports the font actually resolved, so this fails on a system that substitutes a
    // proportional face for the requested family.
    QVERIFY2(QFontInfo(pane->font()).fixedPitch(), "the drawings need a fixed-pitch face");

    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
    };
    // Menu captions are compared with their '&' kept, so the position of each access key is fixed
    // here. Save As alone starts disabled.
    for (const Item& i :
         {Item{"mnuItemOpen", "&Open", true}, Item{"mnuItemSaveAs", "&SaveAs", false},
          Item{"nmuItemPrint", "&Print", true}, Item{"mnuItemExit", "E&xit", true},
          Item{"mnuItemAbout", "&About", true}}) {
        auto* action = t.Find<QAction>(i.name);
        QVERIFY2(action != nullptr, i.name);
        QCOMPARE(action->text(), QString::fromLatin1(i.caption));
        QCOMPARE(action->isEnabled(), i.enabled);
    }
    // Menu titles are compared with their '&' in place as well.
    QCOMPARE(t.Find<QMenu>("mnuItemFile")->title(), QStringLiteral("&File"));
    QCOMPARE(t.Find<QMenu>("mnuItemHelp")->title(), QStringLiteral("&Help"));
}

// The threshold list must run from -20 to 20 in order, with "7" in the edit field.
void MainWindowTest::ThresholdListHoldsMinus20To20() {
    TestWindow t(BufferPath());
    auto* combo = t.Find<QComboBox>("Combo1");
    QVERIFY(combo != nullptr);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->currentText(), QStringLiteral("7"));
    QCOMPARE(combo->count(), 41);
    // Item i must read i - 20: index 0 is "-20", index 20 is "0", and index 40 is "20".
    for (int i = 0; i < 41; ++i) QCOMPARE(combo->itemText(i), QString::number(i - 20));
}

void MainWindowTest::AccessibleNamesAndKeyboard() {
    TestWindow t(BufferPath());
    struct Named {
        const char* name;
        const char* accessible;
    };
    // Each input's accessible name matches the caption of its label, and the report pane is named
    // "Report".
    for (const Named& n :
         {Named{"Combo1", "Minimum SCORE Requirement"}, Named{"Salt", "Na+ (Molar)"},
          Named{"Ct", "Total Strand Conc (micromolar)"}, Named{"dGTemp", "Temp for dG calc (oC)"},
          Named{"txtHits", "# of Hits"}, Named{"Text2", "# of Sequences"},
          Named{"RichTextBox1", "Report"}}) {
        auto* widget = t.Find<QWidget>(n.name);
        QVERIFY2(widget != nullptr, n.name);
        QCOMPARE(widget->accessibleName(), QString::fromLatin1(n.accessible));
    }
    // These three only need some accessible name; its wording is not fixed.
    for (const char* name : {"txtComparisons", "ProgressBar1", "lblFileName"}) {
        QVERIFY2(!t.Find<QWidget>(name)->accessibleName().isEmpty(), name);
    }

    // Every button takes the focus and answers Enter.
    QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
    // The bitwise test passes for StrongFocus as well as TabFocus, since both contain the tab bit.
    for (const char* name : {"Vantrel_Check", "HairpinCompare", "cmdCancel", "SaveDataButton"}) {
        QCOMPARE(t.Find<QPushButton>(name)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    // The spy is attached before the key press so a screen that ends quickly still records its
    // signal.
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    auto* hairpin = t.Find<QPushButton>("HairpinCompare");
    hairpin->setFocus();
    QTest::keyClick(hairpin, Qt::Key_Return);
    QVERIFY(t.window->running());
    // The test waits up to 30000 ms for the screen to end, so the run is over before the window is
    // destroyed when t leaves scope.
    QVERIFY(ended.wait(30000));
}

// One successful open must update the count, the file-name label, the screen buttons and the
// loaded primer list, and nothing else.
void MainWindowTest::OpenLoadsTheChosenFile() {
    TestWindow t(BufferPath());
    const QString path = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(path));
    // The primer list file stays the dialog's first choice.
    QCOMPARE(t.dialogs->filters().size(), 1);
    QCOMPARE(t.dialogs->filters().front().split(QStringLiteral(";;")).front(),
             QStringLiteral("Sequence files (*.txt)"));
    QCOMPARE(t.Text("Text2"), QStringLiteral("40"));
    auto* fileName = t.Find<QLabel>("lblFileName");
    QVERIFY(fileName->isVisible());
    QCOMPARE(fileName->text(), path);
    QVERIFY(t.Find<QPushButton>("Vantrel_Check")->isEnabled());
    QVERIFY(t.Find<QPushButton>("HairpinCompare")->isEnabled());
    // The first record name in the fixture must become the first primer name.
    QCOMPARE(t.window->primers().names.front(), std::string("nCoV-2019_1_LEFT"));
    QCOMPARE(t.window->primers().fileName, path.toStdString());
    // Nothing else moves: no report, no counters, saving still off.
    QVERIFY(t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText().isEmpty());
    QVERIFY(t.Text("txtHits").isEmpty());
    QVERIFY(!t.Find<QPushButton>("SaveDataButton")->isEnabled());
    QVERIFY(!t.Find<QPushButton>("cmdCancel")->isEnabled());
}

// The file is rewritten between the two opens, and the count then moves from 1 to 2. That shows a
// dismissed dialog makes the window read the last file from disk again rather than reuse what it
// loaded before.
void MainWindowTest::DismissedDialogReadsTheLastFileAgain() {
    TestWindow t(BufferPath());
    const QString path = dir_->filePath(QStringLiteral("panel.txt"));
    // Records use CRLF line ends here and in the other panels this file writes.
    WriteBytes(path, ">a\r\nACGTACGT\r\n");
    QVERIFY(t.Open(path));
    QCOMPARE(t.Text("Text2"), QStringLiteral("1"));

    WriteBytes(path, ">a\r\nACGTACGT\r\n>b\r\nTTTTGGGG\r\n");
    QVERIFY(t.Open(QString()));  // the dialog dismissed
    QCOMPARE(t.Text("Text2"), QStringLiteral("2"));
    QCOMPARE(t.window->primers().fileName, path.toStdString());
}

// Each row gives the bytes of a bad file and the code its error message must start with. The
// overlong row puts 32768 bases on one line.
void MainWindowTest::FailedLoadChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");  // empty name: the file does not exist
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << QByteArray() << 2;
    QTest::newRow("no sequence at all")
        << QByteArray("\r\n>only a name\r\n  \r\n") << static_cast<int>(vantrel::kNoSequences);
    QTest::newRow("overlong sequence") << (">long\r\n" + QByteArray(32768, 'A') + "\r\n")
                                       << static_cast<int>(vantrel::kSequenceTooLong);
}

// A good file is loaded and its primer list saved first. After a failed open, the test checks for
// one error box, an unchanged list, unchanged counters and label, and screen buttons that are
// still enabled.
void MainWindowTest::FailedLoadChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    TestWindow t(BufferPath());
    const QString good = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(good));
    const vantrel::PrimerList before = t.window->primers();

    const QString bad = dir_->filePath(QStringLiteral("bad.txt"));
    // Nothing is written for the empty row, so bad.txt does not exist in the fresh directory and
    // the open fails as a missing file.
    if (!content.isEmpty()) WriteBytes(bad, content);
    QVERIFY(!t.Open(bad));

    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const auto& box = t.dialogs->boxes().front();
    QCOMPARE(box.kind, MessageKind::Error);
    QCOMPARE(box.title, QStringLiteral("Error"));
    // The message must begin with the code and ": ", for example "2: " for the missing file, and
    // must name the failing path.
    QVERIFY2(box.text.startsWith(QString::number(code) + QStringLiteral(": ")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(bad), qPrintable(box.text));

    // PrimerList is compared as a whole with its operator==, so any field changed by the failed
    // read fails the test.
    QVERIFY(t.window->primers() == before);
    QCOMPARE(t.Text("Text2"), QStringLiteral("40"));
    QCOMPARE(t.Find<QLabel>("lblFileName")->text(), good);
    QVERIFY(t.Find<QPushButton>("Vantrel_Check")->isEnabled());
    QVERIFY(t.Find<QPushButton>("HairpinCompare")->isEnabled());

    // The file was released: it can be replaced and read at once.
    WriteBytes(bad, ">x\r\nACGT\r\n");
    // Writing the same name and reading it again must succeed right away, with a count of one
    // record.
    QVERIFY(t.Open(bad));
    QCOMPARE(t.Text("Text2"), QStringLiteral("1"));
}

// With no file chosen earlier, dismissing the dialog has nothing to fall back on. It reports
// kNoFileName and leaves the list empty, the screen off and the label hidden.
void MainWindowTest::DismissedDialogWithNoFileEverChosen() {
    TestWindow t(BufferPath());
    QVERIFY(!t.Open(QString()));
    QCOMPARE(t.dialogs->boxes().front().title, QStringLiteral("Error"));
    QVERIFY(
        t.dialogs->boxes().front().text.startsWith(QString::number(vantrel::kNoFileName) + ": "));
    QVERIFY(t.window->primers().empty());
    QVERIFY(!t.Find<QPushButton>("Vantrel_Check")->isEnabled());
    QVERIFY(!t.Find<QLabel>("lblFileName")->isVisible());
}

// Each row gives the input's object name, the text put in it, the caption the refusal must quote,
// and the button pressed. The texts are a word, an empty string, a comma decimal, a number with a
// unit, and another word.
void MainWindowTest::NonNumberInputRefusesTheScreen_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("threshold, dimer") << QByteArray("Combo1") << "seven"
                                      << "Minimum SCORE Requirement" << QByteArray("Vantrel_Check");
    QTest::newRow("threshold, hairpin")
        << QByteArray("Combo1") << ""
        << "Minimum SCORE Requirement" << QByteArray("HairpinCompare");
    QTest::newRow("salt") << QByteArray("Salt") << "0,085"
                          << "Na+ (Molar)" << QByteArray("Vantrel_Check");
    QTest::newRow("strand concentration")
        << QByteArray("Ct") << "1 uM"
        << "Total Strand Conc (micromolar)" << QByteArray("HairpinCompare");
    QTest::newRow("temperature") << QByteArray("dGTemp") << "warm"
                                 << "Temp for dG calc (oC)" << QByteArray("Vantrel_Check");
}

// A good dimer screen runs first so there is a report to protect. Then one input gets text that is
// not a number and a screen is tried.
void MainWindowTest::NonNumberInputRefusesTheScreen() {
    QFETCH(QByteArray, box);
    QFETCH(QString, text);
    QFETCH(QString, boxName);
    QFETCH(QByteArray, button);
    TestWindow t(BufferPath());
    QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
    // Saved before the bad input, so the comparison below can show that the refused screen left
    // the buffer byte for byte.
    QVERIFY(t.RunScreen("Vantrel_Check"));
    const QByteArray report = ReadBytes(t.window->bufferPath());
    QVERIFY(!report.isEmpty());

    // The threshold is an editable QComboBox and is set through its edit text; the other inputs
    // are QLineEdits.
    if (box == "Combo1") {
        t.Find<QComboBox>(box.constData())->setCurrentText(text);
    } else {
        t.Find<QLineEdit>(box.constData())->setText(text);
    }
    t.Click(button.constData());

    QVERIFY(!t.window->running());
    // Exactly one box: the earlier successful screen raised none, and the refusal raises one.
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const QString message = t.dialogs->boxes().front().text;
    // The message must contain the box's caption and the offending text in double quotes, for
    // example "0,085" for the salt row.
    QVERIFY2(
        message.contains(boxName) && message.contains(QLatin1Char('"') + text + QLatin1Char('"')),
        qPrintable(message));
    // The last report stands.
    QCOMPARE(ReadBytes(t.window->bufferPath()), report);
    // The hit count from the earlier screen is still shown.
    QCOMPARE(t.Text("txtHits"), QStringLiteral("5"));
}

// Records which commands are enabled at each step: before any file, after an open, during a
// screen, and after it ends. A second screen checks that the save commands are held again and
// given back.
void MainWindowTest::CommandsHeldWhileAScreenRuns() {
    TestWindow t(BufferPath());
    // Menu items are QActions, not widgets, so the lookup tries QAction first and falls back to
    // QWidget when Find finds no action by that name.
    const auto enabled = [&](const char* name) {
        if (auto* action = t.Find<QAction>(name)) return action->isEnabled();
        return t.Find<QWidget>(name)->isEnabled();
    };
    const char* const names[] = {"Vantrel_Check",  "HairpinCompare", "cmdCancel",
                                 "SaveDataButton", "mnuItemSaveAs",  "mnuItemOpen",
                                 "nmuItemPrint",   "mnuItemExit",    "mnuItemAbout",
                                 "Combo1",         "Salt",           "Ct",
                                 "dGTemp"};
    // Builds the names of enabled commands in array order, joined by spaces. One QCOMPARE then
    // shows the whole difference when the state is wrong.
    const auto states = [&] {
        QStringList on;
        for (const char* name : names)
            if (enabled(name)) on << QString::fromLatin1(name);
        return on.join(QLatin1Char(' '));
    };
    const QString inputs = QStringLiteral("Combo1 Salt Ct dGTemp");
    // With no file loaded, only Open, Print, Exit, About and the four inputs are enabled.
    QCOMPARE(states(), "mnuItemOpen nmuItemPrint mnuItemExit mnuItemAbout " + inputs);

    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    WriteBytes(panel, RandomPanel(300, 40, 7));
    QVERIFY(t.Open(panel));
    // A loaded file turns on both screen buttons; Cancel and the save commands stay off.
    QCOMPARE(states(),
             "Vantrel_Check HairpinCompare mnuItemOpen nmuItemPrint mnuItemExit "
             "mnuItemAbout " +
                 inputs);
    QVERIFY(t.Find<QLabel>("lblFileName")->isVisible());

    t.window->SetEngine(vantrel::Engine::Reference, 1);
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    QVERIFY(t.window->running());
    // While the screen runs, only Cancel, Exit, About and the inputs remain enabled.
    QCOMPARE(states(), "cmdCancel mnuItemExit mnuItemAbout " + inputs);
    // Held commands do nothing even when reached another way.
    t.Click("HairpinCompare");
    t.Trigger("mnuItemOpen");
    QVERIFY(t.dialogs->filters().size() == 1);  // no second open dialog
    QVERIFY(ended.wait(60000));
    const QString afterRun =
        "Vantrel_Check HairpinCompare cmdCancel SaveDataButton mnuItemSaveAs "
        "mnuItemOpen nmuItemPrint mnuItemExit mnuItemAbout " +
        inputs;
    // After a screen every command is enabled, including Save Data and Save As.
    QCOMPARE(states(), afterRun);
    QCOMPARE(ended.size(), 1);

    // A second screen holds the save commands too, and gives them back.
    t.Click("HairpinCompare");
    QVERIFY(t.window->running());
    QCOMPARE(states(), "cmdCancel mnuItemExit mnuItemAbout " + inputs);
    QVERIFY(ended.wait(60000));
    QCOMPARE(states(), afterRun);
}

void MainWindowTest::BufferFileLifeCycle() {
    const auto path = BufferPath();
    {
        // Building the window creates the buffer file at once, empty.
        TestWindow t(path);
        QVERIFY(std::filesystem::exists(path));
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t{0});

        QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
        QVERIFY(t.RunScreen("Vantrel_Check"));
        // A screen with hits writes its report into the file.
        QVERIFY(std::filesystem::file_size(path) > 0);

        // A screen without hits empties it; the pane's message is not in it.
        t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("20"));
        // At threshold 20, the top of the list, the hairpin screen on this fixture finds nothing.
        // The file is emptied while the pane shows the no-hits message.
        QVERIFY(t.RunScreen("HairpinCompare"));
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t{0});
        QCOMPARE(t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText(),
                 QStringLiteral("NO HAIRPIN HITS FOR THIS Score NUMBER!!!"));
        QCOMPARE(t.Text("txtHits"), QStringLiteral("0"));

        // The close box ends the program: the file goes, the other windows close.
        t.Click("cmdCancel");
        // Cancel opens frmCancel and About opens frmSplash. QPointer turns null if a window is
        // deleted, so the checks after closing accept a window that is either gone or hidden.
        t.Trigger("mnuItemAbout");
        QPointer<QWidget> cancel = t.window->findChild<QWidget*>(QStringLiteral("frmCancel"));
        QPointer<QWidget> about = t.window->findChild<QWidget*>(QStringLiteral("frmSplash"));
        QVERIFY(cancel != nullptr && cancel->isVisible());
        QVERIFY(about != nullptr && about->isVisible());
        // Closing the main window removes the buffer file.
        t.window->close();
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(cancel.isNull() || !cancel->isVisible());
        QVERIFY(about.isNull() || !about->isVisible());
    }
    {
        // File/Exit before any screen removes it as well.
        TestWindow t(path);
        QVERIFY(std::filesystem::exists(path));
        // Exit must hide the window and remove the file even though no screen ever ran.
        t.Trigger("mnuItemExit");
        QVERIFY(!t.window->isVisible());
        QVERIFY(!std::filesystem::exists(path));
    }
    {
        // By default the file is the running program's own, in a folder only
        // the user may enter, made under an unpredictable name in $TMPDIR.
        const QByteArray tmp = qgetenv("TMPDIR");
        // XDG_RUNTIME_DIR is cleared and TMPDIR pointed at the test directory, so the window's
        // default buffer location falls inside it.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", dir_->path().toUtf8());
        // Built with no buffer path, so the window picks its own location. The environment is
        // restored right after construction.
        vantrel::MainWindow window(std::make_unique<vantrel::test::ScriptedDialogs>());
        qputenv("TMPDIR", tmp);
        // XDG_RUNTIME_DIR is restored only if it held a value before; an empty one stays unset.
        if (!runtime.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtime);
        const auto own = window.bufferPath();
        const auto folder = own.parent_path();
        // The file's grandparent is the test directory, so the window made exactly one folder of
        // its own in TMPDIR.
        QCOMPARE(folder.parent_path(), std::filesystem::path(dir_->path().toStdString()));
        // Masking with perms::all and expecting owner_all means mode 0700: the owner has read,
        // write and search, and group and others have nothing.
        QCOMPARE(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_all);
        // The folder name must not contain the process id.
        QVERIFY(!QString::fromStdString(folder.filename().string())
                     .contains(QString::number(QCoreApplication::applicationPid())));
        QVERIFY(std::filesystem::exists(own));
        window.close();
        // Closing removes the whole folder, not only the file.
        QVERIFY(!std::filesystem::exists(folder));
    }
}

// The buffer path lies under a folder that does not exist, so creating the file fails from the
// start.
void MainWindowTest::BufferFolderMissing() {
    const auto path = BufferPath().parent_path() / "no such folder" / "buffer.txt";
    TestWindow t(path);
    // QTRY_COMPARE keeps processing events until the box appears or its default timeout passes,
    // since the error may be reported after construction returns.
    QTRY_COMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QCOMPARE(t.dialogs->boxes().front().title, QStringLiteral("Error"));
    QVERIFY(t.dialogs->boxes().front().text.startsWith(QStringLiteral("2: ")));

    // A screen tries again, says why it cannot start, and changes nothing.
    QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
    // Starting a screen tries the buffer again. It must fail with a second "2: " box, start no
    // run, keep the button enabled and leave Save Data off.
    t.Click("Vantrel_Check");
    QVERIFY(!t.window->running());
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{2});
    QVERIFY(t.dialogs->boxes().back().text.startsWith(QStringLiteral("2: ")));
    QVERIFY(t.Find<QPushButton>("Vantrel_Check")->isEnabled());
    QVERIFY(!t.Find<QPushButton>("SaveDataButton")->isEnabled());
}

void MainWindowTest::OpenAfterAScreenMarksItsResults() {
    TestWindow t(BufferPath());
    auto* tabs = t.Find<QTabWidget>("tabsResults");
    // Captures the tab widget by pointer and reads every tab caption in order.
    const auto captions = [tabs] {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        return texts;
    };
    const QStringList plain{QStringLiteral("Report"), QStringLiteral("Hits"),
                            QStringLiteral("Matrix")};
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(ncov));
    // The window title puts the open file's name first.
    QCOMPARE(t.window->windowTitle(), QStringLiteral("ncov_40.txt - Vantrel Check"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(captions(), plain);

    // Another file: its name in the title, the results named for theirs.
    const QString other = dir_->filePath(QStringLiteral("other.txt"));
    WriteBytes(other, ">a\r\nACGTACGTAC\r\n>b\r\nGGGGCCCCAA\r\n");
    QVERIFY(t.Open(other));
    QCOMPARE(t.window->windowTitle(), QStringLiteral("other.txt - Vantrel Check"));
    // After opening other.txt, the existing results keep their content and each tab names
    // ncov_40.txt as their source.
    QCOMPARE(captions(), (QStringList{QStringLiteral("Report (from ncov_40.txt)"),
                                      QStringLiteral("Hits (from ncov_40.txt)"),
                                      QStringLiteral("Matrix (from ncov_40.txt)")}));
    QVERIFY(!t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText().isEmpty());

    // The first file again, or a screen of the new one: the results are the open file's.
    QVERIFY(t.Open(ncov));
    // Reopening the source file removes the suffix without running a new screen.
    QCOMPARE(captions(), plain);
    QVERIFY(t.Open(other));
    QVERIFY(t.RunScreen("HairpinCompare"));
    // A screen of the newly opened file also clears the suffix.
    QCOMPARE(captions(), plain);
    QCOMPARE(t.window->windowTitle(), QStringLiteral("other.txt - Vantrel Check"));
}

// Checks tab order, access keys, menu shortcuts and the Ctrl+digit keys. The window is shown and
// activated because focus changes and key handling need an active window.
void MainWindowTest::KeyboardOrderAndKeys() {
    TestWindow t(BufferPath());
    t.window->show();
    QApplication::setActiveWindow(t.window.get());
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    // A scheme with pools: "Same pool only" shows.
    QVERIFY(t.Open(vantrel::test::FixturePath(QStringLiteral("../pools/wnv_400.bed"))));

    // A screen started from the keyboard leaves the focus on its button, not on Cancel.
    auto* hairpin = t.Find<QPushButton>("HairpinCompare");
    hairpin->setFocus();
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    // Return on the focused button starts the hairpin screen. After screenEnded, focus must be
    // back on that button.
    QTest::keyClick(hairpin, Qt::Key_Return);
    QVERIFY(ended.wait(30000));
    QCOMPARE(QApplication::focusWidget(), hairpin);

    // Tab follows the band column by column, passes the read-only counters
    // by, and reaches the tabs only after the band's last box.
    const QStringList band{"Vantrel_Check",
                           "HairpinCompare",
                           "cmdCancel",
                           "chkSamePool",
                           "Combo1",
                           "SaveDataButton",
                           "Salt",
                           "dGTemp",
                           "Ct",
                           "txtMg",
                           "txtDntp",
                           "txtMaxDeltaG",
                           "txtMinTm",
                           "chkThreePrimeEndsOnly",
                           "chkDegenerateWorstCase",
                           "txtTailLeft",
                           "txtTailRight",
                           "tabsResults",
                           "RichTextBox1"};
    // Starting at Vantrel_Check, the test presses Tab band.size() - 1 times, which is 18, and
    // records each focused widget's name.
    t.Find<QPushButton>("Vantrel_Check")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < band.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The threshold box's line edit stands for the box, the tab bar for the tabs.
        if (focused->parentWidget() != nullptr &&
            (focused->parentWidget()->objectName() == QStringLiteral("Combo1") ||
             focused->parentWidget()->objectName() == QStringLiteral("tabsResults")))
            focused = focused->parentWidget();
        // The recorded list must equal band exactly, so a widget added, dropped or moved shows up
        // in the comparison.
        order << focused->objectName();
    }
    QCOMPARE(order, band);

    // Every box and check box has an access key: its own caption's, or its
    // label's. The menu bar's and the band's keys work wherever the focus is,
    // so they differ from one another and from every tab's; a tab's own keys
    // differ among themselves (another tab's are hidden with it).
    QWidget* const hitsTab = t.Find<QWidget>("HitsTab");
    // keysOf groups keys by scope: nullptr for keys that work everywhere, otherwise the tab page
    // that hides them. keyFor maps each control to the key that reaches it.
    QWidget* const matrixTab = t.Find<QWidget>("MatrixTab");
    std::map<QWidget*, QList<QKeySequence>> keysOf;  // nullptr: the menu bar and the band
    // Menu bar titles join the global scope.
    for (QAction* menu : t.window->menuBar()->actions())
        keysOf[nullptr] << QKeySequence::mnemonic(menu->text());
    std::map<QWidget*, QKeySequence> keyFor;
    // A captioned button owns its mnemonic. A label whose buddy is a line edit or combo gives its
    // mnemonic to that buddy. Every other widget is skipped.
    for (QWidget* widget : t.window->findChildren<QWidget*>()) {
        QKeySequence key;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;  // the tool buttons of a box or a tab bar
            key = QKeySequence::mnemonic(button->text());
            keyFor[widget] = key;
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && (qobject_cast<QLineEdit*>(label->buddy()) ||
                             qobject_cast<QComboBox*>(label->buddy()))) {
            key = QKeySequence::mnemonic(label->text());
            keyFor[label->buddy()] = key;
        } else {
            continue;
        }
        // Every caption found here must define a key; a caption without '&' fails and is named.
        QVERIFY2(!key.isEmpty(), qPrintable(widget->objectName()));
        // Keys on the Hits or Matrix tab are scoped to that tab. All others count as global.
        QWidget* scope = hitsTab->isAncestorOf(widget)     ? hitsTab
                         : matrixTab->isAncestorOf(widget) ? matrixTab
                                                           : nullptr;
        keysOf[scope] << key;
    }
    for (QWidget* widget : t.window->findChildren<QWidget*>()) {
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        // A box is an editable line edit not inside a combo, a combo, or a button with a caption.
        // The combo's own line edit is left out so the combo is counted once.
        const bool box = (edit != nullptr && !edit->isReadOnly() &&
                          qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr) ||
                         qobject_cast<QComboBox*>(widget) != nullptr ||
                         (qobject_cast<QAbstractButton*>(widget) != nullptr &&
                          !qobject_cast<QAbstractButton*>(widget)->text().isEmpty());
        if (!box || widget->objectName().isEmpty()) continue;
        // Each named box must have exactly one entry in keyFor, from its caption or its label.
        QVERIFY2(keyFor.count(widget) == 1, qPrintable(widget->objectName()));
    }
    // For the global scope the keys must be unique among themselves. For a tab's scope, its keys
    // plus the global ones must be unique; a Hits-tab button sharing Alt+F with the File menu
    // would count twice and fail.
    for (const auto& [scope, keys] : keysOf) {
        QList<QKeySequence> all = keys;
        if (scope != nullptr) all += keysOf[nullptr];
        for (const QKeySequence& key : all)
            QVERIFY2(all.count(key) == 1, qPrintable(key.toString()));
    }
    // The band's keys put the focus into their boxes.
    for (const char* name : {"Combo1", "Salt", "Ct", "dGTemp", "txtMg", "txtDntp", "txtMaxDeltaG",
                             "txtMinTm", "txtTailLeft", "txtTailRight"}) {
        QWidget* box = t.Find<QWidget>(name);
        t.Find<QWidget>("Vantrel_Check")->setFocus();
        // Presses Alt with the first key of the box's sequence, always starting from
        // Vantrel_Check, so reaching the box can only come from its key.
        QTest::keyClick(t.window.get(), keyFor[box][0].key(), Qt::AltModifier);
        QWidget* focused = QApplication::focusWidget();
        // The focus may land on a child of the box, such as the combo's line edit.
        QVERIFY2(focused == box || box->isAncestorOf(focused), name);
    }

    struct Item {
        const char* name;
        QKeySequence::StandardKey key;
    };
    for (const Item& i :
         {Item{"mnuItemOpen", QKeySequence::Open}, Item{"mnuItemSaveAs", QKeySequence::Save},
          Item{"nmuItemPrint", QKeySequence::Print}, Item{"mnuItemExit", QKeySequence::Quit}}) {
        // Open, Save As, Print and Exit carry the platform's standard shortcuts.
        QCOMPARE(t.Find<QAction>(i.name)->shortcut(), QKeySequence(i.key));
    }

    // Ctrl+1, Ctrl+2 and Ctrl+3 put the keys into the tab's pane, table or map.
    struct Tab {
        Qt::Key key;
        const char* control;
    };
    for (const Tab& tab :
         {Tab{Qt::Key_2, "tblHits"}, Tab{Qt::Key_3, "picMatrix"}, Tab{Qt::Key_1, "RichTextBox1"}}) {
        // Each Ctrl+digit must put the focus on that tab's control: pane, table or map.
        QTest::keyClick(t.window.get(), tab.key, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), t.Find<QWidget>(tab.control));
    }
}

void MainWindowTest::FitsSmallScreens() {
    // 800x600 at scale 1 and 1920x1080 at scale 2 (960x540 in the window's
    // own pixels), less a frame, a title bar and a panel: the smallest window
    // fits both. ctest runs this at scale 1 and, as ui.main_window_test.scale2,
    // at scale 2.
    const QSize room = QSize(800, 540) - QSize(24, 72);
    TestWindow t(BufferPath());
    QVERIFY(t.Open(vantrel::test::FixturePath(QStringLiteral("../pools/wnv_400.bed"))));
    // The smallest size the window can take is the larger, per dimension, of its minimum size hint
    // and any explicit minimum size.
    const QSize smallest = t.window->minimumSizeHint().expandedTo(t.window->minimumSize());
    QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2 at scale %3")
                            .arg(smallest.width())
                            .arg(smallest.height())
                            .arg(t.window->devicePixelRatioF())));

    // At that size the band scrolls sideways, and each of its controls,
    // reached by Tab, comes into view.
    t.window->resize(room);
    // The resize may be applied later by the platform, so the size is polled rather than read at
    // once.
    QTRY_COMPARE(t.window->size(), room);
    QApplication::processEvents();
    auto* area = t.Find<QScrollArea>("bandArea");
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QApplication::setActiveWindow(t.window.get());
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    // A control is in view when it lies inside the scroll area and its whole rectangle, mapped
    // into viewport coordinates, fits in the viewport.
    const auto inView = [area](const QWidget* control) {
        if (!area->isAncestorOf(control)) return false;
        const QRect at(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(at);
    };
    t.Find<QWidget>("Vantrel_Check")->setFocus();
    // At most 20 Tab presses, stopping at txtTailRight. Every control reached along the way must
    // be scrolled into view.
    for (int i = 0; i < 20 && QApplication::focusWidget() != t.Find<QWidget>("txtTailRight"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(inView(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }
    QCOMPARE(QApplication::focusWidget(), t.Find<QWidget>("txtTailRight"));
    // By an access key, and back from the tabs.
    QTest::keyClick(t.window.get(), Qt::Key_N, Qt::AltModifier);  // "Na+ (Molar)"
    QCOMPARE(QApplication::focusWidget(), t.Find<QWidget>("Salt"));
    QVERIFY(inView(t.Find<QWidget>("Salt")));
    t.Find<QWidget>("tabsResults")->setFocus();
    // Backtab from the tab widget must return to the band's last box and bring it into view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), t.Find<QWidget>("txtTailRight"));
    QVERIFY(inView(t.Find<QWidget>("txtTailRight")));
    // The tabs keep room to show something.
    QVERIFY(t.Find<QWidget>("RichTextBox1")->height() >= 60);

    // Split into Pools opens within the screen, and its smallest size fits
    // the same room as the window's.
    const QRect free = t.window->screen()->availableGeometry();
    t.Trigger("mnuItemSplitPools");
    auto* pools = t.window->findChild<QDialog*>(QStringLiteral("dlgPools"));
    QVERIFY(pools != nullptr);
    const QSize least = pools->minimumSizeHint().expandedTo(pools->minimumSize());
    const QSize opens = pools->size();
    // The dialog must fit the room at its smallest. It may open no larger than the free area less
    // the same 24x72 allowance, unless its minimum is bigger; a free area of 1920x1040 allows at
    // most 1896x968.
    QVERIFY2(least.width() <= room.width() && least.height() <= room.height() &&
                 opens.width() <= std::max(free.width() - 24, least.width()) &&
                 opens.height() <= std::max(free.height() - 72, least.height()),
             qPrintable(QStringLiteral("smallest %1x%2, opens at %3x%4")
                            .arg(least.width())
                            .arg(least.height())
                            .arg(opens.width())
                            .arg(opens.height())));
    pools->close();

    // A window kept larger than the screen opens within it.
    t.window->resize(free.size() * 2);
    t.window->close();
    // A second window with the same buffer path; its first size must not carry over the oversized
    // one.
    TestWindow again(BufferPath());
    const QSize opened = again.window->size();
    QVERIFY2(opened.width() <= std::max(free.width(), smallest.width()) &&
                 opened.height() <= std::max(free.height(), smallest.height()),
             qPrintable(QStringLiteral("%1x%2").arg(opened.width()).arg(opened.height())));
}

VANTREL_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
