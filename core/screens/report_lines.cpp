#include "core/screens/report_lines.hpp"

#include <fmt/format.h>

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

// ReverseSequence(text), appended; with `codes` the degenerate codes stay.
void AppendReversed(std::string& out, std::string_view text, bool codes) {
    for (auto it = text.rbegin(); it != text.rend(); ++it)
        out.push_back(codes && IsDegenerateCode(*it) ? UpperAscii(*it) : NormalisedBase(*it));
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
                   const NumberFormatter& numbers, DegenerateMode degenerate) {
    const bool codes = degenerate == DegenerateMode::WorstCase;
    const std::string& S = At(primers.sequences, hit.first);
    const std::string& L = At(primers.sequences, hit.second);
    const int s = static_cast<int>(S.size());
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
            Blanks(out, s);
            out.append("5'-");
            AppendUpper(out, L);
            Line(out, "-3'");
            Blanks(out, s + 3);
            Line(out, hit.marker);
            Blanks(out, hit.offset);
            out.append("3'-");
            AppendReversed(out, S, codes);
            Line(out, "-5'");
            break;
        case HitKind::ThreePrimeEnd:
            Blanks(out, s);
            out.append("3'-");
            AppendReversed(out, L, codes);
            Line(out, "-5'");
            Blanks(out, s + 3);
            Line(out, hit.marker);
            Blanks(out, hit.offset);
            out.append("5'-");
            AppendUpper(out, S);
            Line(out, "-3'");
            break;
        default:
            Blanks(out, s);
            out.append("5'-");
            AppendUpper(out, L);
            Line(out, "-3'");
            Blanks(out, s + hit.offset - 1 + 3);
            Line(out, hit.marker);
            Blanks(out, s + hit.offset - 1);
            out.append("3'-");
            AppendReversed(out, S, codes);
            Line(out, "-5'");
            break;
    }
    EndLine(out);
}

void WriteHairpinBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                       const NumberFormatter& numbers, DegenerateMode degenerate) {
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
    out.push_back(' ');
    AppendReversed(out, seq.substr(0, j), degenerate == DegenerateMode::WorstCase);
    Line(out, "-5'");
    out.push_back(loop4 ? '{' : seq[j]);
    Line(out, hit.marker);
    out.push_back(' ');
    AppendUpper(out, seq.substr(loop4 ? j : j + 1));
    Line(out, "-3'");
    EndLine(out);
}

void WriteBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                const NumberFormatter& numbers, DegenerateMode degenerate) {
    if (IsHairpin(hit.kind))
        WriteHairpinBlock(out, hit, primers, numbers, degenerate);
    else
        WriteHitBlock(out, hit, primers, numbers, degenerate);
}

}  // namespace vantrel
