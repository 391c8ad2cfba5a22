/*
 * Builds the text forms the screens compare: a sequence reversed with its bases normalised, and an
 * ASCII upper-case copy.
 */
#include "core/primers/reverse.hpp"

namespace vantrel {

// No complement is taken: "acgX" gives "NGCA".
std::string ReverseSequence(std::string_view sequence) {
    std::string result(sequence.rbegin(), sequence.rend());
    for (char& c : result) c = NormalisedBase(c);
    return result;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

}  // namespace vantrel
