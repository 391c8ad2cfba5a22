#pragma once

#include <QWidget>

class QFrame;

namespace vantrel {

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
