/*
 * Puts Qt's own file, message, input and print dialogs behind the dialogs interface, and builds
 * the two message boxes those dialogs show. Message and Ask take their boxes from MakeMessageBox
 * and MakeQuestionBox, and a caller reaches the class only through MakePlatformDialogs. Each
 * method blocks until the user closes its dialog.
 */
#include "ui/user_dialogs.hpp"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace vantrel {
namespace {

// Holds no state: every method hands its arguments straight to a Qt dialog.
class PlatformDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget* parent, const QString& folder, const QString& filters,
                         QString& selectedFilter) override {
        return QFileDialog::getOpenFileName(parent, QObject::tr("Open"), folder, filters,
                                            &selectedFilter);
    }

    QString SaveFileName(QWidget* parent, const QString& suggestion,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, QObject::tr("Save"), suggestion, filter);
    }

    void Message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override {
        MakeMessageBox(parent, kind, title, text)->exec();
    }

    bool Ask(QWidget* parent, const QString& title, const QString& text,
             const QString& yes) override {
        const auto box = MakeQuestionBox(parent, title, text, yes);
        box->exec();
        // Any close other than the `yes` button gives a role other than YesRole and so reads as
        // No. That covers No, Escape and the title bar's close, where no button was clicked.
        return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
    }

    std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label,
                                 int value, int minimum, int maximum) override {
        bool ok = false;
        // Steps by one; `ok` stays false when the user cancels, so the returned number is ignored
        // then.
        const int chosen =
            QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
        if (!ok) return std::nullopt;
        return chosen;
    }

    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, MessageKind kind, const QString& title,
                                            const QString& text) {
    // Only Error gets the Critical icon; Note gets Warning.
    auto box = std::make_unique<QMessageBox>(
        kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning, title, text,
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& title,
                                             const QString& text, const QString& yes) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->addButton(yes, QMessageBox::YesRole);
    // addButton returns the No button it adds, so Enter answers No unless the user moves the
    // focus.
    box->setDefaultButton(box->addButton(QMessageBox::No));
    return box;
}

std::unique_ptr<UserDialogs> MakePlatformDialogs() {
    return std::make_unique<PlatformDialogs>();
}

}  // namespace vantrel
