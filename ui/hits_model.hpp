#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/locale_numbers.hpp"
#include "ui/screen_results.hpp"

namespace vantrel {

// The hits of the last screen as table rows, one per kept hit. Sorting and
// filtering work on a list of hit indices, so tens of thousands of hits sort
// at once and no row is ever copied.
class HitsModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column {
        Number,  // the hit's place in the report, from 1
        FirstPrimer,
        SecondPrimer,
        Kind,
        ThreePrimeEnd,
        Matches,
        Score,
        Tm,
        DeltaG,
        Paired,
        ColumnCount
    };

    explicit HitsModel(QObject* parent = nullptr);

    // Shows these hits (none for nullptr), filtered and sorted as before.
    void SetResults(std::shared_ptr<const ScreenResults> results);
    [[nodiscard]] const ScreenResults* results() const { return results_.get(); }

    // Rows whose first or second primer's name holds `text`, in any letter case.
    void SetNameFilter(const QString& text);
    // Rows of one primer only (0-based), on top of the name filter; nothing: all.
    void SetPrimerFilter(std::optional<int> primer);
    // Rows whose paired positions include a primer's 3'-terminal base.
    void SetThreePrimeOnly(bool only);

    [[nodiscard]] std::int64_t HitAt(int row) const;  // -1 outside the rows
    [[nodiscard]] int RowOf(std::int64_t hit) const;  // -1 where the filters leave it out
    [[nodiscard]] int totalHits() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    void Refilter();
    void SortRows();
    void IndexRows();
    // <0, 0, >0 as hit a's value in `column` is below, equal to or above hit b's.
    [[nodiscard]] int Compare(int column, int a, int b) const;

    std::shared_ptr<const ScreenResults> results_;
    std::vector<int> order_;       // the rows, as hit indices
    std::vector<int> rowOf_;       // per hit: its row, or -1
    std::vector<int> nameRank_;    // per primer: its place in natural name order
    std::vector<QString> names_;   // per primer: its name as shown
    std::vector<char> nameMatch_;  // per primer: the name filter holds
    QString filter_;
    std::optional<int> primer_;
    bool threePrimeOnly_ = false;
    int sortColumn_ = Number;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    LocaleFormatter numbers_;
};

// The primers of the last screen, the one to redesign first at the top: how
// many hits each takes part in, its worst score and lowest free energy.
class PrimerSummaryModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Primer, Position, Hits, WorstScore, LowestDeltaG, ThreePrimeHits, ColumnCount };

    explicit PrimerSummaryModel(QObject* parent = nullptr);

    void SetResults(std::shared_ptr<const ScreenResults> results);
    [[nodiscard]] int PrimerAt(int row) const;  // 0-based primer index, -1 outside

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::shared_ptr<const ScreenResults> results_;
    LocaleFormatter numbers_;
};

// <0, 0, >0 as name a comes before, with or after b in natural order: letter
// case aside, runs of digits by their value ("p2" before "p10").
int NaturalCompare(const QString& a, const QString& b);

// A primer's name as the window shows it (an 8-bit name read as Latin-1).
QString PrimerName(const PrimerList& primers, int index);

}  // namespace vantrel
