/*
 * Shows a fixed-size, frameless tool window with the product name, version, credit and contact
 * lines inside a bordered frame. When shown, it centres itself on the primary screen and takes the
 * focus so that key presses reach it. It closes on a key that types a character, or on a mouse
 * press on the frame's background, which the frame's event filter catches. The labels stop mouse
 * presses from passing on to the frame, so a press on their text leaves the window open. Because
 * the window is deleted on close, each close destroys it.
 */
#include "ui/about_window.hpp"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "ui/looks.hpp"

namespace vantrel {
namespace {

// Gives the label its object name and font. The caller passes the frame as the parent, so the
// frame owns the label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    // A click on a text does nothing; only the background closes the window.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("About Vantrel"));
    setFixedSize(493, 180);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("Frame1"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setLineWidth(1);
    // Lets eventFilter see mouse presses on the frame itself. Presses on labels never reach it.
    frame_->installEventFilter(this);

    auto* product = MakeLabel(frame_, "Label2", QStringLiteral("Vantrel"), SizedFont(24, true));
    // Fixed at Arial 12 bold instead of going through SizedFont like the other labels.
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPointSizeF(12);
    versionFont.setBold(true);
    auto* version =
        MakeLabel(frame_, "lblVersion", tr("Version %1").arg(QStringLiteral(VANTREL_SHORT_VERSION)),
                  versionFont);
    version->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    auto* credit =
        MakeLabel(frame_, "Label1", tr("Written by the Vantrel developers"), SizedFont(12, true));
    SetTextColour(credit, kDarkBlue);
    auto* contact = MakeLabel(frame_, "Label3",
                              tr("Help and contact: the README, in %1, and Help/User Guide")
                                  .arg(QStringLiteral(VANTREL_DOC_DIR)),
                              SizedFont(12, false));

    auto* grid = new QGridLayout(frame_);
    grid->setContentsMargins(18, 14, 18, 14);
    // Baseline alignment lines up the 24-point name and the 12-point version text on one line,
    // even though their heights differ.
    grid->addWidget(product, 0, 0, Qt::AlignLeft | Qt::AlignBaseline);
    grid->addWidget(version, 0, 1, Qt::AlignRight | Qt::AlignBaseline);
    // Only column 0 stretches, which pushes the version to the right edge.
    grid->setColumnStretch(0, 1);
    // Row 1 holds no widget and acts as a gap of at least 10 pixels under the title row.
    grid->setRowMinimumHeight(1, 10);
    for (QLabel* line : {credit, contact}) line->setWordWrap(true);
    grid->addWidget(credit, 2, 0, 1, 2);
    grid->addWidget(contact, 3, 0, 1, 2);
    // The empty row 4 absorbs any spare height, which keeps the text rows at the top.
    grid->setRowStretch(4, 1);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_, 0, 0);
    LabelsAsPlainText(this);  // the README's path is a path like any other
}

// Uses the frame geometry, so the whole window is centred in the screen's available area. Without
// a primary screen, the window stays where it was placed.
void AboutWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = frameGeometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    // Any key that types a character, as a key press event of its own; shift,
    // arrows and other keys without a character leave the window open.
    if (!event->text().isEmpty()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Consumes a press on the frame by returning true, after close() has destroyed the window. Every
// other event goes to the base class.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
