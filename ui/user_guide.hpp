#pragma once

#include <QString>

class QWidget;

namespace vantrel {

// The user guide: the README's part on the window, built into the program.
QString UserGuideText();

// Help/User Guide: a window of its own (`frmUserGuide`) that shows the guide in
// `txtUserGuide`; it stays open beside the main window and closes with it.
QWidget* MakeUserGuide(QWidget* parent);

}  // namespace vantrel
