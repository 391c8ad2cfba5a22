/*
 * Builds the axis order for a matrix picture. OrderPrimersByPool sorts primer indices into one
 * bucket per pool label, then lays the non-empty buckets end to end and records where each one
 * starts. PrimerAt maps a position back to its primer, and PoolAt finds a position's pool from
 * those starts, so both read only what OrderPrimersByPool filled in.
 */
#include "core/analysis/matrix_order.hpp"

#include <algorithm>

#include "core/pools/amplicons.hpp"

namespace vantrel {

int PoolOrder::PrimerAt(int position) const {
    if (primerAt.empty()) return position;
    return primerAt[static_cast<std::size_t>(position)];
}

int PoolOrder::PoolAt(int position) const {
    if (poolStarts.empty()) return -1;
    // upper_bound finds the first start past the position: with starts {0, 4, 9}, position 5 gives
    // index 2, and minus one gives pool 1.
    const auto after = std::upper_bound(poolStarts.begin(), poolStarts.end(), position);
    return static_cast<int>(after - poolStarts.begin()) - 1;
}

PoolOrder OrderPrimersByPool(const PrimerList& primers) {
    PoolOrder order;
    const std::vector<std::string> labels = PoolLabels(primers);
    if (labels.empty() || primers.sites.size() != static_cast<std::size_t>(primers.count()))
        return order;
    // Primers without a pool share one of their own, after the others.
    std::vector<std::vector<int>> members(labels.size() + 1);
    for (int i = 0; i < primers.count(); ++i) {
        const std::string& pool = primers.sites[static_cast<std::size_t>(i)].pool;
        // A pool missing from the labels makes find return the end, so p equals labels.size() and
        // the primer lands in the extra last bucket.
        const auto at = std::find(labels.begin(), labels.end(), pool);
        const auto p = at - labels.begin();
        members[static_cast<std::size_t>(p)].push_back(i);
    }
    for (std::size_t p = 0; p < members.size(); ++p) {
        // Skipping empty buckets keeps every recorded pool at least one position wide, so
        // poolStarts stays strictly increasing.
        if (members[p].empty()) continue;
        order.poolStarts.push_back(static_cast<int>(order.primerAt.size()));
        order.pools.push_back(p < labels.size() ? labels[p] : std::string());
        order.primerAt.insert(order.primerAt.end(), members[p].begin(), members[p].end());
    }
    return order;
}

}  // namespace vantrel
