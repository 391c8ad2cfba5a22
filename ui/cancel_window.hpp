#pragma once

#include <QWidget>

class QPushButton;

namespace vantrel {

// frmCancel: asks whether to end the running screen. Its buttons hide it;
// its close box destroys it.
class CancelWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit CancelWindow(QWidget* parent);

  signals:
    // "End Run" was pressed.
    void endRunRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPushButton* endRun_;
};

}  // namespace vantrel
