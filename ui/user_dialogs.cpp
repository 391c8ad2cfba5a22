#include "ui/user_dialogs.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace vantrel {
namespace {

class PlatformDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget* parent, const QString& filters,
                         QString& selectedFilter) override {
        const QString chosen = QFileDialog::getOpenFileName(parent, QObject::tr("Open"),
                                                            lastFolder_, filters, &selectedFilter);
        if (!chosen.isEmpty()) lastFolder_ = QFileInfo(chosen).absolutePath();
        return chosen;
    }

    QString SaveFileName(QWidget* parent, const QString& suggestion,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, QObject::tr("Save"), suggestion, filter);
    }

    void Message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override {
        MakeMessageBox(parent, kind, title, text)->exec();
    }

    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

  private:
    QString lastFolder_;  // where the open dialog starts the next time
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, MessageKind kind, const QString& title,
                                            const QString& text) {
    auto box = std::make_unique<QMessageBox>(
        kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning, title, text,
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<UserDialogs> MakePlatformDialogs() {
    return std::make_unique<PlatformDialogs>();
}

}  // namespace vantrel
