#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace vantrel {

// The colours of the window's coloured faces and texts.
inline const QColor kRedFace{0xd8, 0x2c, 0x2c};
inline const QColor kGreenFace{0x2e, 0x9e, 0x48};
inline const QColor kDarkBlue{0x00, 0x00, 0x80};

// The application's font at `points`, bold or not.
QFont SizedFont(double points, bool bold);

// Gives a push button a coloured face with white text; a disabled one keeps a
// paler face so that it still reads as the same button.
void SetButtonFace(QWidget* button, const QColor& face);

// The report's fixed-pitch face, in which the drawings of the blocks keep their columns.
QFont ReportFont();

// A tooltip that shows `text` as it is: a primer name or a path that looks
// like HTML stays text (tooltips guess the format and offer no way to turn
// the guess off).
QString PlainToolTip(const QString& text);

// Shows every label under `root` as plain text: their texts carry names and
// paths from the user's files.
void LabelsAsPlainText(QWidget* root);

// Sets the colour of a label's text.
void SetTextColour(QWidget* label, const QColor& colour);

}  // namespace vantrel
