#pragma once

#include <QString>
#include <QWidget>

class QFrame;

namespace vantrel {

// The README this program's About names: the installed one beside the
// program's folder (the package's, or any prefix's), else the one in the
// source tree it was built from; empty when neither is there.
QString ReadmeLocation(const QString& programFolder);

// frmSplash: the product name, version, credit and contact lines. It closes,
// and is destroyed, on a character key or a click on its background.
class AboutWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit AboutWindow(QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QFrame* frame_;
};

}  // namespace vantrel
