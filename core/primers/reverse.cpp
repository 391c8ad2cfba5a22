#include "core/primers/reverse.hpp"

namespace vantrel {

std::string ReverseSequence(std::string_view sequence) {
    std::string result(sequence.size(), 'N');
    auto out = result.begin();
    for (auto it = sequence.rbegin(); it != sequence.rend(); ++it, ++out) {
        switch (*it) {
            case 'A': case 'a': *out = 'A'; break;
            case 'T': case 't': *out = 'T'; break;
            case 'G': case 'g': *out = 'G'; break;
            case 'C': case 'c': *out = 'C'; break;
            case 'U': case 'u': *out = 'U'; break;
            default: break;
        }
    }
    return result;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

}  // namespace vantrel
