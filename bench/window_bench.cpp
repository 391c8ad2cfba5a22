// The window's screen against vantrel-cli's on the same panel and settings:
// how long the window's run takes beside the CLI's, and how long the window
// went without answering while it ran (the longest gap between the ticks of
// a 10 ms timer on its event loop, from the click on the screen button until
// the window has shown the results).
//
//   vantrel-window-bench --cli VANTREL_CLI [--threshold T] [--trials N]
//                        [--random COUNT]... [PANEL...]
//
// --random COUNT screens COUNT random primers of 18 to 30 bases, the panels
// vantrel-bench writes (the same seed). The window runs offscreen with its
// defaults; the CLI writes its report to a file, as the window does. Each
// figure is the best of the trials.
#include <fmt/format.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ui/main_window.hpp"
#include "ui/user_dialogs.hpp"

namespace {

using vantrel::MainWindow;
using vantrel::MessageKind;

// Answers every question yes and every file dialog with nothing; prints messages.
class BenchDialogs final : public vantrel::UserDialogs {
  public:
    QString OpenFileName(QWidget*, const QString&, const QString&, QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    void Message(QWidget*, MessageKind, const QString& title, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool Ask(QWidget*, const QString&, const QString&, const QString&) override { return true; }
    std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int value, int,
                                 int) override {
        return value;
    }
    bool ChoosePrinter(QWidget*, QPrinter&) override { return false; }
};

// The random panel of vantrel-bench: `count` primers of 18 to 30 bases.
void WriteRandomPanel(const std::string& path, int count) {
    std::mt19937 engine(20240607u + static_cast<std::uint32_t>(count));
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i) {
        const auto length = 18 + engine() % 13;
        std::string s;
        for (std::uint32_t k = 0; k < length; ++k) s.push_back("ACGT"[engine() % 4]);
        out << ">r" << i + 1 << "\r\n" << s << "\r\n";
    }
}

// Seconds of one vantrel-cli run writing its report to `report`.
double CliSeconds(const QString& cli, const QString& panel, const QString& threshold,
                  const QString& report) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(cli, {QStringLiteral("dimer"), panel, QStringLiteral("-t"), threshold,
                        QStringLiteral("--max-primers"), QStringLiteral("1000000"),
                        QStringLiteral("-o"), report});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "error: %s failed on %s\n", qPrintable(cli), qPrintable(panel));
        std::exit(1);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

struct WindowRun {
    double seconds = 0.0;  // from the click until the results are shown
    double longestGapMs = 0.0;
    QString hits;
};

WindowRun RunWindow(const QString& panel, const QString& threshold, const QString& folder) {
    MainWindow window(std::make_unique<BenchDialogs>(),
                      (folder + QStringLiteral("/buffer.txt")).toStdString(), nullptr,
                      folder + QStringLiteral("/settings.ini"));
    window.resize(1280, 800);
    window.show();
    if (!window.OpenFile(panel)) {
        std::fprintf(stderr, "error: the window cannot open %s\n", qPrintable(panel));
        std::exit(1);
    }
    window.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(threshold);
    auto* button = window.findChild<QPushButton*>(QStringLiteral("Vantrel_Check"));
    QApplication::processEvents();

    WindowRun run;
    QElapsedTimer tick;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs =
            std::max(run.longestGapMs, static_cast<double>(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::screenEnded, [&] {
        run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // What the window does once the results are in counts for the gaps too.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(50, [&] {
        clock.start();
        button->click();
    });
    tick.start();
    ticker.start();
    loop.exec();
    run.hits = window.findChild<QLineEdit*>(QStringLiteral("txtHits"))->text();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString cli;
    QString threshold = QStringLiteral("4");
    int trials = 3;
    std::vector<int> randomCounts;
    QStringList panels;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QStringLiteral("--cli") && hasValue) {
            cli = args[++i];
        } else if (a == QStringLiteral("--threshold") && hasValue) {
            threshold = args[++i];
        } else if (a == QStringLiteral("--trials") && hasValue) {
            trials = std::max(1, args[++i].toInt());
        } else if (a == QStringLiteral("--random") && hasValue) {
            randomCounts.push_back(args[++i].toInt());
        } else {
            panels << a;
        }
    }
    if (cli.isEmpty()) {
        std::fprintf(stderr,
                     "usage: vantrel-window-bench --cli VANTREL_CLI [--threshold T] "
                     "[--trials N] [--random COUNT]... [PANEL...]\n");
        return 2;
    }
    QTemporaryDir folder;
    for (const int count : randomCounts) {
        const QString path = folder.filePath(QStringLiteral("random-%1.txt").arg(count));
        WriteRandomPanel(path.toStdString(), count);
        panels.prepend(path);
    }

    std::printf("%-36s %5s %10s %9s %9s %7s %14s\n", "panel", "score", "hits", "cli s", "window s",
                "ratio", "longest gap ms");
    for (const QString& panel : panels) {
        double cliBest = 1e300;
        WindowRun best;
        best.seconds = 1e300;
        double gapWorst = 0.0;
        for (int t = 0; t < trials; ++t) {
            cliBest = std::min(cliBest, CliSeconds(cli, panel, threshold,
                                                   folder.filePath(QStringLiteral("cli.txt"))));
            QTemporaryDir windowFolder;
            const WindowRun run = RunWindow(panel, threshold, windowFolder.path());
            if (run.seconds < best.seconds) best = run;
            gapWorst = std::max(gapWorst, run.longestGapMs);
        }
        std::printf("%-36s %5s %10s %9.2f %9.2f %7.2f %14.0f\n",
                    qPrintable(QFileInfo(panel).fileName()), qPrintable(threshold),
                    qPrintable(best.hits), cliBest, best.seconds, best.seconds / cliBest, gapWorst);
        std::fflush(stdout);
    }
    return 0;
}
