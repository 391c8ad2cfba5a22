/*
 * Asks whether to end the running screen, with "Continue" and "End Run" buttons. "End Run" emits
 * endRunRequested and then hides the window. "Continue" and Escape only hide it, so the window
 * survives to be shown again. Closing it through the title bar destroys it, because of
 * WA_DeleteOnClose. Each time it is shown, "End Run" takes the focus.
 */
#include "ui/cancel_window.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/looks.hpp"

namespace vantrel {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(SizedFont(12, bold));
    // The texts are centred and word-wrapped so that they fit the narrow window.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CancelWindow::CancelWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmCancel"));
    setWindowTitle(tr("Cancel"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(312, 213);

    auto* question =
        MakeLabel(this, "Label1",
                  QStringLiteral(" Clicking \"End Program\" will terminate the Vantrel Run"), true);
    auto* reassurance = MakeLabel(
        this, "Label2",
        QStringLiteral("If you do not wish to terminate Vantrel then click \"Continue\""), false);

    auto* carryOn = new QPushButton(tr("Continue"), this);
    carryOn->setObjectName(QStringLiteral("Command2"));
    SetButtonFace(carryOn, kGreenFace);
    carryOn->setAutoDefault(true);  // Enter presses the focused button
    carryOn->setMinimumHeight(40);

    endRun_ = new QPushButton(tr("End Run"), this);
    endRun_->setObjectName(QStringLiteral("Command1"));
    SetButtonFace(endRun_, kRedFace);
    endRun_->setAutoDefault(true);
    endRun_->setMinimumHeight(40);

    auto* buttons = new QHBoxLayout;
    // The stretch factors of 3 and 2 make "Continue" wider than "End Run" when the window grows.
    buttons->addWidget(carryOn, 3);
    buttons->addSpacing(24);
    buttons->addWidget(endRun_, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addSpacing(6);
    layout->addWidget(reassurance);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Tab from "End Run" moves to "Continue".
    setTabOrder(endRun_, carryOn);

    connect(endRun_, &QPushButton::clicked, this, [this] {
        // The signal is emitted before the window hides.
        emit endRunRequested();
        hide();
    });
    connect(carryOn, &QPushButton::clicked, this, &QWidget::hide);
}

void CancelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Enter or the space bar ends the run, as the window asks.
    endRun_->setFocus(Qt::ActiveWindowFocusReason);
}

// Escape hides the window instead of closing it, so the window is not destroyed. Any other key
// goes to the base class.
void CancelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();  // as "Continue"
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vantrel
