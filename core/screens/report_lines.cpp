#include "core/screens/report_lines.hpp"

#include <fmt/format.h>

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

void Line(std::string& out, std::string_view text) {
    out.append(text);
    out.append(kLineEnd);
}

// A drawing line: an indent of n blanks, then the text.
void Drawn(std::string& out, int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    Line(out, text);
}

const std::string& At(const std::vector<std::string>& v, int i) {
    return v[static_cast<std::size_t>(i)];
}

}  // namespace

void WriteHitBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                   const NumberFormatter& numbers) {
    const std::string S = UpperCase(At(primers.sequences, hit.first));
    const std::string L = UpperCase(At(primers.sequences, hit.second));
    const int s = static_cast<int>(S.size());
    const bool ends = hit.kind == HitKind::FivePrimeEnd;

    Line(out, fmt::format("{} {} versus {} {}", At(primers.names, hit.first), S,
                          At(primers.names, hit.second), L));
    Line(out, fmt::format("Matches = {}", hit.matches));
    Line(out, fmt::format("Score = {}", hit.score));
    Line(out, hit.paired);
    if (hit.tm > 0.0f)
        Line(out, fmt::format("est. tm =  {} oC", numbers.Fixed(static_cast<double>(hit.tm), 1)));
    else
        Line(out, ends ? "est. tm =  less than 0 oC" : "est. tm =  less than zero");
    if (hit.deltaG < 0.0f) {
        Line(out, fmt::format("DeltaG {} degrees =  {} kcal/mole", hit.dgTempText,
                              numbers.Fixed(static_cast<double>(hit.deltaG), 2)));
    } else {
        Line(out, fmt::format("DeltaG {} degrees =  {}", hit.dgTempText,
                              ends ? "> 0 kcal/mole" : "greater than zero"));
    }
    Line(out, "");
    switch (hit.kind) {
        case HitKind::FivePrimeEnd:
            Drawn(out, s, fmt::format("5'-{}-3'", L));
            Drawn(out, s, fmt::format("   {}", hit.marker));
            Drawn(out, hit.offset, fmt::format("3'-{}-5'", ReverseSequence(S)));
            break;
        case HitKind::ThreePrimeEnd:
            Drawn(out, s, fmt::format("3'-{}-5'", ReverseSequence(L)));
            Drawn(out, s, fmt::format("   {}", hit.marker));
            Drawn(out, hit.offset, fmt::format("5'-{}-3'", S));
            break;
        default:
            Drawn(out, s, fmt::format("5'-{}-3'", L));
            Drawn(out, s + hit.offset - 1, fmt::format("   {}", hit.marker));
            Drawn(out, s + hit.offset - 1, fmt::format("3'-{}-5'", ReverseSequence(S)));
            break;
    }
    Line(out, "");
}

void WriteHairpinBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                       const NumberFormatter& numbers) {
    const std::string& seq = At(primers.sequences, hit.first);
    const auto j = static_cast<std::size_t>(hit.offset);
    const bool loop4 = hit.kind == HitKind::HairpinLoop4;

    Line(out, At(primers.names, hit.first));
    Line(out, fmt::format("Matches = {}", hit.matches));
    Line(out, fmt::format("Score = {}", hit.score));
    Line(out, hit.paired);
    if (hit.tm > 0.0f)
        Line(out, fmt::format("est. tm =  {} oC", numbers.Fixed(static_cast<double>(hit.tm), 1)));
    else
        Line(out, "est. tm =  less than zero");
    const char* lead = loop4 ? "DeltaG @" : "DeltaG ";
    if (hit.deltaG < 0.0f) {
        Line(out, fmt::format("{}{} degrees =  {} kcal/mole", lead, hit.dgTempText,
                              numbers.Fixed(static_cast<double>(hit.deltaG), 2)));
    } else {
        Line(out, fmt::format("{}{} degrees =  greater than zero", lead, hit.dgTempText));
    }
    Line(out, "");
    Line(out, fmt::format(" {}-5'", ReverseSequence(std::string_view(seq).substr(0, j))));
    Line(out, fmt::format("{}{}", loop4 ? '{' : seq[j], hit.marker));
    Line(out, fmt::format(" {}-3'", UpperCase(std::string_view(seq).substr(loop4 ? j : j + 1))));
    Line(out, "");
}

void WriteBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                const NumberFormatter& numbers) {
    if (IsHairpin(hit.kind))
        WriteHairpinBlock(out, hit, primers, numbers);
    else
        WriteHitBlock(out, hit, primers, numbers);
}

}  // namespace vantrel
