#include "ui/user_guide.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vantrel {

QString UserGuideText() {
    QFile guide(QStringLiteral(":/vantrel/user-guide.md"));
    if (!guide.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(guide.readAll());
}

QWidget* MakeUserGuide(QWidget* parent) {
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("frmUserGuide"));
    window->setWindowTitle(QObject::tr("Vantrel User Guide"));
    window->setAttribute(Qt::WA_DeleteOnClose);

    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("txtUserGuide"));
    // The guide is the program's own text; links to other parts of the README
    // have nowhere to go, so none opens anything.
    text->setOpenLinks(false);
    text->setMarkdown(UserGuideText());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Within the screen, however small: the text scrolls.
    QSize size(720, 640);
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    window->resize(size);
    return window;
}

}  // namespace vantrel
