/*
 * Holds helpers for the export tests. They locate fixtures under a root that the VANTREL_FIXTURES
 * environment variable can override, read files whole, and split text. They also run a one-thread
 * screen through the core's CollectHits on the fixture panel, giving the hits that a test compares
 * against.
 */
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/output/output_sinks.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace vantrel::testing {

inline std::string Fixture(const std::string& name) {
    const char* root = std::getenv("VANTREL_FIXTURES");
    // A set environment variable wins over the folder compiled in as VANTREL_FIXTURES_DIR.
    return std::string(root != nullptr ? root : VANTREL_FIXTURES_DIR) + "/export/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        // Empty pieces are kept: "a,,b" gives three pieces and "a\n" gives "a" and "", and an
        // empty text gives one empty piece.
        if (pos < text.size() && text[pos] != separator) continue;
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return out;
}

// Lines of an LF text without the empty piece after the last line end.
inline std::vector<std::string> Lines(const std::string& text) {
    auto lines = Split(text, '\n');
    // Only the single piece after a final line end is dropped, so "a\n\n" gives "a" and "".
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The hits of a screen with its estimates, as the CLI's run finds them.
inline std::vector<Hit> Screen(const PrimerList& primers, double threshold, bool dimer) {
    TextConditions conditions;
    ThermoConditions thermo;
    RunOptions options;
    options.threshold = threshold;
    options.threads = 1;
    auto collected = CollectHits(dimer ? ScreenKind::Dimer : ScreenKind::Hairpin, primers, options,
                                 conditions, thermo);
    EXPECT_TRUE(collected.ok());
    // A failed screen is recorded by EXPECT_TRUE and answered with no hits, so the calling test
    // runs on and reports its own mismatches.
    return collected.ok() ? std::move(collected->hits) : std::vector<Hit>{};
}

inline PrimerList Panel() {
    auto list = ReadPrimers(Fixture("panel.txt"), PrimerFileFormat::List);
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().Text());
    // On a read failure the error text goes into the test log, and an empty list comes back.
    return list.ok() ? *list : PrimerList{};
}

}  // namespace vantrel::testing
