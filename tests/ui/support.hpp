#pragma once

// What the window's tests share: answers in place of the modal dialogs, the
// controls by name, the built CLI and a few file helpers.

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"
#include "ui/main_window.hpp"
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

    const std::vector<Box>& boxes() const { return boxes_; }
    void ClearBoxes() { boxes_.clear(); }
    const QStringList& filters() const { return filters_; }
    const QStringList& saveSuggestions() const { return saveSuggestions_; }
    int printDialogs() const { return printDialogs_; }

    QString OpenFileName(QWidget* parent, const QString& filters, QString& selectedFilter) override;
    QString SaveFileName(QWidget* parent, const QString& suggestion,
                         const QString& filter) override;
    void Message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;

  private:
    QString NextAnswer();

    std::deque<QString> answers_;
    QString printTarget_;
    QString openFilter_;
    std::vector<Box> boxes_;
    QStringList filters_;
    QStringList saveSuggestions_;
    int printDialogs_ = 0;
};

// A window with scripted dialogs and a buffer file in a folder of its own.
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
    // Starts a screen by its button and waits for its end.
    bool RunScreen(const char* button, int timeoutMs = 60000) const;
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
// report's numbers are the CLI's.
#define VANTREL_UI_TEST_MAIN(TestClass)                              \
    int main(int argc, char** argv) {                                \
        qputenv("QT_QPA_PLATFORM", "offscreen");                     \
        qputenv("LC_ALL", "C");                                      \
        QApplication app(argc, argv);                                \
        QApplication::setApplicationName(QStringLiteral("Vantrel")); \
        TestClass test;                                              \
        return QTest::qExec(&test, argc, argv);                      \
    }
