// The complete nearest-neighbour estimate, for the comparison with a peer
// and for its speed.
//
//   vantrel-duplex-bench [--salt M] [--mg mM] [--dntp mM] [--ct uM] [--temp C] < pairs
//       each input line "any|end|hairpin<TAB>SEQ1[<TAB>SEQ2]"; each output
//       line "dg<TAB>tm" (kcal/mol, C), both empty without a structure.
//   vantrel-duplex-bench --time PANEL [--pairs N] [--mode any|end] [--max-dg X]
//       times the all-pairs run over the panel's first N primers (all by
//       default), self pairs included, one thread, and prints pairs per
//       CPU-second; with --max-dg, the pairs kept and those the programme
//       ran on.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/thermo/duplex.hpp"

namespace {

using vantrel::ComputeDuplex;
using vantrel::ComputeHairpin;
using vantrel::DuplexConditions;
using vantrel::DuplexMode;
using vantrel::DuplexStructure;

void Print(const vantrel::Result<DuplexStructure>& r) {
    if (!r) {
        std::cout << "error\t" << r.error().Text() << '\n';
    } else if (!r->dg) {
        std::cout << "\t\n";
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "%.4f\t%.4f\n", *r->dg, *r->tm);
        std::cout << line;
    }
}

std::vector<std::string> ReadPanel(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> sequences;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '>') continue;
        sequences.push_back(line);
    }
    return sequences;
}

int Time(const std::string& panel, std::size_t limit, DuplexMode mode,
         const DuplexConditions& conditions, std::optional<double> maxDg) {
    std::vector<std::string> sequences = ReadPanel(panel);
    if (limit > 0 && sequences.size() > limit) sequences.resize(limit);
    // CPU time, as the peer is measured: the machine may be shared.
    const std::clock_t start = std::clock();
    std::size_t kept = 0;
    double sum = 0;
    auto counted =
        vantrel::ComputeDuplexes(sequences, mode, conditions, maxDg,
                                 [&](std::size_t, std::size_t, const DuplexStructure& s) {
                                     ++kept;
                                     if (s.dg) sum += *s.dg;
                                 });
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (!counted) {
        std::cerr << "vantrel-duplex-bench: " << counted.error().Text() << '\n';
        return 1;
    }
    std::printf("%zu pairs in %.3f s: %.0f pairs/s (kept %zu, computed %zu, checksum %.3f)\n",
                counted->pairs, seconds, static_cast<double>(counted->pairs) / seconds, kept,
                counted->computed, sum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    DuplexConditions conditions;
    std::string panel;
    std::size_t limit = 0;
    DuplexMode timeMode = DuplexMode::Any;
    std::optional<double> maxDg;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string name = argv[k];
        const std::string value = argv[k + 1];
        if (name == "--salt")
            conditions.naMolar = std::atof(value.c_str());
        else if (name == "--mg")
            conditions.mgMillimolar = std::atof(value.c_str());
        else if (name == "--dntp")
            conditions.dntpMillimolar = std::atof(value.c_str());
        else if (name == "--ct")
            conditions.ctMicromolar = std::atof(value.c_str());
        else if (name == "--temp")
            conditions.tempCelsius = std::atof(value.c_str());
        else if (name == "--time")
            panel = value;
        else if (name == "--pairs")
            limit = std::strtoul(value.c_str(), nullptr, 10);
        else if (name == "--max-dg")
            maxDg = std::atof(value.c_str());
        else if (name == "--mode")
            timeMode = value == "end" ? DuplexMode::End : DuplexMode::Any;
        else {
            std::cerr << "vantrel-duplex-bench: unknown option " << name << '\n';
            return 2;
        }
    }
    if (!panel.empty()) return Time(panel, limit, timeMode, conditions, maxDg);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string mode, first, second;
        std::getline(fields, mode, '\t');
        std::getline(fields, first, '\t');
        std::getline(fields, second, '\t');
        if (mode == "hairpin") {
            Print(ComputeHairpin(first, conditions));
        } else {
            Print(ComputeDuplex(first, second, mode == "end" ? DuplexMode::End : DuplexMode::Any,
                                conditions));
        }
    }
    return 0;
}
