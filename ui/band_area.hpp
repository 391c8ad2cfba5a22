#pragma once

#include <QScrollArea>

namespace vantrel {

// The band scrolls sideways in a window narrower than its boxes (a small
// screen, a large scale), so that the window fits the screen; its height is
// the band's, and the scroll bar's while it shows.
class BandArea final : public QScrollArea {
  public:
    BandArea(QWidget* band, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    static constexpr int kMinimumWidth = 240;
    static constexpr int kMargin = 8;
    bool NeedsBar() const;
    int Height() const;
    bool bar_ = false;
};

}  // namespace vantrel
