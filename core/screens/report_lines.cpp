/*
 * Formats one hit as a text block: a heading, the match and score lines, the paired-base string,
 * the melting-temperature and free-energy lines, and a drawing of the strands with the match
 * marker between them. WriteBlock picks the hairpin or the dimer layout by kind; both draw a
 * primer's tail in lower case unless tails are upper case, and with worst-case degenerate reading
 * the reversed strands keep their codes instead of normalised bases.
 */
#include "core/screens/report_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

// The blocks are written straight into `out`, without temporary strings: a
// screen with many hits spends much of its time here.

void EndLine(std::string& out) {
    out.append(kLineEnd);
}

void Line(std::string& out, std::string_view text) {
    out.append(text);
    EndLine(out);
}

void Blanks(std::string& out, int count) {
    out.append(static_cast<std::size_t>(count), ' ');
}

// UpperCase(text), appended.
void AppendUpper(std::string& out, std::string_view text) {
    for (char c : text) out.push_back(UpperAscii(c));
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ReverseSequence(text), appended; with `codes` the degenerate codes stay.
void AppendReversed(std::string& out, std::string_view text, bool codes) {
    for (auto it = text.rbegin(); it != text.rend(); ++it)
        out.push_back(codes && IsDegenerateCode(*it) ? UpperAscii(*it) : NormalisedBase(*it));
}

// Lowers the last `count` characters of `out`, or its `count` characters
// ending `skip` before its end.
void LowerLast(std::string& out, std::size_t count, std::size_t skip = 0) {
    // count is clamped to the characters before skip, so a count longer than the string lowers
    // what there is.
    count = std::min(count, out.size() - std::min(out.size(), skip));
    for (std::size_t i = out.size() - skip - count; i < out.size() - skip; ++i)
        out[i] = LowerAscii(out[i]);
}

// A strand of the drawing appended; with tail length `tail` (0: none) its
// first `tail` bases (5' end) drawn in lower case.
void AppendStrand(std::string& out, std::string_view text, int tail) {
    const std::size_t start = out.size();
    AppendUpper(out, text);
    // A negative tail lowers nothing, and one longer than the strand lowers all of it.
    const auto lowered = std::min(static_cast<std::size_t>(std::max(tail, 0)), text.size());
    for (std::size_t i = start; i < start + lowered; ++i) out[i] = LowerAscii(out[i]);
}

void AppendReversedStrand(std::string& out, std::string_view text, bool codes, int tail) {
    AppendReversed(out, text, codes);
    // Reversed, the strand's 5' end is at the right, so the tail is lowered from the end.
    LowerLast(out, std::min(static_cast<std::size_t>(std::max(tail, 0)), text.size()));
}

int TailOf(const PrimerList& primers, int primer, TailCase tails) {
    const auto u = static_cast<std::size_t>(primer);
    // No tail when tails are shown upper case or the list has no length for this primer.
    if (tails == TailCase::Upper || u >= primers.tailLengths.size()) return 0;
    return primers.tailLengths[u];
}

void CountLines(std::string& out, const Hit& hit) {
    fmt::format_to(std::back_inserter(out), "Matches = {}{}Score = {}{}", hit.matches, kLineEnd,
                   hit.score, kLineEnd);
}

const std::string& At(const std::vector<std::string>& v, int i) {
    return v[static_cast<std::size_t>(i)];
}

}  // namespace

void WriteHitBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                   const NumberFormatter& numbers, DegenerateMode degenerate, TailCase tails) {
    const bool codes = degenerate == DegenerateMode::WorstCase;
    const int sTail = TailOf(primers, hit.first, tails);
    const int lTail = TailOf(primers, hit.second, tails);
    const std::string& S = At(primers.sequences, hit.first);
    const std::string& L = At(primers.sequences, hit.second);
    const int s = static_cast<int>(S.size());
    // Only the five-prime-end kind uses the shorter wording for a non-negative temperature or
    // energy.
    const bool ends = hit.kind == HitKind::FivePrimeEnd;

    out.append(At(primers.names, hit.first));
    out.push_back(' ');
    AppendUpper(out, S);
    out.append(" versus ");
    out.append(At(primers.names, hit.second));
    out.push_back(' ');
    AppendUpper(out, L);
    EndLine(out);
    CountLines(out, hit);
    Line(out, hit.paired);
    if (hit.tm > 0.0f) {
        out.append("est. tm =  ");
        out.append(numbers.Fixed(static_cast<double>(hit.tm), 1));
        Line(out, " oC");
    } else {
        Line(out, ends ? "est. tm =  less than 0 oC" : "est. tm =  less than zero");
    }
    out.append("DeltaG ");
    out.append(numbers.Number(hit.dgTempText));
    out.append(" degrees =  ");
    if (hit.deltaG < 0.0f) {
        out.append(numbers.Fixed(static_cast<double>(hit.deltaG), 2));
        Line(out, " kcal/mole");
    } else {
        Line(out, ends ? "> 0 kcal/mole" : "greater than zero");
    }
    EndLine(out);
    switch (hit.kind) {
        case HitKind::FivePrimeEnd:
            // The s leading blanks leave room for S where it overhangs the start of L. L[0] sits
            // at column s + 3 and the reversed S starts at column k + 3, so S[k-1] lands under
            // L[0]: for s = 6, k = 2, S[1] is at index 4 of the reversed S, column 2 + 3 + 4 = 9.
            Blanks(out, s);
            out.append("5'-");
            AppendStrand(out, L, lTail);
            Line(out, "-3'");
            Blanks(out, s + 3);
            Line(out, hit.marker);
            Blanks(out, hit.offset);
            out.append("3'-");
            AppendReversedStrand(out, S, codes, sTail);
            Line(out, "-5'");
            break;
        case HitKind::ThreePrimeEnd:
            // L is reversed, its last letter at column s + 3; S runs forward from column k + 3, so
            // S[s-k], the first letter it compares, lands at s + 3 too.
            Blanks(out, s);
            out.append("3'-");
            AppendReversedStrand(out, L, codes, lTail);
            Line(out, "-5'");
            Blanks(out, s + 3);
            Line(out, hit.marker);
            Blanks(out, hit.offset);
            out.append("5'-");
            AppendStrand(out, S, sTail);
            Line(out, "-3'");
            break;
        default:
            // The marker and the reversed S move right by W - 1, so S[s-1] sits under L[W-1], the
            // first letter it faces.
            Blanks(out, s);
            out.append("5'-");
            AppendStrand(out, L, lTail);
            Line(out, "-3'");
            Blanks(out, s + hit.offset - 1 + 3);
            Line(out, hit.marker);
            Blanks(out, s + hit.offset - 1);
            out.append("3'-");
            AppendReversedStrand(out, S, codes, sTail);
            Line(out, "-5'");
            break;
    }
    EndLine(out);
}

void WriteHairpinBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                       const NumberFormatter& numbers, DegenerateMode degenerate, TailCase tails) {
    const int tail = TailOf(primers, hit.first, tails);
    const std::string_view seq = At(primers.sequences, hit.first);
    const auto j = static_cast<std::size_t>(hit.offset);
    const bool loop4 = hit.kind == HitKind::HairpinLoop4;

    Line(out, At(primers.names, hit.first));
    CountLines(out, hit);
    Line(out, hit.paired);
    if (hit.tm > 0.0f) {
        out.append("est. tm =  ");
        out.append(numbers.Fixed(static_cast<double>(hit.tm), 1));
        Line(out, " oC");
    } else {
        Line(out, "est. tm =  less than zero");
    }
    out.append(loop4 ? "DeltaG @" : "DeltaG ");
    out.append(numbers.Number(hit.dgTempText));
    out.append(" degrees =  ");
    if (hit.deltaG < 0.0f) {
        out.append(numbers.Fixed(static_cast<double>(hit.deltaG), 2));
        Line(out, " kcal/mole");
    } else {
        Line(out, "greater than zero");
    }
    EndLine(out);
    // The 5' arm's bases 1..j, the loop's base j+1, the 3' arm from j+1 or j+2 on.
    const auto j1 = static_cast<int>(j);
    // Each arm line starts one column in, past the loop character, so the k-th letters of both
    // arms share column 1 + k with the marker's k-th character.
    out.push_back(' ');
    AppendReversedStrand(out, seq.substr(0, j), degenerate == DegenerateMode::WorstCase, tail);
    Line(out, "-5'");
    // A four-base loop shows '{'; a five-base one shows the base at index j, which belongs to
    // neither arm, in lower case inside the tail.
    out.push_back(loop4 ? '{' : (j1 < tail ? LowerAscii(seq[j]) : seq[j]));
    Line(out, hit.marker);
    out.push_back(' ');
    // Only the tail letters past armStart are lowered: with tail 6 and j = 4 in a four-base loop,
    // indices 4 and 5.
    const int armStart = loop4 ? j1 : j1 + 1;
    AppendStrand(out, seq.substr(static_cast<std::size_t>(armStart)), tail - armStart);
    Line(out, "-3'");
    EndLine(out);
}

void WriteBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                const NumberFormatter& numbers, DegenerateMode degenerate, TailCase tails) {
    if (IsHairpin(hit.kind))
        WriteHairpinBlock(out, hit, primers, numbers, degenerate, tails);
    else
        WriteHitBlock(out, hit, primers, numbers, degenerate, tails);
}

}  // namespace vantrel
