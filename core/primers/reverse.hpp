#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The sequence read last base first, each character written as one of
// A, T, G, C, U (either case in the input) or N (anything else). No complementing.
std::string ReverseSequence(std::string_view sequence);

// ASCII upper case; other bytes unchanged.
std::string UpperCase(std::string_view text);

// The pairing rule of both screens, on upper-case characters: A-T, T-A, G-C,
// C-G, A-U, U-A pair; everything else (G-T, N, foreign characters) does not.
constexpr bool Pairs(char a, char b) {
    switch (a) {
        case 'A': return b == 'T' || b == 'U';
        case 'T': return b == 'A';
        case 'U': return b == 'A';
        case 'G': return b == 'C';
        case 'C': return b == 'G';
        default: return false;
    }
}

}  // namespace vantrel
