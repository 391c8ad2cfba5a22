#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/heat_map.hpp"
#include "ui/heat_map_view.hpp"
#include "ui/locale_numbers.hpp"
#include "ui/screen_results.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;

namespace vantrel {

// The legend beside the map.
class LegendView final : public QWidget {
  public:
    explicit LegendView(QWidget* parent = nullptr);
    void SetPicture(const HeatMapPicture* picture);
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const HeatMapPicture* picture_ = nullptr;
};

// The "Matrix" tab: after a primer-dimer screen, the worst interaction of
// every pair of primers as a heat map, by score or by free energy, with the
// hit blocks of the chosen pair below it.
class MatrixTab final : public QWidget {
    Q_OBJECT

  public:
    explicit MatrixTab(QWidget* parent = nullptr);

    // Shows the matrix of these results; without one (no screen yet, a hairpin
    // screen, too many hits) the tab shows `note`. `context` is the saved
    // picture's second title line: the file and the screen's settings.
    void SetResults(std::shared_ptr<const ScreenResults> results, const QString& note,
                    const QString& context);

    // What the map shows now, or nullptr.
    [[nodiscard]] const HeatMapPicture* picture() const;
    // The saved picture's title.
    [[nodiscard]] QString FigureTitle() const;
    [[nodiscard]] HeatMapView* view() const { return view_; }
    [[nodiscard]] QWidget* firstControl() const;
    [[nodiscard]] QWidget* lastControl() const;
    // What Ctrl+2 or Ctrl+3 puts the keys into.
    [[nodiscard]] QWidget* mainControl() const;

  signals:
    // The hits of the chosen pair, in report order.
    void pairChosen(const std::vector<std::int64_t>& hits);
    // The user wants to read the pair's hits in the report.
    void pairActivated(const std::vector<std::int64_t>& hits);
    void savePngRequested();
    void saveSvgRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The controls' names, captions and tips; their places; what they do.
    void NameControls();
    void LayOut();
    void ConnectControls();
    void ArrangeSplit();
    void ShowValue(MatrixValue which);
    void ShowPair(MatrixCell cell);
    void ShowPointed(std::optional<MatrixCell> cell);

    std::shared_ptr<const ScreenResults> results_;
    std::shared_ptr<const HeatMapPicture> byScore_;   // most often the results' own
    std::shared_ptr<const HeatMapPicture> byDeltaG_;  // made when first asked for
    MatrixValue which_ = MatrixValue::Score;
    MapOrder order_;  // the primers along the axes: by pool where the table has pools
    QString context_;
    LocaleFormatter numbers_;

    QRadioButton* score_;
    QRadioButton* deltaG_;
    QPushButton* fit_;
    QPushButton* savePng_;
    QPushButton* saveSvg_;
    QStackedWidget* pages_;
    QLabel* note_;
    HeatMapView* view_;
    LegendView* legend_;
    QLabel* pointed_;
    QLabel* pairTitle_;
    QPlainTextEdit* pairBlocks_;
    QSplitter* split_ = nullptr;  // the map and the pair's blocks
    bool splitSet_ = false;
};

}  // namespace vantrel
