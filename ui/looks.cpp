/*
 * Small shared helpers that set fonts, button faces, label colours and plain-text display for the
 * window's widgets; each works on the one widget or string it is given and keeps no state.
 */
#include "ui/looks.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace vantrel {

QFont SizedFont(double points, bool bold) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont ReportFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.75);
    return font;
}

void SetButtonFace(QWidget* button, const QColor& face) {
    QPalette palette = button->palette();
    // Active and Inactive get the same colours, so the face does not change when the window loses
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, face.lighter(160));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xf4, 0xf4, 0xf4));
    button->setPalette(palette);
}

QString PlainToolTip(const QString& text) {
    // An empty text stays empty, so no tooltip appears. Any other text is escaped, its newlines
    // become <br>, and the <qt> wrapper makes Qt read it as rich text, which shows the escaped
    // text literally.
    if (text.isEmpty()) return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

void LabelsAsPlainText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

void SetTextColour(QWidget* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace vantrel
