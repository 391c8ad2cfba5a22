#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/hits_model.hpp"
#include "ui/screen_results.hpp"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTableView;

namespace vantrel {

// The "Hits" tab: every hit of the last screen in a sortable, filterable
// table; below it the primers ranked worst first and the block of the
// selected hit.
class HitsTab final : public QWidget {
    Q_OBJECT

  public:
    explicit HitsTab(QWidget* parent = nullptr);

    // Shows these hits; nullptr empties the tab and shows `note` instead.
    void SetResults(std::shared_ptr<const ScreenResults> results, const QString& note = {});

    [[nodiscard]] HitsModel* model() const { return model_; }
    [[nodiscard]] QTableView* table() const { return table_; }
    // The first control of the tab in the keyboard's order.
    [[nodiscard]] QWidget* firstControl() const;
    [[nodiscard]] QWidget* lastControl() const;
    // What Ctrl+2 or Ctrl+3 puts the keys into.
    [[nodiscard]] QWidget* mainControl() const;

  signals:
    // The current row now shows this hit (its index in the report's order).
    void hitSelected(std::int64_t hit);
    // Enter or a double click on a row: the user wants to read the hit in the report.
    void hitActivated(std::int64_t hit);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The constructor's parts: the controls, the tables, the panes below
    // them, where each goes, and what each does.
    QLabel* SetUpFilters();
    void SetUpTables();
    void SetUpPanes();
    void LayOut(QLabel* filterLabel);
    void ConnectFilters();
    void ConnectTables();

    void FitSplit();
    // The columns' widths to the shown results, and the split to those.
    void FitToResults();
    void ShowCount();
    void ShowBlock(std::int64_t hit);  // and its primers' structure
    void ShowStructure(std::int64_t hit);
    void FilterToPrimer(int row);
    // Applies a filter change, keeping the current hit chosen where it stays
    // listed and clearing its block where it leaves.
    void Refiltered(const std::function<void()>& change);
    void ShowPoolChoices();
    // The view's chosen rows to the clipboard, as RowsAsText.
    void CopyRows(const QTableView* view);

    std::shared_ptr<const ScreenResults> results_;
    HitsModel* model_;
    PrimerSummaryModel* summaryModel_;
    QLineEdit* filter_;
    QCheckBox* threePrimeOnly_;
    QCheckBox* hideTailOnly_;
    QLabel* poolLabel_;
    QComboBox* pool_;
    QAction* copy_;
    HitsModel::PoolChoice poolChoice_;  // the user's, kept across screens
    QLabel* count_;
    QTableView* table_;
    QTableView* summary_;
    QLabel* blockTitle_;
    QLabel* summaryTitle_ = nullptr;
    QPlainTextEdit* block_;
    QLabel* structureTitle_;
    QPlainTextEdit* structure_;           // the complete estimate's drawing
    int sortColumn_ = HitsModel::Number;  // the order the table shows
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QSplitter* across_ = nullptr;  // the summary beside the block and the structure
    QSplitter* down_ = nullptr;    // the table above the summary and the block
    bool downMoved_ = false;       // the user set the heights
    int summaryWidth_ = 0;         // what the summary's columns need
    int primerWidth_ = 0;          // what the names need
    bool splitPending_ = false;
    QString note_;
    LocaleFormatter numbers_;
};

}  // namespace vantrel
