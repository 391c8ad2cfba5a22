#pragma once

// What the window's tests share: answers in place of the modal dialogs, the
// controls by name, the built CLI and a few file helpers.

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/analysis/hit_table.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"
#include "ui/main_window.hpp"
#include "ui/screen_results.hpp"
#include "ui/user_dialogs.hpp"

namespace vantrel::test {

// Answers every dialog the window asks: file dialogs from a queue, message
// boxes recorded and closed with OK, the print dialog with a PDF file.
class ScriptedDialogs final : public UserDialogs {
  public:
    struct Box {
        MessageKind kind;
        QString title;
        QString text;
    };

    void SetNextFileName(const QString& name) { answers_.push_back(name); }
    // The filter the open dialog leaves chosen next; empty: the one it was given.
    void SetNextOpenFilter(const QString& filter) { openFilter_ = filter; }
    // The PDF file the print dialog picks; empty: the dialog is cancelled.
    void SetPrintTarget(const QString& pdf) { printTarget_ = pdf; }
    // The pages the print dialog chooses ("3-5,9"); empty: all of them.
    void SetPrintPages(const QString& ranges) { printPages_ = ranges; }
    // The answers of the next questions, in order; a question past them is answered No.
    void SetNextAnswer(bool yes) { yesNo_.push_back(yes); }
    // The number the next AskNumber returns; nothing: it is cancelled.
    void SetNextNumber(std::optional<int> number) { number_ = number; }

    const std::vector<Box>& boxes() const { return boxes_; }
    void ClearBoxes() { boxes_.clear(); }
    void ClearQuestions() { questions_.clear(); }
    const QStringList& filters() const { return filters_; }
    const QStringList& saveSuggestions() const { return saveSuggestions_; }
    const QStringList& openFolders() const { return openFolders_; }
    // The file type each open dialog showed first.
    const QStringList& openSelections() const { return openSelections_; }
    // The questions asked (Ask and AskNumber), each as its text.
    const QStringList& questions() const { return questions_; }
    int printDialogs() const { return printDialogs_; }

    QString OpenFileName(QWidget* parent, const QString& folder, const QString& filters,
                         QString& selectedFilter) override;
    QString SaveFileName(QWidget* parent, const QString& suggestion,
                         const QString& filter) override;
    void Message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override;
    bool Ask(QWidget* parent, const QString& title, const QString& text,
             const QString& yes) override;
    std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label,
                                 int value, int minimum, int maximum) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;

  private:
    QString NextAnswer();

    std::deque<QString> answers_;
    QString printTarget_;
    QString printPages_;
    QString openFilter_;
    std::vector<Box> boxes_;
    QStringList filters_;
    QStringList saveSuggestions_;
    QStringList openFolders_;
    QStringList openSelections_;
    QStringList questions_;
    std::deque<bool> yesNo_;
    std::optional<int> number_;
    int printDialogs_ = 0;
};

// A window with scripted dialogs and a buffer file in a folder of its own.
// Its settings are in settings/vantrel.ini beside the buffer, so no test reads or
// changes the user's, and a second window on the same folder finds the first's.
struct TestWindow {
    explicit TestWindow(const std::filesystem::path& bufferPath);
    ~TestWindow();

    ScriptedDialogs* dialogs;  // owned by the window
    std::unique_ptr<MainWindow> window;

    template <class T>
    T* Find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void Click(const char* button) const;
    void Trigger(const char* menuItem) const;
    // File/Open answered with `path`; true when the load succeeded (no box).
    bool Open(const QString& path) const;
    // Starts a screen by its button and waits for its end, and for the report
    // pane to hold its report.
    bool RunScreen(const char* button, int timeoutMs = 60000) const;
    // Opens `panel`, sets the minimum score and runs the screen as above.
    bool RunScreen(const QString& panel, const QString& score,
                   const char* button = "Vantrel_Check") const;
    QString Text(const char* lineEdit) const;
};

// The data folder of these tests, and the fixtures folder of the window's tests.
QString DataPath(const QString& name);
QString FixturePath(const QString& name);
// The hits the core's reference engine finds in a primer file (read by its
// extension) with the window's default conditions, in report order.
struct CoreScreen {
    PrimerList primers;
    std::vector<Hit> hits;
};
CoreScreen CoreHits(const QString& file, double threshold, bool dimer);
CoreScreen CoreHits(PrimerList primers, double threshold, bool dimer);
// The kept hits of a screen as table rows, as the core's table makes them.
std::vector<HitRow> RowsOf(const ScreenResults& results);
// The report's block of hit `index` (0-based) as the pane shows it.
QString BlockOf(const QByteArray& report, std::int64_t index, std::int64_t count = 1);
// Runs the built vantrel-cli with `arguments`; its standard output.
QByteArray RunCli(const QStringList& arguments);
QByteArray ReadBytes(const QString& path);
QByteArray ReadBytes(const std::filesystem::path& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// A report's CR LF lines as the pane shows them.
QString AsPaneText(QByteArray report);
// A primer list file of `count` primers of `length` random bases (fixed seed).
QByteArray RandomPanel(int count, int length, unsigned seed);

}  // namespace vantrel::test

// A Qt Test main on the offscreen platform in the C locale, so that the
// report's numbers are the CLI's, with settings in a folder of its own.
#define VANTREL_UI_TEST_MAIN(TestClass)                              \
    int main(int argc, char** argv) {                                \
        qputenv("QT_QPA_PLATFORM", "offscreen");                     \
        qputenv("LC_ALL", "C");                                      \
        const QTemporaryDir settingsHome;                            \
        qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());    \
        QApplication app(argc, argv);                                \
        QApplication::setApplicationName(QStringLiteral("Vantrel")); \
        TestClass test;                                              \
        return QTest::qExec(&test, argc, argv);                      \
    }
