// The cancellation window and the about window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/support.hpp"
#include "ui/about_window.hpp"

using vantrel::test::TestWindow;

// Each private slot is a Qt Test function that QTest runs in turn, with init called before every
// one, so no two tests share a temporary directory or a buffer file.
class SecondaryWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    // Replacing dir_ destroys the previous QTemporaryDir, which removes its directory, so each
    // test starts with an empty folder for its buffer and any files it writes.
    void init();

    void CancelWindowLooksAsItShould();
    void CancelShowsOneWindow();
    void CancelButtonsHideItsCloseBoxDestroysIt();
    void AboutWindowShowsNameAndVersion();
    void AboutNamesTheReadmeThatIsThere();
    void AboutWindowClosesOnAKeyOrTheBackground_data();
    void AboutWindowClosesOnAKeyOrTheBackground();

  private:
    // Every TestWindow in a test is built on this path, and dir_ changes per test, so no window
    // sees a buffer left by an earlier test.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // The window's cancellation window after pressing Cancel, which a
    // finished screen leaves enabled.
    QWidget* PressCancel(const TestWindow& t) const {
        t.Click("cmdCancel");
        // findChild looks among the main window's descendants by object name, so this finds the
        // cancellation window only while it exists as a child of that window, and nullptr
        // otherwise.
        return t.window->findChild<QWidget*>(QStringLiteral("frmCancel"));
    }
    // Held by pointer so that init can swap in a fresh directory before each test.
    std::unique_ptr<QTemporaryDir> dir_;
};

void SecondaryWindowsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

// Checks the cancellation window's title, texts, fonts, button order, widths and colours, then
// that Return on the focused End Run button hides it.
void SecondaryWindowsTest::CancelWindowLooksAsItShould() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    // A finished screen is what leaves Cancel enabled, so a hairpin screen is run before Cancel is
    // pressed.
    QVERIFY(t.RunScreen("HairpinCompare"));
    QWidget* cancel = PressCancel(t);
    QVERIFY(cancel != nullptr);
    // The window is found as a child object of the main window yet must still be a top-level
    // window with its own title.
    QVERIFY(cancel->isWindow());
    QCOMPARE(cancel->windowTitle(), QStringLiteral("Cancel"));

    auto* question = cancel->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(question->text(),
             QStringLiteral(" Clicking \"End Program\" will terminate the Vantrel Run"));
    QVERIFY(question->font().bold());
    QCOMPARE(question->font().pointSizeF(), 12.0);
    auto* reassurance = cancel->findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(reassurance->text(),
             QStringLiteral("If you do not wish to terminate Vantrel then click \"Continue\""));
    QVERIFY(!reassurance->font().bold());

    auto* endRun = cancel->findChild<QPushButton*>(QStringLiteral("Command1"));
    auto* carryOn = cancel->findChild<QPushButton*>(QStringLiteral("Command2"));
    QCOMPARE(endRun->text(), QStringLiteral("End Run"));
    QCOMPARE(carryOn->text(), QStringLiteral("Continue"));
    // Continue must sit to the left of End Run and be the wider of the two.
    QVERIFY(carryOn->geometry().center().x() < endRun->geometry().center().x());
    QVERIFY(carryOn->width() > endRun->width());
    const QColor red = endRun->palette().color(QPalette::Active, QPalette::Button);
    const QColor green = carryOn->palette().color(QPalette::Active, QPalette::Button);
    // Colours are checked by channel ratios rather than exact values: End Run's red must exceed
    // twice its green and Continue's green twice its red, so a button colour of (200, 40, 40)
    // passes as red because 200 > 80.
    QVERIFY(red.red() > 2 * red.green() && green.green() > 2 * green.red());

    // End Run has the focus, so Enter ends the run.
    QVERIFY(QTest::qWaitForWindowActive(cancel));
    // QTRY_COMPARE polls, because focus may reach End Run only once the window has become active.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(endRun));
    QTest::keyClick(endRun, Qt::Key_Return);
    QVERIFY(!cancel->isVisible());
}

// A second Cancel must bring back the same widget, and only one child named frmCancel may exist,
// so the window is reused rather than built again.
void SecondaryWindowsTest::CancelShowsOneWindow() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(t.RunScreen("HairpinCompare"));
    QWidget* first = PressCancel(t);
    QWidget* second = PressCancel(t);
    QCOMPARE(first, second);
    // findChildren counts every descendant with this name, so a second window built on the first
    // press would make this 2.
    QCOMPARE(t.window->findChildren<QWidget*>(QStringLiteral("frmCancel")).size(), 1);
    QVERIFY(second->isVisible());
}

// Continue and Escape only hide the window and keep it for the next Cancel, while closing it
// destroys it so that the next Cancel builds a new one.
void SecondaryWindowsTest::CancelButtonsHideItsCloseBoxDestroysIt() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(vantrel::test::DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(t.RunScreen("HairpinCompare"));
    // QPointer becomes null when the widget is deleted, which is how the test below sees the close
    // destroy it.
    QPointer<QWidget> cancel = PressCancel(t);
    cancel->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QVERIFY(!cancel->isVisible());
    // The pointer returned by the next press must be the very widget that was hidden.
    QCOMPARE(PressCancel(t), cancel.data());  // shown again, the same window
    QTest::keyClick(cancel, Qt::Key_Escape);  // as Continue
    QVERIFY(!cancel->isVisible());

    PressCancel(t);
    // QTRY_VERIFY polls, so the deletion may happen later in the event loop rather than inside
    // close().
    cancel->close();
    QTRY_VERIFY(cancel.isNull());
    // After destruction, Cancel must still produce a visible window, which is necessarily a new
    // object.
    QWidget* again = PressCancel(t);
    QVERIFY(again != nullptr && again->isVisible());
}

// ReadmeLocation must find an installed README from a bin directory and the source tree's README
// from the build directory, and the About window must show the path it finds.
void SecondaryWindowsTest::AboutNamesTheReadmeThatIsThere() {
    // An installed tree, under any prefix: the README beside bin/.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("prefix/bin")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("prefix/share/doc/vantrel")));
    const QString installed = dir_->filePath(QStringLiteral("prefix/share/doc/vantrel/README.md"));
    vantrel::test::WriteBytes(installed, "# Vantrel\n");
    // Given prefix/bin, the README must be found in prefix/share/doc/vantrel, which is the file
    // written just above.
    QCOMPARE(vantrel::ReadmeLocation(dir_->filePath(QStringLiteral("prefix/bin"))), installed);

    // Run where it was built, nothing installed: the source tree's README.
    const QString here = vantrel::ReadmeLocation(QCoreApplication::applicationDirPath());
    // The found path is printed on failure, so a wrong guess shows where it pointed.
    QVERIFY2(QFileInfo(here).isFile() && QFileInfo(here).fileName() == QStringLiteral("README.md"),
             qPrintable(here));
    // The README's first line confirms that the file found is this program's, not some other
    // README.md.
    QVERIFY(vantrel::test::ReadBytes(here).startsWith("# Vantrel\n"));
    TestWindow t(BufferPath());
    // Label3 of the About window must contain the same path that ReadmeLocation returned from this
    // directory.
    t.Trigger("mnuItemAbout");
    auto* about = t.window->findChild<QWidget*>(QStringLiteral("frmSplash"));
    const QString contact = about->findChild<QLabel*>(QStringLiteral("Label3"))->text();
    QVERIFY2(contact.contains(here), qPrintable(contact));
}

// The About window is frameless with no title, holds Frame1, shows the name in bold 24 point with
// a bold Arial version to its right, and has two non-empty lines below the name.
void SecondaryWindowsTest::AboutWindowShowsNameAndVersion() {
    TestWindow t(BufferPath());
    t.Trigger("mnuItemAbout");
    auto* about = t.window->findChild<QWidget*>(QStringLiteral("frmSplash"));
    QVERIFY(about != nullptr && about->isVisible());
    QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(about->windowTitle().isEmpty());
    QVERIFY(about->findChild<QFrame*>(QStringLiteral("Frame1")) != nullptr);

    auto* product = about->findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(product->text(), QStringLiteral("Vantrel"));
    QVERIFY(product->font().bold());
    QCOMPARE(product->font().pointSizeF(), 24.0);
    auto* version = about->findChild<QLabel*>(QStringLiteral("lblVersion"));
    QCOMPARE(version->text(), QStringLiteral("Version 1.0"));
    QCOMPARE(version->font().family(), QStringLiteral("Arial"));
    QVERIFY(version->font().bold());
    // The version label must start to the right of the name label's right edge.
    QVERIFY(version->geometry().left() > product->geometry().right());
    // Label1 and Label3 are each checked, and the failing label's name is reported.
    for (const char* name : {"Label1", "Label3"}) {
        auto* line = about->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(line != nullptr && !line->text().isEmpty(), name);
        QVERIFY2(line->geometry().top() > product->geometry().bottom(), name);
    }

    // Help/About again leaves the one window shown.
    t.Trigger("mnuItemAbout");
    QCOMPARE(t.window->findChildren<QWidget*>(QStringLiteral("frmSplash")).size(), 1);
}

// Each row's action is "key X" or "click Name", and closes says whether the About window must go:
// letter and digit keys and a click on the frame's background close it, while Shift alone and
// clicks on the name or version labels leave it open.
void SecondaryWindowsTest::AboutWindowClosesOnAKeyOrTheBackground_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("letter") << "key a" << true;
    QTest::newRow("digit") << "key 7" << true;
    QTest::newRow("shift alone") << "key shift" << false;
    QTest::newRow("click on the background") << "click Frame1" << true;
    QTest::newRow("click on the name") << "click Label2" << false;
    QTest::newRow("click on the version") << "click lblVersion" << false;
}

// Performs the row's action on the shown About window, then checks that it was destroyed and can
// be made again, or that it stayed visible.
void SecondaryWindowsTest::AboutWindowClosesOnAKeyOrTheBackground() {
    QFETCH(QString, action);
    QFETCH(bool, closes);
    TestWindow t(BufferPath());
    t.Trigger("mnuItemAbout");
    QPointer<QWidget> about = t.window->findChild<QWidget*>(QStringLiteral("frmSplash"));
    // Keys and clicks are sent only once the window is exposed, so they are not lost before it
    // appears.
    QVERIFY(QTest::qWaitForWindowExposed(about));

    // section(' ', 1) keeps everything after the first space, so "key a" gives "a" and "click
    // lblVersion" gives "lblVersion".
    const QString what = action.section(QLatin1Char(' '), 1);
    if (action.startsWith(QStringLiteral("key"))) {
        if (what == QStringLiteral("shift")) {
            QTest::keyClick(about, Qt::Key_Shift);
        } else {
            // Only the first character is sent, so "7" becomes the key '7'.
            QTest::keyClick(about, what.at(0).toLatin1());
        }
    } else {
        auto* target = about->findChild<QWidget*>(what);
        QVERIFY(target != nullptr);
        // The frame's own background: a corner inside its border.
        const QPoint where = what == QStringLiteral("Frame1") ? QPoint(4, target->height() - 4)
                                                              : target->rect().center();
        // The click point is relative to the target, so a Frame1 100 pixels high is clicked at (4,
        // 96), while a label is clicked at its centre.
        QTest::mouseClick(target, Qt::LeftButton, {}, where);
    }
    if (closes) {
        QTRY_VERIFY(about.isNull());  // closed and destroyed
        t.Trigger("mnuItemAbout");    // and made anew
        QVERIFY(t.window->findChild<QWidget*>(QStringLiteral("frmSplash")) != nullptr);
    } else {
        // Waiting lets any pending close run before the window is checked as still visible.
        QTest::qWait(20);
        QVERIFY(!about.isNull() && about->isVisible());
    }
}

// The generated meta-object file is included after this because the Q_OBJECT class is declared in
// this .cpp file.
VANTREL_UI_TEST_MAIN(SecondaryWindowsTest)
#include "secondary_windows_test.moc"
