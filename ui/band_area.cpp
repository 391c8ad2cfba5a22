#include "ui/band_area.hpp"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

namespace vantrel {

BandArea::BandArea(QWidget* band, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("bandArea"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // Tab goes to the band's controls, which it scrolls to
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWidgetResizable(true);
    setWidget(band);
    // A control that takes the focus comes into view whole, however it
    // was reached: Tab or Shift+Tab from the tabs, an access key, a click.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const QWidget* content = widget();  // none while the window is taken down
        if (now == nullptr || content == nullptr || !content->isAncestorOf(now)) return;
        const QRect at(now->mapTo(content, QPoint(0, 0)), now->size());
        ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + kMargin, at.height() / 2);
    });
}

QSize BandArea::sizeHint() const {
    return {widget()->sizeHint().width(), Height()};
}

QSize BandArea::minimumSizeHint() const {
    return {kMinimumWidth, Height()};
}

void BandArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (const bool bar = NeedsBar(); bar != bar_) {
        bar_ = bar;
        updateGeometry();
    }
}

bool BandArea::NeedsBar() const {
    return widget()->minimumSizeHint().width() > width();
}

int BandArea::Height() const {
    // The band's wrapped captions take the lines its width gives them.
    const QWidget* band = widget();
    int height = band->minimumSizeHint().height();
    if (band->hasHeightForWidth())
        height = std::max(height,
                          band->heightForWidth(std::max(width(), band->minimumSizeHint().width())));
    return height + (NeedsBar() ? horizontalScrollBar()->sizeHint().height() : 0);
}

}  // namespace vantrel
