#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/thermo/duplex.hpp"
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
        Pool,  // "1", or "1/2" for a pair across pools; hidden when the table has no pools
        Kind,
        ThreePrimeEnd,
        Matches,
        Score,
        Tm,
        DeltaG,
        CompleteDeltaG,  // the complete estimate, worked out for the rows shown
        Paired,
        ColumnCount
    };

    // The complete estimate of a hit's primers (CompleteStructureOf at the
    // results' conditions), or why there is none.
    struct Complete {
        std::optional<DuplexStructure> structure;
        QString problem;  // empty when the estimate was made
    };

    explicit HitsModel(QObject* parent = nullptr);

    // Shows these hits (none for nullptr), filtered and sorted as before.
    void SetResults(std::shared_ptr<const ScreenResults> results);
    [[nodiscard]] const ScreenResults* results() const { return results_.get(); }

    // Rows of the primers named `text`, in any letter case: when it is the
    // whole name of a primer, that primer's rows (so "p1" leaves out "p10");
    // else the rows of every primer whose name holds it.
    void SetNameFilter(const QString& text);
    // Rows whose paired positions include a primer's 3'-terminal base.
    void SetThreePrimeOnly(bool only);
    // Leaves out the rows whose paired positions all lie in the added tails.
    void SetHideTailOnly(bool hide);
    // Rows of one pool (both primers in it), of pairs across pools, or all.
    struct PoolChoice {
        enum Kind { All, One, Across } kind = All;
        QString label;  // the pool, for One
        friend bool operator==(const PoolChoice&, const PoolChoice&) = default;
    };
    void SetPoolFilter(const PoolChoice& choice);

    // The pools of the shown results in natural order; empty when they have none.
    [[nodiscard]] const QStringList& pools() const { return poolLabels_; }
    // Whether some row pairs primers of different pools.
    [[nodiscard]] bool hasAcrossPools() const { return hasAcross_; }
    // Whether tails were added to the primers of the shown results.
    [[nodiscard]] bool hasTails() const { return hasTails_; }

    // Made the first time a hit asks for it, once per pair of primers (per
    // primer for a fold), so that only the rows looked at cost the programme.
    [[nodiscard]] const Complete& CompleteOf(std::int64_t hit) const;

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
    void RankNames();
    void SortRows();
    void IndexRows();
    // <0, 0, >0 as hit a's value in `column` is below, equal to or above hit b's.
    [[nodiscard]] int Compare(int column, int a, int b) const;
    [[nodiscard]] int PoolRank(int primer) const;
    [[nodiscard]] QString PoolText(int primer) const;
    [[nodiscard]] QVariant CompleteData(std::int64_t hit, int role) const;

    std::shared_ptr<const ScreenResults> results_;
    std::vector<int> order_;     // the rows, as hit indices
    std::vector<int> rowOf_;     // per hit: its row, or -1
    std::vector<int> nameRank_;  // per primer: its place in natural name order, once sorted by name
    std::vector<QString> names_;   // per primer: its name as shown
    std::vector<char> nameMatch_;  // per primer: the name filter holds
    std::vector<int> poolRank_;    // per primer: its pool's place in poolLabels_, or -1
    QStringList poolLabels_;
    bool hasAcross_ = false;
    bool hasTails_ = false;
    QString filter_;
    PoolChoice pool_;
    bool threePrimeOnly_ = false;
    bool hideTailOnly_ = false;
    int sortColumn_ = Number;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    LocaleFormatter numbers_;
    mutable std::unordered_map<std::uint64_t, Complete> complete_;  // by pair of primers
};

// The primers of the last screen, the one to redesign first at the top: how
// many hits each takes part in, its worst score and lowest free energy.
class PrimerSummaryModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Primer, Position, Hits, WorstScore, LowestDeltaG, ThreePrimeHits, ColumnCount };

    explicit PrimerSummaryModel(QObject* parent = nullptr);

    void SetResults(std::shared_ptr<const ScreenResults> results);
    // Ranks by the hits the table shows: without the tail-only ones when it hides them.
    void SetHideTailOnly(bool hide);
    [[nodiscard]] int PrimerAt(int row) const;  // 0-based primer index, -1 outside

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    void Rank();

    std::shared_ptr<const ScreenResults> results_;
    bool hideTailOnly_ = false;
    // The results' own ranking, or one of the hits left in view.
    std::vector<PrimerSummary> ranked_;
    LocaleFormatter numbers_;
};

// <0, 0, >0 as name a comes before, with or after b in natural order: letter
// case aside, runs of digits by their value ("p2" before "p10").
int NaturalCompare(const QString& a, const QString& b);

// The given rows and columns of a table as tab-separated text, the columns'
// titles first, each value as the table shows it; LF line ends.
QString RowsAsText(const QAbstractItemModel& model, const std::vector<int>& rows,
                   const std::vector<int>& columns);

// A primer's name as the window shows it (an 8-bit name read as Latin-1).
QString PrimerName(const PrimerList& primers, int index);

}  // namespace vantrel
