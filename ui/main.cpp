// vantrel: the Vantrel Check window.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "report/temp_files.hpp"
#include "ui/main_window.hpp"
#include "ui/quit_on_signals.hpp"

namespace {

constexpr const char* kHelp =
    "Usage: vantrel [OPTION]... [FILE]\n"
    "Opens the Vantrel Check window, which screens a list of PCR primers for\n"
    "primer-dimers and hairpins: open a primer file (File/Open: a primer list, or a\n"
    "BED, TSV or CSV primer table), choose the minimum score, press \"Primer Dimer\n"
    "Screen\" or \"Hairpin Screen\", then save or print the report. The Hits tab\n"
    "sorts and filters the hits, the Matrix tab shows the worst interaction of each\n"
    "pair of primers, and File/Export writes the hits as TSV or JSON. A FILE given\n"
    "opens at start as File/Open would open it.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style NAME, are accepted as well.\n"
    "The same screens run without a window in vantrel-cli.\n";

// --help and --version print and end the program before any window, so they
// work without a display.
bool AnswersAndEnds(int argc, char** argv) {
    // Every argument is scanned before QApplication sees them, and the first of help or version
    // wins: "vantrel -v --help" prints only the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vantrel %s\n", VANTREL_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The exit status is 1 when writing the buffered text to stdout fails, such as into a closed
    // pipe, so a failed print is not reported as success.
    if (AnswersAndEnds(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    vantrel::RemoveTempFilesOnSignals();  // SIGXFSZ; the window's own close follows
    vantrel::MainWindow window;
    vantrel::CloseOnTerminationSignals(&window);
    window.show();
    // Qt has taken its own options out of the arguments by now.
    const QStringList arguments = QApplication::arguments();
    // Only the first argument left after Qt's is opened; any later ones are ignored.
    if (arguments.size() > 1) {
        const QString file = arguments.at(1);
        // The zero timer opens the file once the event loop runs, after the window is shown. The
        // file name is captured by value, and the window lives in main until exec returns.
        QTimer::singleShot(0, &window, [&window, file] { window.OpenFile(file); });
    }
    return QApplication::exec();
}
