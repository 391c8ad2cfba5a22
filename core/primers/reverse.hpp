#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// One character as the reversed strands write it: A, T, G, C or U in upper
// case, N for anything else.
constexpr char NormalisedBase(char c) {
    switch (c) {
        case 'A':
        case 'a':
            return 'A';
        case 'T':
        case 't':
            return 'T';
        case 'G':
        case 'g':
            return 'G';
        case 'C':
        case 'c':
            return 'C';
        case 'U':
        case 'u':
            return 'U';
        default:
            return 'N';
    }
}

// The sequence read last base first, each character written as one of
// A, T, G, C, U (either case in the input) or N (anything else). No complementing.
std::string ReverseSequence(std::string_view sequence);

// ASCII upper case of one character; other bytes unchanged.
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII upper case; other bytes unchanged.
std::string UpperCase(std::string_view text);

// The pairing rule of both screens, on upper-case characters: A-T, T-A, G-C,
// C-G, A-U, U-A pair; everything else (G-T, N, foreign characters) does not.
constexpr bool Pairs(char a, char b) {
    switch (a) {
        case 'A':
            return b == 'T' || b == 'U';
        case 'T':
            return b == 'A';
        case 'U':
            return b == 'A';
        case 'G':
            return b == 'C';
        case 'C':
            return b == 'G';
        default:
            return false;
    }
}

}  // namespace vantrel
