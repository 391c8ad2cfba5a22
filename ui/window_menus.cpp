/*
 * Builds the window's File, Tools and Help menus and ties each item to the matching function in
 * Commands, which runs when the item is triggered. Save As and both exports start disabled until
 * ShowResults, and Split into Pools until ShowLoaded. Hold switches off Open, Save As, Print and
 * both exports during a screen, then puts back the states it found. ShowRecentFiles rebuilds the
 * Recent Files submenu from the list it is given.
 */
#include "ui/window_menus.hpp"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <utility>

#include "ui/control_names.hpp"
#include "ui/looks.hpp"

namespace vantrel {

// The Build calls fill the item pointers, so they must run before the loop below touches them.
WindowMenus::WindowMenus(QMainWindow* window, Commands commands) : commands_(std::move(commands)) {
    BuildFile(window);
    BuildTools(window);
    BuildHelp(window);
    // Nothing to save or export before the first screen.
    for (QAction* item : {saveAsItem_, exportTsvItem_, exportJsonItem_}) item->setEnabled(false);
}

void WindowMenus::BuildFile(QMainWindow* window) {
    QMenu* file = window->menuBar()->addMenu(tr("&File"));
    file->setObjectName(QString::fromLatin1(control::kFileMenu));
    // The window is the context of each connection, so a trigger reaches the command only while
    // the window exists.
    openItem_ = file->addAction(tr("&Open"), window, [this] { commands_.open(); });
    openItem_->setObjectName(QString::fromLatin1(control::kOpenItem));
    openItem_->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(tr("&Recent Files"));
    recentMenu_->setObjectName(QStringLiteral("mnuRecentFiles"));
    saveAsItem_ = file->addAction(tr("&SaveAs"), window, [this] { commands_.saveAs(); });
    saveAsItem_->setObjectName(QString::fromLatin1(control::kSaveAsItem));
    saveAsItem_->setShortcut(QKeySequence::Save);
    file->addSeparator();
    exportTsvItem_ = file->addAction(tr("Export Hits as &TSV..."), window,
                                     [this] { commands_.exportHits(false); });
    exportTsvItem_->setObjectName(QStringLiteral("mnuItemExportTsv"));
    exportJsonItem_ = file->addAction(tr("Export Hits as &JSON..."), window,
                                      [this] { commands_.exportHits(true); });
    exportJsonItem_->setObjectName(QStringLiteral("mnuItemExportJson"));
    file->addSeparator();
    printItem_ = file->addAction(tr("&Print"), window, [this] { commands_.print(); });
    printItem_->setObjectName(QString::fromLatin1(control::kPrintItem));
    printItem_->setShortcut(QKeySequence::Print);
    // Exit needs no command: it closes the window directly.
    QAction* exitItem = file->addAction(tr("E&xit"), window, &QWidget::close);
    exitItem->setObjectName(QString::fromLatin1(control::kExitItem));
    exitItem->setShortcut(QKeySequence::Quit);
}

void WindowMenus::BuildTools(QMainWindow* window) {
    QMenu* tools = window->menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    splitPoolsItem_ =
        tools->addAction(tr("Split into &Pools..."), window, [this] { commands_.splitPools(); });
    splitPoolsItem_->setObjectName(QStringLiteral("mnuItemSplitPools"));
    // Stays off until ShowLoaded; Hold leaves it alone.
    splitPoolsItem_->setEnabled(false);
    QAction* choosePrimers =
        tools->addAction(tr("Choose P&rimers..."), window, [this] { commands_.choosePrimers(); });
    choosePrimers->setObjectName(QStringLiteral("mnuItemChoosePrimers"));
    QAction* maxPrimers =
        tools->addAction(tr("&Maximum Primers..."), window, [this] { commands_.maxPrimers(); });
    maxPrimers->setObjectName(QStringLiteral("mnuItemMaxPrimers"));
}

void WindowMenus::BuildHelp(QMainWindow* window) {
    QMenu* help = window->menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QString::fromLatin1(control::kHelpMenu));
    QAction* guide = help->addAction(tr("&User Guide"), window, [this] { commands_.userGuide(); });
    guide->setObjectName(QStringLiteral("mnuItemUserGuide"));
    guide->setShortcut(QKeySequence::HelpContents);
    QAction* about = help->addAction(tr("&About"), window, [this] { commands_.about(); });
    about->setObjectName(QString::fromLatin1(control::kAboutItem));
}

void WindowMenus::ShowRecentFiles(const QStringList& files) {
    // Clearing first means each call shows only the given list, not old entries plus new ones.
    recentMenu_->clear();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        // The name with an access key; the whole path as the tip, both plain text.
        QString name = QFileInfo(path).fileName();
        // A lone & would make the next letter an access key, so a name like a&b.ini is shown as
        // written.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item =
            recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), recentMenu_,
                                   [this, path] { commands_.openRecent(path); });
        item->setToolTip(PlainToolTip(path));
        item->setStatusTip(path);
    }
    // With no files the submenu is disabled rather than shown empty.
    recentMenu_->setEnabled(!files.isEmpty());
}

void WindowMenus::ShowLoaded() {
    splitPoolsItem_->setEnabled(true);
}

void WindowMenus::ShowResults() {
    for (QAction* item : {saveAsItem_, exportTsvItem_, exportJsonItem_}) item->setEnabled(true);
}

void WindowMenus::Hold(bool hold) {
    if (hold) {
        // The states are taken before anything is disabled, so Save As stays off afterwards if no
        // screen had ended yet.
        held_ = Held{openItem_->isEnabled(), saveAsItem_->isEnabled(), printItem_->isEnabled(),
                     exportTsvItem_->isEnabled(), exportJsonItem_->isEnabled()};
        for (QAction* item : {openItem_, saveAsItem_, printItem_, exportTsvItem_, exportJsonItem_})
            item->setEnabled(false);
        return;
    }
    // A release without an earlier hold changes nothing.
    if (!held_) return;
    openItem_->setEnabled(held_->open);
    saveAsItem_->setEnabled(held_->saveAs);
    printItem_->setEnabled(held_->print);
    exportTsvItem_->setEnabled(held_->exportTsv);
    exportJsonItem_->setEnabled(held_->exportJson);
    // Cleared so a second release does not reapply old states.
    held_.reset();
}

}  // namespace vantrel
