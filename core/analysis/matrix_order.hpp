#pragma once

#include <string>
#include <vector>

#include "core/primers/primer_list.hpp"

namespace vantrel {

// Where each primer goes along a matrix picture's axes. A table with pools
// puts them pool by pool (pools in natural order, the list's order within a
// pool), so that each pool is a square on the diagonal; otherwise the list's
// order.
struct PoolOrder {
    std::vector<int> primerAt;       // per position, its primer; empty: the list's order
    std::vector<int> poolStarts;     // per pool, its first position; empty without pools
    std::vector<std::string> pools;  // per pool, its name ("" for the primers without one)

    [[nodiscard]] int PrimerAt(int position) const;
    // The pool (index into `pools`) of a position; -1 without pools.
    [[nodiscard]] int PoolAt(int position) const;
};

PoolOrder OrderPrimersByPool(const PrimerList& primers);

}  // namespace vantrel
