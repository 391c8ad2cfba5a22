/*
 * Works out which way each primer points and prepends adapter tails to the primers' sequences.
 * DirectionOf trusts a site's '+' or '-' strand first. Otherwise it strips trailing number and
 * "alt" parts from the name and reads a LEFT/F or RIGHT/R ending, ignoring case. AddTails prefers
 * a row's own tail over the direction's tail, writes it in lower case and records each tail's
 * length.
 */
#include "core/primers/tails.hpp"

#include <fmt/format.h>

#include <cctype>

namespace vantrel {
namespace {

// Characters that split a name into parts; trailing ones are trimmed before each part is read.
bool Separator(char c) {
    return c == '_' || c == '-' || c == '.' || c == ' ' || c == '|';
}

char Upper(char c) {
    // ASCII only, so EndsWith matches "right" and "RIGHT" alike.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the name's side is upper-cased, so `suffix` must be given in upper case.
bool EndsWith(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if (Upper(end[i]) != suffix[i]) return false;
    return true;
}

// A trailing part such as "1", "alt", "alt2": a primer's number or variant.
bool Trailer(std::string_view part) {
    if (part.empty()) return false;
    std::size_t digits = part.size();
    while (digits > 0 && part[digits - 1] >= '0' && part[digits - 1] <= '9') --digits;
    const std::string_view head = part.substr(0, digits);
    // Digits alone ("12") or "alt" plus optional digits ("alt", "alt2") count; "F2" does not.
    return head.empty() || (head.size() == 3 && EndsWith(head, "ALT"));
}

}  // namespace

PrimerDirection DirectionOf(const PrimerList& primers, int i) {
    const auto at = static_cast<std::size_t>(i);
    if (at < primers.sites.size()) {
        if (primers.sites[at].strand == '+') return PrimerDirection::Forward;
        if (primers.sites[at].strand == '-') return PrimerDirection::Reverse;
    }
    // E.g. "amp7_RIGHT_alt2": the part "alt2" is dropped, then "RIGHT" stops the loop, so the
    // primer is Reverse.
    std::string_view name = primers.names[at];
    while (!name.empty() && Separator(name.back())) name.remove_suffix(1);
    // Drop the trailing number and variant parts.
    for (;;) {
        std::size_t cut = name.size();
        while (cut > 0 && !Separator(name[cut - 1])) --cut;
        // A name of one part is never dropped, even when it is all digits.
        if (cut == 0 || !Trailer(name.substr(cut))) break;
        name = name.substr(0, cut);
        while (!name.empty() && Separator(name.back())) name.remove_suffix(1);
    }
    if (EndsWith(name, "LEFT") || EndsWith(name, "F")) return PrimerDirection::Forward;
    if (EndsWith(name, "RIGHT") || EndsWith(name, "R")) return PrimerDirection::Reverse;
    return PrimerDirection::Unknown;
}

Status CheckTail(std::string_view tail, std::string_view what) {
    for (char c : tail) {
        // The cast keeps bytes above 127 from reaching isalpha as negative values; an empty tail
        // passes.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return Error{kNotATail,
                         fmt::format("{} is not a sequence of bases: \"{}\"", what, tail)};
    }
    return Ok{};
}

void AddTails(PrimerList& primers, const Tails& tails) {
    primers.tailLengths.assign(primers.sequences.size(), 0);
    bool added = false;
    for (int i = 0; i < primers.count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // A row's own tail wins; primers past the end of `sites` have none.
        std::string tail = at < primers.sites.size() ? primers.sites[at].tail : std::string();
        if (tail.empty()) {
            switch (DirectionOf(primers, i)) {
                case PrimerDirection::Forward:
                    tail = tails.left;
                    break;
                case PrimerDirection::Reverse:
                    tail = tails.right;
                    break;
                case PrimerDirection::Unknown:
                    break;
            }
        }
        if (tail.empty()) continue;
        // Lower case keeps the tail apart from the primer's bases.
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        primers.sequences[at].insert(0, tail);
        primers.tailLengths[at] = static_cast<int>(tail.size());
        added = true;
    }
    // An empty `tailLengths` therefore means that no primer got a tail.
    if (!added) primers.tailLengths.clear();
}

}  // namespace vantrel
