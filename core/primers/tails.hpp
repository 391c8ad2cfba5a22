#pragma once

#include <string>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// Which way a primer points: a table's strand says so, else its name (ending
// LEFT or F for a forward primer, RIGHT or R for a reverse one, before any
// trailing number or "alt" part: "nCoV-2019_1_LEFT", "amp7_RIGHT_alt2", "p3F").
enum class PrimerDirection { Unknown, Forward, Reverse };

PrimerDirection DirectionOf(const PrimerList& primers, int i);

// The adapter tails a panel's primers carry, 5' to 3'.
struct Tails {
    std::string left;   // of the forward primers
    std::string right;  // of the reverse primers

    [[nodiscard]] bool any() const { return !left.empty() || !right.empty(); }
    friend bool operator==(const Tails&, const Tails&) = default;
};

// Checks a tail given by the user: letters only (IUPAC codes and U allowed).
Status CheckTail(std::string_view tail, std::string_view what);

// Puts each primer's tail in front of its 5' end: the tail of its row in a
// table with a tail column, else `tails.left` or `tails.right` by its
// direction. A primer of unknown direction and without a tail of its own
// stays as it is. Records the tail lengths in `primers.tailLengths`, which
// is how the exports and the window's drawings know where a tail ends (the
// report prints every sequence in upper case).
void AddTails(PrimerList& primers, const Tails& tails);

}  // namespace vantrel
