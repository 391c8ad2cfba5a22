#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;

namespace vantrel {

// The window's menu bar: File (open, recent files, save, export, print,
// exit), Tools and Help. The window gives each item its command and says
// which are available.
class WindowMenus {
    Q_DECLARE_TR_FUNCTIONS(WindowMenus)

  public:
    struct Commands {
        std::function<void()> open;
        std::function<void(const QString&)> openRecent;
        std::function<void()> saveAs;
        std::function<void(bool json)> exportHits;
        std::function<void()> print;
        std::function<void()> splitPools;
        std::function<void()> choosePrimers;
        std::function<void()> maxPrimers;
        std::function<void()> userGuide;
        std::function<void()> about;
    };

    WindowMenus(QMainWindow* window, Commands commands);

    // File/Recent Files lists `files`, the last opened first.
    void ShowRecentFiles(const QStringList& files);
    // A primer file is loaded: it can be split into pools.
    void ShowLoaded();
    // A screen has ended: its report can be saved and its hits exported.
    void ShowResults();
    // Disables the commands that may not run in the middle of a screen, or
    // gives them back the state they had.
    void Hold(bool hold);

  private:
    void BuildFile(QMainWindow* window);
    void BuildTools(QMainWindow* window);
    void BuildHelp(QMainWindow* window);

    Commands commands_;
    QAction* openItem_ = nullptr;
    QAction* saveAsItem_ = nullptr;
    QAction* exportTsvItem_ = nullptr;
    QAction* exportJsonItem_ = nullptr;
    QAction* printItem_ = nullptr;
    QAction* splitPoolsItem_ = nullptr;
    QMenu* recentMenu_ = nullptr;

    // The enabled states Hold took away.
    struct Held {
        bool open, saveAs, print, exportTsv, exportJson;
    };
    std::optional<Held> held_;
};

}  // namespace vantrel
