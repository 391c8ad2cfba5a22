/*
 * Two table models read one shared ScreenResults. HitsModel never copies hits: it keeps order_,
 * the indices of the hits that pass the name, pool, tail and 3'-end filters, sorted by the chosen
 * column. It also keeps rowOf_, the inverse of order_, which maps each hit back to its row.
 * Refilter rebuilds both whenever a filter or the results change, and sort reorders them in place
 * while keeping persistent indexes on the same hits. The complete structure estimate is worked out
 * only when a row asks for it and is cached per primer pair. PrimerSummaryModel shows the results'
 * own per-primer ranking, or recomputes it without the tail-only hits.
 */
#include "ui/hits_model.hpp"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "core/analysis/hit_table.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/pools/amplicons.hpp"
#include "ui/looks.hpp"

namespace vantrel {
namespace {

// The estimates as the report shows them: a melting temperature only above
// zero ("less than zero" otherwise) and a free energy only below zero
// ("greater than zero"). Values the report does not show sort as one value.
bool TmShown(float tm) {
    return tm > 0.0f;
}
bool DeltaGShown(float deltaG) {
    return deltaG < 0.0f;
}
// Every unshown Tm maps to minus infinity, so all of them tie and sort below any shown value. In
// ascending order, hits with Tm -3 and Tm 0 sort together, ahead of a hit at 12.5.
float TmKey(float tm) {
    return TmShown(tm) ? tm : -std::numeric_limits<float>::infinity();
}
// Every unshown free energy (zero or above) maps to plus infinity, so all of them tie and sort
// after every negative value the report shows.
float DeltaGKey(float deltaG) {
    return DeltaGShown(deltaG) ? deltaG : std::numeric_limits<float>::infinity();
}

// A value without tabs or line ends, for one cell of a tab-separated line.
QString OneCell(QString text) {
    // The text is taken by value, so the caller's string is left unchanged.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

template <class T>
int ThreeWay(const T& a, const T& b) {
    // Only operator< is used, so any type ordered by < works, including bool (false before true).
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString ThreePrimeTip() {
    return QObject::tr(
        "A paired position holds the 3'-terminal base of a primer: the polymerase can extend "
        "this dimer or fold.");
}

}  // namespace

int NaturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Whole numbers by their value: the longer run without leading zeros is larger.
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit()) ++i;
            while (j < b.size() && b[j].isDigit()) ++j;
            // For "p007" against "p10" the runs are "007" and "10". With leading zeros stripped
            // they are "7" and "10", and the shorter run is smaller, so the result is -1.
            QStringView x = QStringView(a).mid(startA, i - startA);
            QStringView y = QStringView(b).mid(startB, j - startB);
            while (x.size() > 1 && x.front() == QLatin1Char('0')) x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0')) y = y.mid(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            // The runs were equal in value. Both indices now stand past their runs, which may
            // differ in length, as in "p01x" against "p1x".
            continue;
        }
        // Outside digit runs, characters are compared one by one after case folding, by their
        // UTF-16 code units.
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One string is a prefix of the other after the walk, and the shorter one comes first: "p"
    // before "p1".
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Equal but for letter case or leading zeros: still one order.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An index outside the list gives an empty string instead of an error.
QString PrimerName(const PrimerList& primers, int index) {
    if (index < 0 || index >= primers.count()) return QString();
    return QString::fromStdString(Utf8Text(primers.names[static_cast<std::size_t>(index)]));
}

// ---- HitsModel -------------------------------------------------------------

HitsModel::HitsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Every cache tied to the old results is dropped here. complete_ is keyed by primer indices, and
// an emptied nameRank_ makes RankNames run again. names_ and poolRank_ must be filled before
// Refilter reads them.
void HitsModel::SetResults(std::shared_ptr<const ScreenResults> results) {
    results_ = std::move(results);
    complete_.clear();
    names_.clear();
    nameRank_.clear();
    poolRank_.clear();
    poolLabels_.clear();
    hasAcross_ = false;
    hasTails_ = false;
    if (results_ != nullptr) {
        const PrimerList& primers = *results_->primers;
        const int n = primers.count();
        names_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) names_.push_back(PrimerName(primers, i));
        const std::vector<std::string> labels = PoolLabels(primers);
        for (const std::string& label : labels) poolLabels_ << QString::fromStdString(label);
        poolRank_.assign(static_cast<std::size_t>(n), -1);
        // Pools count only when labels exist and there is one site per primer. Otherwise every
        // rank stays -1, all primers fall in one "no pool" group, and hasAcross_ stays false.
        if (!labels.empty() && primers.sites.size() == static_cast<std::size_t>(n)) {
            for (std::size_t i = 0; i < poolRank_.size(); ++i) {
                // A primer's rank is the position of its pool's label in PoolLabels' order, so
                // ranks index poolLabels_ directly.
                const auto at = std::find(labels.begin(), labels.end(), primers.sites[i].pool);
                if (at != labels.end()) poolRank_[i] = static_cast<int>(at - labels.begin());
            }
            // A single hit with different ranks is enough. This includes a primer without a pool
            // (-1) paired with one that has a pool.
            for (const Hit& hit : results_->hits)
                if (PoolRank(hit.first) != PoolRank(hit.second)) hasAcross_ = true;
        }
        hasTails_ = std::any_of(primers.tailLengths.begin(), primers.tailLengths.end(),
                                [](int length) { return length > 0; });
    }
    Refilter();
}

int HitsModel::PoolRank(int primer) const {
    // The unsigned cast turns a negative index into a huge one, so this one comparison rejects
    // both negative and too-large primers.
    const auto u = static_cast<std::size_t>(primer);
    return u < poolRank_.size() ? poolRank_[u] : -1;
}

QString HitsModel::PoolText(int primer) const {
    const int rank = PoolRank(primer);
    return rank < 0 ? QStringLiteral("-") : poolLabels_[rank];
}

// Each setter returns early when nothing changes, so a repeated value never resets the model or
// loses the view's selection.
void HitsModel::SetNameFilter(const QString& text) {
    if (text == filter_) return;
    filter_ = text;
    Refilter();
}

void HitsModel::SetPoolFilter(const PoolChoice& choice) {
    if (choice == pool_) return;
    pool_ = choice;
    Refilter();
}

void HitsModel::SetHideTailOnly(bool hide) {
    if (hide == hideTailOnly_) return;
    hideTailOnly_ = hide;
    Refilter();
}

void HitsModel::SetThreePrimeOnly(bool only) {
    if (only == threePrimeOnly_) return;
    threePrimeOnly_ = only;
    Refilter();
}

std::int64_t HitsModel::HitAt(int row) const {
    if (row < 0 || row >= static_cast<int>(order_.size())) return -1;
    return order_[static_cast<std::size_t>(row)];
}

// rowOf_ has one entry per hit of the results, so any valid hit index is inside it.
int HitsModel::RowOf(std::int64_t hit) const {
    if (hit < 0 || hit >= static_cast<std::int64_t>(rowOf_.size())) return -1;
    return rowOf_[static_cast<std::size_t>(hit)];
}

const HitsModel::Complete& HitsModel::CompleteOf(std::int64_t hit) const {
    static const Complete kNoHit{std::nullopt, QString()};
    if (results_ == nullptr || hit < 0 || hit >= static_cast<std::int64_t>(results_->hits.size()))
        return kNoHit;
    const Hit& h = results_->hits[static_cast<std::size_t>(hit)];
    // One screen's hits are all dimers or all folds, so a pair names one structure.
    const auto low = static_cast<std::uint32_t>(std::min(h.first, h.second));
    const auto high = static_cast<std::uint32_t>(std::max(h.first, h.second));
    // try_emplace inserts an empty Complete only on a miss. References into an unordered_map stay
    // valid across later inserts and rehashes, so returning at->second by reference is sound while
    // the cache lives.
    auto [at, made] = complete_.try_emplace((std::uint64_t{low} << 32) | high);
    if (!made) return at->second;
    Complete& complete = at->second;
    const Result<DuplexConditions>& conditions = results_->duplexConditions;
    // When the conditions failed, their message is stored for this pair and the pair is not
    // retried. Every pair then reports the same error.
    if (!conditions) {
        complete.problem = QString::fromStdString(Utf8Text(conditions.error().message));
        return complete;
    }
    try {
        auto structure = CompleteStructureOf(h, *results_->primers, *conditions);
        if (structure) {
            complete.structure = std::move(*structure);
        } else {
            complete.problem = QString::fromStdString(Utf8Text(structure.error().message));
        }
    } catch (const std::bad_alloc&) {
        complete.problem = tr("Memory ran out");
    }
    return complete;
}

QVariant HitsModel::CompleteData(std::int64_t hit, int role) const {
    const Complete& complete = CompleteOf(hit);
    // "none" means there was no failure but also no stable structure: either no structure at all,
    // or one without a free energy.
    const bool none =
        complete.problem.isEmpty() && (!complete.structure || !complete.structure->dg);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // A failure leaves the cell blank. The message appears only in the tooltip.
        if (!complete.problem.isEmpty()) return QString();
        if (none) return tr("none");
        return QString::fromStdString(numbers_.Fixed(DgAsWritten(*complete.structure->dg), 2));
    }
    if (role == Qt::ToolTipRole) {
        if (!complete.problem.isEmpty()) return PlainToolTip(complete.problem);
        if (none)
            return tr("No structure of the primers is stable at the conditions of the screen");
        return tr("Tm %1 °C; the structure is drawn beside the hit's block")
            .arg(QString::fromStdString(numbers_.Fixed(*complete.structure->tm, 1)));
    }
    return {};
}

int HitsModel::totalHits() const {
    return results_ == nullptr ? 0 : static_cast<int>(results_->hits.size());
}

void HitsModel::Refilter() {
    // The reset spans the whole rebuild, so views never read order_ while it is half filled.
    beginResetModel();
    order_.clear();
    if (results_ != nullptr) {
        const QString needle = filter_.trimmed().toCaseFolded();
        // nameMatch_ holds 1 where a primer passes. An empty filter lets every primer pass.
        nameMatch_.assign(names_.size(), 1);
        if (!needle.isEmpty()) {
            // A whole name picks its primer alone, as a click in the ranking does.
            bool whole = false;
            for (std::size_t i = 0; i < names_.size(); ++i) {
                // The exact pass runs first. With primers "p1" and "p10" and the filter "P1", only
                // p1 matches. With the filter "p", no name is whole, so the substring pass keeps
                // both.
                nameMatch_[i] = names_[i].toCaseFolded() == needle ? 1 : 0;
                whole = whole || nameMatch_[i] != 0;
            }
            if (!whole) {
                for (std::size_t i = 0; i < names_.size(); ++i)
                    nameMatch_[i] = names_[i].toCaseFolded().contains(needle) ? 1 : 0;
            }
        }
        // A chosen label missing from poolLabels_ gives -1, and the check below then drops every
        // row.
        const int pool =
            pool_.kind == PoolChoice::One ? static_cast<int>(poolLabels_.indexOf(pool_.label)) : -1;
        const auto& hits = results_->hits;
        order_.reserve(hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const Hit& row = hits[i];
            // marks runs parallel to hits, so the hit's index also selects its marks.
            const HitMarks& marks = results_->marks[i];
            if (threePrimeOnly_ && !marks.threePrimeEnd) continue;
            if (hideTailOnly_ && marks.tailOnly) continue;
            if (pool_.kind == PoolChoice::One &&
                (pool < 0 || PoolRank(row.first) != pool || PoolRank(row.second) != pool))
                continue;
            // Across drops pairs with equal ranks, which includes pairs where neither primer has a
            // pool (-1 and -1).
            if (pool_.kind == PoolChoice::Across && PoolRank(row.first) == PoolRank(row.second))
                continue;
            // A row stays when either of its primers passes the name filter.
            if (!nameMatch_[static_cast<std::size_t>(row.first)] &&
                !nameMatch_[static_cast<std::size_t>(row.second)])
                continue;
            order_.push_back(static_cast<int>(i));
        }
        // Sorting must come before IndexRows, because rowOf_ is derived from the final order_.
        // IndexRows also runs when there are no results, leaving rowOf_ empty.
        SortRows();
    }
    IndexRows();
    endResetModel();
}

int HitsModel::Compare(int column, int a, int b) const {
    // a and b are hit indices, not rows.
    const Hit& x = results_->hits[static_cast<std::size_t>(a)];
    const Hit& y = results_->hits[static_cast<std::size_t>(b)];
    switch (column) {
        case FirstPrimer:
            // nameRank_ must already be filled for these columns. SortRows calls RankNames before
            // it sorts by a primer.
            return ThreeWay(nameRank_[static_cast<std::size_t>(x.first)],
                            nameRank_[static_cast<std::size_t>(y.first)]);
        case SecondPrimer:
            return ThreeWay(nameRank_[static_cast<std::size_t>(x.second)],
                            nameRank_[static_cast<std::size_t>(y.second)]);
        case Pool: {
            // Pools in natural order, a primer without one last.
            const auto rank = [this](int primer) {
                const int r = PoolRank(primer);
                return r < 0 ? std::numeric_limits<int>::max() : r;
            };
            if (const int c = ThreeWay(rank(x.first), rank(y.first)); c != 0) return c;
            return ThreeWay(rank(x.second), rank(y.second));
        }
        case Kind:
            // Kinds sort by their enum values.
            return ThreeWay(static_cast<int>(x.kind), static_cast<int>(y.kind));
        case ThreePrimeEnd:
            return ThreeWay(results_->marks[static_cast<std::size_t>(a)].threePrimeEnd,
                            results_->marks[static_cast<std::size_t>(b)].threePrimeEnd);
        case Matches:
            return ThreeWay(x.matches, y.matches);
        case Score:
            return ThreeWay(x.score, y.score);
        case Tm:
            return ThreeWay(TmKey(x.tm), TmKey(y.tm));
        case DeltaG:
            return ThreeWay(DeltaGKey(x.deltaG), DeltaGKey(y.deltaG));
        case CompleteDeltaG:
            return 0;  // never sorted by: that would work out every row's
        case Paired:
            // Paired texts compare lexicographically, mapped to -1, 0 or 1.
            return x.paired.compare(y.paired) < 0 ? -1 : (x.paired == y.paired ? 0 : 1);
        default:
            return 0;  // Number: the tie-break below
    }
}

void HitsModel::RankNames() {
    // Natural order: "p2" before "p10", letter case aside. Ranked when first
    // sorted by name: a list of thousands takes a while, and most screens are
    // never sorted so.
    const auto n = names_.size();
    // A rank vector of the same size as the names marks the ranking as done. SetResults empties
    // it, so new results are ranked again.
    if (nameRank_.size() == n) return;
    std::vector<int> byName(n);
    std::iota(byName.begin(), byName.end(), 0);
    const auto nameOf = [this](int i) -> const QString& {
        return names_[static_cast<std::size_t>(i)];
    };
    // The stable sort keeps list order among names that NaturalCompare calls equal. That happens
    // only for identical names.
    std::stable_sort(byName.begin(), byName.end(),
                     [&](int a, int b) { return NaturalCompare(nameOf(a), nameOf(b)) < 0; });
    nameRank_.assign(n, 0);
    for (std::size_t r = 0; r < byName.size(); ++r) {
        // Identical names share one rank, so their hits tie here and fall to the report-order
        // tie-break. Names ["p10", "p2", "p2"] give byName [1, 2, 0] and nameRank_ [2, 0, 0].
        const bool same = r > 0 && nameOf(byName[r]) == nameOf(byName[r - 1]);
        nameRank_[static_cast<std::size_t>(byName[r])] =
            same ? nameRank_[static_cast<std::size_t>(byName[r - 1])] : static_cast<int>(r);
    }
}

void HitsModel::SortRows() {
    if (results_ == nullptr) return;
    const int column = sortColumn_;
    if (column == FirstPrimer || column == SecondPrimer) RankNames();
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Equal values keep the report's order, whichever way the column sorts.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = Compare(column, a, b);
        if (c != 0) return descending ? c > 0 : c < 0;
        // Number compares as 0 in Compare, so only here does descending reverse it. Hits 4, 9 and
        // 2 become 9, 4, 2. Ties in any other column stay in ascending report order.
        if (column == Number && descending) return a > b;
        return a < b;
    });
}

void HitsModel::IndexRows() {
    // Every hit starts at -1, so hits the filters leave out report no row.
    rowOf_.assign(results_ == nullptr ? 0 : results_->hits.size(), -1);
    for (std::size_t r = 0; r < order_.size(); ++r)
        rowOf_[static_cast<std::size_t>(order_[r])] = static_cast<int>(r);
}

void HitsModel::sort(int column, Qt::SortOrder order) {
    // A click on this column keeps the previous sort and emits no layout change.
    if (column == CompleteDeltaG) return;  // see Compare
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are read after layoutAboutToBeChanged, so those stored in response to
    // it are remapped as well.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> hits;
    hits.reserve(static_cast<std::size_t>(before.size()));
    // Each persistent index is remembered by its hit, not its row. An invalid row gives -1.
    for (const QModelIndex& index : before) hits.push_back(static_cast<int>(HitAt(index.row())));
    SortRows();
    IndexRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = RowOf(hits[static_cast<std::size_t>(i)]);
        // A hit that is no longer shown (RowOf -1) gets an invalid index, so anything pointing at
        // it is dropped.
        after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int HitsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int HitsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HitsModel::data(const QModelIndex& index, int role) const {
    const std::int64_t hit = HitAt(index.row());
    // HitAt rejects rows outside order_, so the hit index below is valid for hits and marks.
    if (hit < 0 || results_ == nullptr) return {};
    const Hit& row = results_->hits[static_cast<std::size_t>(hit)];
    const bool threePrimeEnd = results_->marks[static_cast<std::size_t>(hit)].threePrimeEnd;
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
            case Number:
                // The number is the hit's place in the report, counted from 1, whatever the sort.
                return QString::number(hit + 1);
            case FirstPrimer:
                return names_[static_cast<std::size_t>(row.first)];
            case SecondPrimer:
                return names_[static_cast<std::size_t>(row.second)];
            case Pool:
                // Results without pools show a blank pool cell. A primer without a pool shows "-"
                // through PoolText.
                if (poolLabels_.isEmpty()) return QString();
                if (PoolRank(row.first) == PoolRank(row.second)) return PoolText(row.first);
                return PoolText(row.first) + QLatin1Char('/') + PoolText(row.second);
            case Kind:
                return QString::fromLatin1(KindText(row.kind));
            case ThreePrimeEnd:
                return threePrimeEnd ? tr("yes") : tr("no");
            case Matches:
                return QString::number(row.matches);
            case Score:
                return QString::number(row.score);
            case Tm:
                // As the report words it: no duplex holds at or below zero degrees.
                if (!TmShown(row.tm))
                    return role == Qt::DisplayRole ? tr("< 0") : tr("less than zero");
                return QString::fromStdString(numbers_.Fixed(row.tm, 1));
            case DeltaG:
                if (!DeltaGShown(row.deltaG))
                    return role == Qt::DisplayRole ? tr("> 0") : tr("greater than zero");
                return QString::fromStdString(numbers_.Fixed(row.deltaG, 2));
            case CompleteDeltaG:
                return CompleteData(hit, role);
            case Paired:
                return QString::fromStdString(Utf8Text(row.paired));
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        // This range relies on the enum order: Matches, Score, Tm, DeltaG and CompleteDeltaG are
        // right-aligned, together with Number.
        const bool number = column == Number || (column >= Matches && column <= CompleteDeltaG);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::ForegroundRole && column == ThreePrimeEnd && threePrimeEnd) {
        return QColor(0xa0, 0x00, 0x20);
    }
    if (role == Qt::FontRole && column == Paired) return ReportFont();
    if (role == Qt::ToolTipRole) {
        if (column == FirstPrimer || column == SecondPrimer) {
            const int primer = column == FirstPrimer ? row.first : row.second;
            // The tooltip counts the primer's place in the list from 1 and shows its sequence.
            return PlainToolTip(
                tr("Primer %1 of the list: %2")
                    .arg(primer + 1)
                    .arg(QString::fromStdString(
                        Utf8Text(results_->primers->sequences[static_cast<std::size_t>(primer)]))));
        }
        if (column == ThreePrimeEnd && threePrimeEnd) return ThreePrimeTip();
        if (column == Tm && !TmShown(row.tm))
            return tr("Less than zero: the duplex does not form at any temperature above 0 °C");
        if (column == DeltaG && !DeltaGShown(row.deltaG))
            return tr("Greater than zero: the duplex does not form by itself");
        if (column == Pool && PoolRank(row.first) != PoolRank(row.second))
            return tr("The two primers are in different pools: they never meet in a tube");
        if (column == CompleteDeltaG) return CompleteData(hit, role);
    }
    return {};
}

QVariant HitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case Number:
                return tr("#");
            case FirstPrimer:
                return tr("First primer");
            case SecondPrimer:
                return tr("Second primer");
            case Pool:
                return tr("Pool");
            case Kind:
                return tr("Kind");
            case ThreePrimeEnd:
                return tr("3' end");
            case Matches:
                return tr("Matches");
            case Score:
                return tr("Score");
            case Tm:
                return tr("Tm (°C)");
            case DeltaG:
                return tr("ΔG (kcal/mol)");
            case CompleteDeltaG:
                // Hairpin screens fold one primer, so the column is titled for folds. All other
                // screens are titled for duplexes.
                return results_ != nullptr && results_->kind == ScreenKind::Hairpin
                           ? tr("Fold ΔG (kcal/mol)")
                           : tr("Duplex ΔG (kcal/mol)");
            case Paired:
                return tr("Paired bases");
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
            case Number:
                return tr("The hit's place in the report");
            case FirstPrimer:
                return tr("The primer that gave the shorter strand, or the folded primer");
            case SecondPrimer:
                return tr("The primer that gave the longer strand");
            case Pool:
                return tr(
                    "The pool of the primers; two pools, first/second, for a pair across "
                    "pools");
            case ThreePrimeEnd:
                return ThreePrimeTip();
            case DeltaG:
                return tr("Free energy at the temperature of the screen");
            case CompleteDeltaG:
                return tr(
                    "The free energy of the primers' most stable structure, loops and bulges "
                    "included, at the conditions of the screen; the table does not sort by "
                    "it");
            default:
                return {};
        }
    }
    return {};
}

QString RowsAsText(const QAbstractItemModel& model, const std::vector<int>& rows,
                   const std::vector<int>& columns) {
    QString text;
    QStringList cells;
    // Headers and values go through OneCell, so a tab or line end inside a value cannot split a
    // cell or a line.
    for (const int c : columns) cells << OneCell(model.headerData(c, Qt::Horizontal).toString());
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const int r : rows) {
        cells.clear();
        // rows and columns are the model's own row and column numbers. Each value is the display
        // text. Every line, the header included, ends with LF.
        for (const int c : columns) cells << OneCell(model.index(r, c).data().toString());
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

// ---- PrimerSummaryModel ----------------------------------------------------

PrimerSummaryModel::PrimerSummaryModel(QObject* parent) : QAbstractTableModel(parent) {}

void PrimerSummaryModel::SetResults(std::shared_ptr<const ScreenResults> results) {
    // Rank runs inside the reset, so views see the old rows or the new ones, never a mix.
    beginResetModel();
    results_ = std::move(results);
    Rank();
    endResetModel();
}

void PrimerSummaryModel::SetHideTailOnly(bool hide) {
    if (hide == hideTailOnly_) return;
    beginResetModel();
    hideTailOnly_ = hide;
    Rank();
    endResetModel();
}

void PrimerSummaryModel::Rank() {
    ranked_.clear();
    if (results_ == nullptr) return;
    const bool anyTailOnly = std::any_of(results_->marks.begin(), results_->marks.end(),
                                         [](const HitMarks& marks) { return marks.tailOnly; });
    // Without hiding, or with no tail-only hit to hide, the ranking is copied from the results
    // unchanged.
    if (!hideTailOnly_ || !anyTailOnly) {
        ranked_ = results_->summary;
        return;
    }
    std::vector<Hit> shown;
    shown.reserve(results_->hits.size());
    // Only hits that have a mark and are not tail-only are ranked again by SummarizePrimers.
    for (std::size_t i = 0; i < results_->hits.size() && i < results_->marks.size(); ++i)
        if (!results_->marks[i].tailOnly) shown.push_back(results_->hits[i]);
    ranked_ = SummarizePrimers(*results_->primers, shown);
}

int PrimerSummaryModel::PrimerAt(int row) const {
    if (row < 0 || row >= static_cast<int>(ranked_.size())) return -1;
    return ranked_[static_cast<std::size_t>(row)].primer;
}

int PrimerSummaryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ranked_.size());
}

int PrimerSummaryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PrimerSummaryModel::data(const QModelIndex& index, int role) const {
    // PrimerAt rejects rows outside ranked_, so indexing ranked_ below is valid.
    if (PrimerAt(index.row()) < 0) return {};
    const PrimerSummary& s = ranked_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
            case Primer:
                return PrimerName(*results_->primers, s.primer);
            case Position:
                // The position is the primer's place in the list, from 1, not its rank in this
                // table.
                return QString::number(s.primer + 1);
            case Hits:
                return QString::number(s.hits);
            case WorstScore:
                // A primer without a worst score shows an empty cell.
                return s.worstScore ? QString::number(*s.worstScore) : QString();
            case LowestDeltaG:
                if (!s.lowestDeltaG) return QString();
                // A lowest free energy at or above zero is worded as in the hits table.
                if (!DeltaGShown(*s.lowestDeltaG))
                    return role == Qt::DisplayRole ? tr("> 0") : tr("greater than zero");
                return QString::fromStdString(numbers_.Fixed(*s.lowestDeltaG, 2));
            case ThreePrimeHits:
                return QString::number(s.threePrimeEndHits);
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (column == Primer ? Qt::AlignLeft : Qt::AlignRight));
    }
    // Only the Primer column has a tooltip, and it shows the primer's sequence.
    if (role == Qt::ToolTipRole && column == Primer) {
        return PlainToolTip(QString::fromStdString(
            Utf8Text(results_->primers->sequences[static_cast<std::size_t>(s.primer)])));
    }
    return {};
}

QVariant PrimerSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case Primer:
                return tr("Primer");
            case Position:
                return tr("#");
            case Hits:
                return tr("Hits");
            case WorstScore:
                return tr("Worst score");
            case LowestDeltaG:
                return tr("Lowest ΔG");
            case ThreePrimeHits:
                return tr("3'-end hits");
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
            case Position:
                return tr("The primer's place in the list");
            case Hits:
                return tr("Hits the primer takes part in (one with itself counts once)");
            case WorstScore:
                return tr("The highest score of those hits");
            case LowestDeltaG:
                return tr("The lowest free energy of those hits, kcal/mol");
            case ThreePrimeHits:
                return tr("Of those hits, the ones a polymerase can extend");
            default:
                return {};
        }
    }
    return {};
}

}  // namespace vantrel
