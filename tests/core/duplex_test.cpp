/*
 * Tests the complete duplex and hairpin estimate and the all-pairs run built on it. Values for
 * fixture rows of a peer's results are checked within tolerances. The bounded scan is checked
 * against the exhaustive detail::ComputeDuplexEveryLoop on random and panel strands. Drawings,
 * End-mode symmetry, the Mg2+ correction, odd letters, length limits and condition errors each get
 * a test. The AllPairs tests check that the pair and block lower bounds never exceed the true dg,
 * that a cut-off run equals the unfiltered run filtered afterwards in the same order, that the two
 * cut-off rules behave as stated, and that a prepared DuplexPanel answers alike from several
 * threads.
 */
#include "core/thermo/duplex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/common/error_codes.hpp"

namespace vantrel {
namespace {

// One row of the peer's values (tests/fixtures/thermo/ntthal_values.tsv).
struct PeerRow {
    std::string mode;
    DuplexConditions conditions;
    std::string first;
    std::string second;
    // Empty when the fixture's column is empty, which is how a row with no structure from the peer
    // is told apart.
    std::optional<double> dg;
    std::optional<double> tm;
    std::string label;
};

// Skips blank lines and '#' lines and splits on tabs. A line with other than nine fields is
// reported as a failure but reading continues. A missing file yields no rows, which the caller's
// minimum row count catches.
std::vector<PeerRow> ReadPeerRows() {
    std::ifstream in(std::string(VANTREL_FIXTURES_DIR) + "/thermo/ntthal_values.tsv");
    std::vector<PeerRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 9) ADD_FAILURE() << "fixture line with " << f.size() << " fields: " << line;
        if (f.size() != 9) continue;
        // Columns are mode, temperature, Mg2+ mM, dNTP mM, first strand, second strand, dg, tm,
        // label. The aggregate's order is Na+, Mg2+, dNTP, strand concentration, temperature, so
        // f[1] goes last.
        PeerRow row;
        row.mode = f[0];
        // The peer's conditions: 50 mM Na+, 0.25 uM.
        row.conditions = {0.05, std::stod(f[2]), std::stod(f[3]), 0.25, std::stod(f[1])};
        row.first = f[4];
        row.second = f[5];
        if (!f[6].empty()) row.dg = std::stod(f[6]);
        if (!f[7].empty()) row.tm = std::stod(f[7]);
        row.label = f[8];
        rows.push_back(row);
    }
    return rows;
}

Result<DuplexStructure> Compute(const PeerRow& row) {
    // "hairpin" folds the first strand alone, "end" selects End mode, and any other mode string
    // falls back to Any.
    if (row.mode == "hairpin") return ComputeHairpin(row.first, row.conditions);
    return ComputeDuplex(row.first, row.second,
                         row.mode == "end" ? DuplexMode::End : DuplexMode::Any, row.conditions);
}

TEST(CompleteDuplex, AgreesWithThePeersValuesWithinTolerance) {
    const std::vector<PeerRow> rows = ReadPeerRows();
    ASSERT_GE(rows.size(), 40u);
    for (const PeerRow& row : rows) {
        SCOPED_TRACE(row.label + " (" + row.mode + ", " +
                     std::to_string(row.conditions.tempCelsius) + " C, Mg " +
                     std::to_string(row.conditions.mgMillimolar) + " mM)");
        const auto r = Compute(row);
        ASSERT_TRUE(r.ok()) << r.error().Text();
        if (!row.dg) {
            // Where the peer has no structure, either none or a dg above -0.2 is accepted,
            // matching the dg tolerance below.
            EXPECT_TRUE(!r->dg || *r->dg > -0.2);
            continue;
        }
        ASSERT_TRUE(r->dg.has_value());
        // Tolerances are 0.2 on dg and 0.5 C on tm. A present dg is taken to come with a tm.
        EXPECT_NEAR(*r->dg, *row.dg, 0.2);
        EXPECT_NEAR(*r->tm, *row.tm, 0.5);
    }
}

bool WatsonCrick(char x, char y) {
    // Only the four uppercase Watson-Crick pairs count, so a G-T wobble or a lowercase letter
    // fails the check.
    const std::string pair{x, y};
    return pair == "AT" || pair == "TA" || pair == "CG" || pair == "GC";
}

TEST(CompleteDuplex, PairsAreWatsonCrickAndAntiparallel) {
    for (const PeerRow& row : ReadPeerRows()) {
        SCOPED_TRACE(row.label);
        const auto r = Compute(row);
        ASSERT_TRUE(r.ok());
        // For a hairpin both indices of each pair point into the one strand.
        const std::string& second = row.mode == "hairpin" ? row.first : row.second;
        for (std::size_t k = 0; k < r->pairs.size(); ++k) {
            const BasePair& p = r->pairs[k];
            EXPECT_TRUE(WatsonCrick(row.first[static_cast<std::size_t>(p.first)],
                                    second[static_cast<std::size_t>(p.second)]));
            // The first index must rise and the second fall from pair to pair, so the strands run
            // antiparallel and no two pairs cross.
            if (k > 0) {
                EXPECT_LT(r->pairs[k - 1].first, p.first);
                EXPECT_GT(r->pairs[k - 1].second, p.second);
            }
        }
        // A drawing exists exactly when a structure does.
        EXPECT_EQ(r->drawing.empty(), !r->dg.has_value());
    }
}

// Runs both modes. Presence must agree, and values must agree to 1e-9, so the bounded scan has to
// reach the same optimum, not merely a close one.
void ExpectSameAsEveryLoop(const std::string& a, const std::string& b, const DuplexConditions& c) {
    for (DuplexMode mode : {DuplexMode::Any, DuplexMode::End}) {
        const auto bounded = ComputeDuplex(a, b, mode, c);
        const auto full = detail::ComputeDuplexEveryLoop(a, b, mode, c);
        ASSERT_TRUE(bounded.ok() && full.ok());
        ASSERT_EQ(bounded->dg.has_value(), full->dg.has_value()) << a << " " << b;
        if (!full->dg) continue;
        EXPECT_NEAR(*bounded->dg, *full->dg, 1e-9) << a << " " << b;
        EXPECT_NEAR(*bounded->tm, *full->tm, 1e-9) << a << " " << b;
    }
}

// The scan that bounds loops away chooses what evaluating every loop does:
// on random strands made to pair with gaps and mismatches (so that bulges and
// internal loops of every size win somewhere), N included.
TEST(CompleteDuplex, BoundedScanEqualsEveryLoopOnRandomStrands) {
    // A fixed seed keeps failures reproducible. The letters give N about 1 draw in 17, while
    // pick(4) draws only from A, C, G and T.
    std::mt19937 random(20250514);
    const std::string bases = "ACGTACGTACGTACGTN";
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const DuplexConditions c{0.05, 1.5, 0.2, 0.25, 60.0};
    for (int round = 0; round < 200; ++round) {
        std::string a;
        // Strand lengths run from 6 to 60.
        const std::size_t length = 6 + pick(55);
        for (std::size_t k = 0; k < length; ++k) a += bases[pick(bases.size())];
        // The second: the first's complement, edited.
        std::string b;
        // b walks a from its 3' end and complements each base. Roll 0 (1 in 20) skips the base,
        // roll 1 inserts a random base first, and rolls 1 to 4 replace the complement with a
        // random base, which may match by chance. With every roll 5 or above, a = "ACG" gives b =
        // "CGT".
        for (auto it = a.rbegin(); it != a.rend(); ++it) {
            const std::size_t roll = pick(20);
            if (roll == 0) continue;             // a bulge in the first strand
            if (roll == 1) b += bases[pick(4)];  // one in the second
            const std::string from = "ACGTN";
            const std::string to = "TGCAN";
            // N maps to N, which pairs with nothing.
            char x = to[from.find(*it)];
            if (roll < 5) x = bases[pick(4)];  // a mismatch, mostly
            b += x;
        }
        // Insertions can push b past 60 bases, and such rounds are skipped rather than checked.
        if (b.empty() || b.size() > 60) continue;
        ExpectSameAsEveryLoop(a, b, c);
        // Stopping at the first failure keeps one disagreement from repeating over the remaining
        // rounds.
        if (HasFailure()) return;
    }
}

// ... and on real panels' pairs.
TEST(CompleteDuplex, BoundedScanEqualsEveryLoopOnPanelPairs) {
    std::ifstream in(std::string(VANTREL_FIXTURES_DIR) + "/thermo/panel_primers.txt");
    std::vector<std::string> sequences;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '>' && line[0] != '#') sequences.push_back(line);
    }
    // The fixture must hold 59 sequences. The first 40 are paired with j at least i, self-pairs
    // included, which gives 820 comparisons per mode.
    ASSERT_EQ(sequences.size(), 59u);
    sequences.resize(40);
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        for (std::size_t j = i; j < sequences.size(); ++j) {
            ExpectSameAsEveryLoop(sequences[i], sequences[j], DuplexConditions{});
            if (HasFailure()) return;
        }
    }
}

TEST(CompleteDuplex, DrawsTheDimerWithItsLoopsOpened) {
    // A single bulged C in the second strand, dangling ends on neither side.
    const auto r = ComputeDuplex("GACCTGAGTCAGTCAAGCT", "AGCTTGACTGCACTCAGGTC", DuplexMode::Any,
                                 DuplexConditions{});
    ASSERT_TRUE(r.ok());
    // The top strand has a gap facing the unpaired C of the bottom strand. The bars count 9 and
    // 10, hence 19 pairs.
    EXPECT_EQ(r->drawing,
              "5' GACCTGAGT CAGTCAAGCT 3'\n"
              "   ||||||||| ||||||||||\n"
              "3' CTGGACTCACGTCAGTTCGA 5'\n");
    EXPECT_EQ(r->pairs.size(), 19u);
}

TEST(CompleteDuplex, DrawsTheHairpinInBrackets) {
    // Two stems of three with a bulged base each side: the peer's structure too.
    const auto r = ComputeHairpin("GGGGCCCCAAAAGGGGCCCC", DuplexConditions{});
    ASSERT_TRUE(r.ok());
    // The sequence line comes first, then one bracket or dot per base, 20 each. The final C is
    // left unpaired.
    EXPECT_EQ(r->drawing, "GGGGCCCCAAAAGGGGCCCC\n(((.(((.....))).))).\n");
}

TEST(CompleteDuplex, EndModeIsTheSameWhicheverStrandComesFirst) {
    // Conditions are 50 mM Na+, 1.5 mM Mg2+, 0.2 mM dNTP, 0.25 strand concentration and 60 C.
    const DuplexConditions c{0.05, 1.5, 0.2, 0.25, 60.0};
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"GGCCTCTTTGATGATCTGTGGC", "GTACCGCAAAGAGGCCATCATC"},
             {"TGGAAATACCCACAAGTTAATGGTTTAAC", "ACACCTGTGCCTGTTAAACCAT"},
             {"ATTGCCGATGGCAATCGAAC", "CCAAGTTCGATTGCCATCGG"}}) {
        const auto ab = ComputeDuplex(a, b, DuplexMode::End, c);
        const auto ba = ComputeDuplex(b, a, DuplexMode::End, c);
        ASSERT_TRUE(ab.ok() && ba.ok());
        ASSERT_TRUE(ab->dg && ba->dg);
        // Swapping the strands in End mode must give the same dg to within a few ulps.
        EXPECT_DOUBLE_EQ(*ab->dg, *ba->dg) << a << " " << b;
        // An extensible dimer is one of the dimers: never more stable than the best.
        const auto any = ComputeDuplex(a, b, DuplexMode::Any, c);
        EXPECT_LE(*any->dg, *ab->dg + 1e-9);
    }
}

TEST(CompleteDuplex, MagnesiumActsThroughTheEquivalentSodium) {
    // von Ahsen et al. (2001): 50 mM + 120 sqrt(1.5 - 0.2) mM.
    EXPECT_NEAR(EquivalentSodiumMolar({0.05, 1.5, 0.2, 0.25, 37.0}), 0.05 + 0.120 * std::sqrt(1.3),
                1e-12);
    // dNTP binding all the Mg2+ leaves the sodium alone.
    EXPECT_DOUBLE_EQ(EquivalentSodiumMolar({0.05, 0.5, 0.8, 0.25, 37.0}), 0.05);
    // The same dimer with its Mg2+ or with the equivalent Na+ is one value.
    const auto withMg = ComputeDuplex("GGCCTCTTTGATGATCTGTGGC", "GTACCGCAAAGAGGCCATCATC",
                                      DuplexMode::Any, {0.05, 1.5, 0.2, 0.25, 37.0});
    const auto withNa =
        ComputeDuplex("GGCCTCTTTGATGATCTGTGGC", "GTACCGCAAAGAGGCCATCATC", DuplexMode::Any,
                      {0.05 + 0.120 * std::sqrt(1.3), 0.0, 0.0, 0.25, 37.0});
    ASSERT_TRUE(withMg.ok() && withNa.ok());
    EXPECT_NEAR(*withMg->dg, *withNa->dg, 1e-9);
    // Adding Mg2+ lowers dg compared with Na+ alone, making the dimer more stable.
    EXPECT_LT(*withMg->dg, *ComputeDuplex("GGCCTCTTTGATGATCTGTGGC", "GTACCGCAAAGAGGCCATCATC",
                                          DuplexMode::Any, {0.05, 0.0, 0.0, 0.25, 37.0})
                                ->dg);
}

TEST(CompleteDuplex, LettersOtherThanACGT) {
    const DuplexConditions c;
    // Letter case does not matter.
    const auto upper = ComputeDuplex("ACGTACGTACGTTTGCA", "TGCAAACGTACGTACGT", DuplexMode::Any, c);
    const auto lower = ComputeDuplex("acgtacgtacgtttgca", "tgcaaacgtacgtacgt", DuplexMode::Any, c);
    ASSERT_TRUE(upper.ok() && lower.ok());
    // Exact equality: case changes nothing at all in the result.
    EXPECT_EQ(*upper->dg, *lower->dg);
    // N, U, IUPAC codes and other bytes pair with nothing.
    for (const char* s : {"NNNNNNNNNN", "UUUUUUUUUU", "RYRYRYRYRY", "\x01\xff###$$$"}) {
        const auto r = ComputeDuplex(s, "AAAAAAAAAA", DuplexMode::Any, c);
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r->dg.has_value()) << s;
        EXPECT_FALSE(ComputeHairpin(s, c)->dg.has_value()) << s;
    }
    // An empty strand is not an error; it simply forms nothing.
    EXPECT_FALSE(ComputeDuplex("", "ACGT", DuplexMode::Any, c)->dg.has_value());
    EXPECT_FALSE(ComputeHairpin("", c)->dg.has_value());
}

TEST(CompleteDuplex, LengthLimitsAreErrorsNotCrashes) {
    const DuplexConditions c;
    const std::string sixty(60, 'A');
    const std::string sixtyOne(61, 'T');
    std::string longer;
    for (int k = 0; k < 500; ++k) longer += "ACGTTGCA";  // 4000 bases
    // A shorter strand of 60 passes even against 61, and 4000 bases pass against 16. Two 61s,
    // 10001 bases against one, and a 1001-base hairpin are refused with kDuplexTooLong, not
    // crashed on.
    EXPECT_TRUE(ComputeDuplex(sixty, sixtyOne, DuplexMode::Any, c).ok());
    EXPECT_TRUE(ComputeDuplex(longer, "TGCAACGTTGCAACGT", DuplexMode::End, c).ok());
    for (const auto& r : {ComputeDuplex(sixtyOne, sixtyOne, DuplexMode::Any, c),
                          ComputeDuplex(std::string(10001, 'A'), "T", DuplexMode::Any, c),
                          ComputeHairpin(std::string(1001, 'G'), c)}) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, kDuplexTooLong);
    }
}

TEST(CompleteDuplex, ConditionsOutOfRangeAreNamed) {
    struct Case {
        DuplexConditions conditions;
        const char* names;
    };
    // Each case spoils one value and the message must name it. Zero or NaN Na+, zero strand
    // concentration, negative Mg2+ or dNTP, and a temperature of -300 or infinity are all refused.
    // Zero Mg2+ and dNTP are accepted elsewhere in the list.
    const double nan = std::nan("");
    for (const Case& k :
         {Case{{0.0, 0, 0, 1, 37}, "Na+"}, Case{{nan, 0, 0, 1, 37}, "Na+"},
          Case{{0.05, 0, 0, 0, 37}, "strand"}, Case{{0.05, -1, 0, 1, 37}, "Mg2+"},
          Case{{0.05, 0, -0.1, 1, 37}, "dNTP"}, Case{{0.05, 0, 0, 1, -300}, "temperature"},
          Case{{0.05, 0, 0, 1, INFINITY}, "temperature"}}) {
        for (const auto& r : {ComputeDuplex("ACGT", "ACGT", DuplexMode::Any, k.conditions),
                              ComputeHairpin("ACGT", k.conditions)}) {
            ASSERT_FALSE(r.ok()) << k.names;
            EXPECT_EQ(r.error().code, kBadDuplexCondition);
            EXPECT_NE(r.error().message.find(k.names), std::string::npos) << r.error().message;
        }
    }
}

// ---------------------------------------------------------------- all pairs

std::vector<std::string> PanelPrimers() {
    // Parses the fixture as above and returns whatever it read. Callers take the first 30 or 40,
    // so the fixture must hold at least that many.
    std::ifstream in(std::string(VANTREL_FIXTURES_DIR) + "/thermo/panel_primers.txt");
    std::vector<std::string> sequences;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '>' && line[0] != '#') sequences.push_back(line);
    }
    return sequences;
}

// Random primers of 8 to 40 bases (some pairs too long together for the
// bound's lanes), a few with an N, and for some the reverse complement of
// another's part with edits, so that strong dimers and loops occur.
std::vector<std::string> RandomPanel(std::uint32_t seed, std::size_t count) {
    // After the first primer, a third of new primers copy part of a random earlier one from index
    // from onwards, reverse-complemented. Of 16 rolls, 0 drops a base, 1 inserts one, and 1 to 3
    // substitute. Then 0 to 7 random bases are appended. Other primers are 8 to 40 random bases,
    // and 1 in 10 of them gets an N. Only lengths 4 to 40 are kept, looping until count is
    // reached.
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string bases = "ACGT";
    std::vector<std::string> panel;
    while (panel.size() < count) {
        std::string s;
        if (!panel.empty() && pick(3) == 0) {
            const std::string& other = panel[pick(panel.size())];
            const std::size_t from = pick(other.size() / 2 + 1);
            for (std::size_t k = other.size(); k-- > from;) {
                const std::size_t roll = pick(16);
                if (roll == 0) continue;
                if (roll == 1) s += bases[pick(4)];
                // An N is not found, and npos leaves remainder 3 by 4, so it maps to 'A'.
                const char x = "TGCA"[bases.find(other[k]) % 4];
                s += roll < 4 ? bases[pick(4)] : x;
            }
            for (std::size_t extra = pick(8); extra > 0; --extra) s += bases[pick(4)];
        } else {
            for (std::size_t length = 8 + pick(33); length > 0; --length) s += bases[pick(4)];
            if (pick(10) == 0) s[pick(s.size())] = 'N';
        }
        if (s.size() >= 4 && s.size() <= 40) panel.push_back(s);
    }
    return panel;
}

// Defaulted equality lets whole runs compare in one EXPECT_EQ. A row without structure carries
// NaN, which never equals itself, so compared runs must hold valued rows only.
struct PairRow {
    std::size_t first;
    std::size_t second;
    double dg;
    double tm;
    std::vector<BasePair> pairs;
    bool operator==(const PairRow&) const = default;
};

// Rows are stored in the order the callback delivers them, so equality also checks order. count is
// written only when the run succeeds.
std::vector<PairRow> RunAll(const std::vector<std::string>& panel, DuplexMode mode,
                            const DuplexConditions& c, std::optional<double> maxDg,
                            DuplexesCount* count = nullptr, CutOffRule rule = CutOffRule::Exact) {
    std::vector<PairRow> rows;
    const auto r = ComputeDuplexes(
        panel, mode, c, maxDg,
        [&](std::size_t i, std::size_t j, const DuplexStructure& s) {
            rows.push_back({i, j, s.dg.value_or(NAN), s.tm.value_or(NAN), s.pairs});
        },
        rule);
    EXPECT_TRUE(r.ok()) << r.error().Text();
    if (r && count) *count = *r;
    return rows;
}

// The pairs of an unfiltered run at most the cut-off.
std::vector<PairRow> AtMost(const std::vector<PairRow>& all, double maxDg) {
    std::vector<PairRow> kept;
    for (const PairRow& row : all) {
        // A NaN dg fails the comparison, so rows without structure are always dropped, which keeps
        // == usable on the result.
        if (row.dg <= maxDg) kept.push_back(row);
    }
    return kept;
}

// The lower bound is below every pair's value, in both modes and at
// conditions where the loops' and the salt's terms differ most.
TEST(AllPairs, LowerBoundNeverExceedsTheValue) {
    // 50 random and 30 real strands make 80. j steps by 3 to sample the pairs. The 1e-6 slack
    // allows for rounding.
    std::vector<std::string> panel = RandomPanel(7, 50);
    const std::vector<std::string> real = PanelPrimers();
    panel.insert(panel.end(), real.begin(), real.begin() + 30);
    const DuplexConditions conditions[] = {
        {0.05, 0.0, 0.0, 0.25, 37.0},
        {0.05, 1.5, 0.2, 0.25, 60.0},
        {0.01, 0.0, 0.0, 1.0, 25.0},
        {1.0, 3.0, 0.0, 0.5, 95.0},
    };
    for (const DuplexConditions& c : conditions) {
        for (DuplexMode mode : {DuplexMode::Any, DuplexMode::End}) {
            for (std::size_t i = 0; i < panel.size(); ++i) {
                for (std::size_t j = i; j < panel.size(); j += 3) {
                    const auto r = ComputeDuplex(panel[i], panel[j], mode, c);
                    ASSERT_TRUE(r.ok());
                    if (!r->dg) continue;
                    const double bound = detail::DuplexLowerBound(panel[i], panel[j], mode, c);
                    ASSERT_LE(bound, *r->dg + 1e-6)
                        << panel[i] << " " << panel[j] << " at " << c.tempCelsius << " C";
                }
            }
        }
    }
}

// The block pass, which bounds one strand against 32 others at once in
// 16-bit units, stays below every pair's value: strands of different lengths
// in one block, letters that pair with nothing, strands too long together
// for the pair's own lanes, the longest and most stable strands (the widest
// sums the units must hold), and conditions from 25 to 95 C, 0.01 to 1 M
// Na+, with Mg2+. And it does its work: on real primers it leaves few pairs
// at -9 kcal/mol for the pairs' own bounds.
TEST(AllPairs, BlockPassNeverExceedsTheValue) {
    // 70 random, 40 real and 3 long strands make 113. The 60-base G, C and GC strands give the
    // largest sums the 16-bit units must hold.
    std::vector<std::string> panel = RandomPanel(13, 70);
    const std::vector<std::string> real = PanelPrimers();
    panel.insert(panel.end(), real.begin(), real.begin() + 40);
    panel.push_back(std::string(60, 'G'));
    panel.push_back(std::string(60, 'C'));
    panel.push_back("GCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGC");
    const DuplexConditions conditions[] = {
        {0.05, 0.0, 0.0, 0.25, 37.0},
        {0.05, 1.5, 0.2, 0.25, 60.0},
        {0.01, 0.0, 0.0, 1.0, 25.0},
        {1.0, 3.0, 0.0, 0.5, 95.0},
    };
    for (const DuplexConditions& c : conditions) {
        for (std::size_t i = 0; i < panel.size(); i += 3) {
            // One bound comes back for each strand of the panel against strand i. Bounds are
            // checked against Any-mode values only.
            const std::vector<double> bounds = detail::DuplexBlockLowerBounds(panel, i, c, -6.0);
            ASSERT_EQ(bounds.size(), panel.size());
            for (std::size_t j = 0; j < panel.size(); ++j) {
                const auto r = ComputeDuplex(panel[i], panel[j], DuplexMode::Any, c);
                ASSERT_TRUE(r.ok());
                if (r->dg) {
                    ASSERT_LE(bounds[j], *r->dg + 1e-6)
                        << panel[i] << " " << panel[j] << " at " << c.tempCelsius << " C";
                }
            }
        }
    }
    // Counts block bounds at or below -9 left for the pairs' own bounds. With 59 real primers,
    // fewer than 3481 / 20 = 174 may remain.
    std::size_t left = 0;
    for (std::size_t i = 0; i < real.size(); ++i) {
        for (double bound : detail::DuplexBlockLowerBounds(real, i, conditions[0], -9.0)) {
            left += bound <= -9.0;
        }
    }
    EXPECT_LT(left, real.size() * real.size() / 20);
    // A cut-off past what the lanes hold leaves the pass out.
    EXPECT_TRUE(detail::DuplexBlockLowerBounds(panel, 0, conditions[0], 1000.0).empty());
}

// The filtered run is the unfiltered one cut: the same pairs, the same
// values and structures, in the same order, on random and real panels.
TEST(AllPairs, FilteredRunEqualsTheUnfilteredOne) {
    const std::vector<std::vector<std::string>> panels = {RandomPanel(11, 90), PanelPrimers()};
    const DuplexConditions c{0.05, 0.0, 0.0, 0.25, 37.0};
    const DuplexConditions pcr{0.05, 1.5, 0.2, 0.25, 60.0};
    for (const auto& panel : panels) {
        for (const DuplexConditions& at : {c, pcr}) {
            for (DuplexMode mode : {DuplexMode::Any, DuplexMode::End}) {
                DuplexesCount all;
                const std::vector<PairRow> every = RunAll(panel, mode, at, std::nullopt, &all);
                // Every unordered pair including self-pairs is reported, so 90 primers give 4095
                // rows.
                EXPECT_EQ(every.size(), panel.size() * (panel.size() + 1) / 2);
                EXPECT_EQ(all.computed, all.pairs);
                for (double maxDg : {-12.0, -9.0, -6.0, -3.0, 0.0}) {
                    SCOPED_TRACE("cut-off " + std::to_string(maxDg));
                    DuplexesCount filtered;
                    // The filtered run must give the same rows, in the same order, as filtering
                    // afterwards. pairs still counts every pair considered.
                    EXPECT_EQ(RunAll(panel, mode, at, maxDg, &filtered), AtMost(every, maxDg));
                    EXPECT_EQ(filtered.pairs, all.pairs);
                    if (maxDg <= -9.0 && at == c) {
                        // At 37 C without Mg2+, cut-offs of -9 and below must leave fewer than
                        // half the pairs to compute.
                        EXPECT_LT(filtered.computed, all.pairs / 2);
                    }
                }
            }
        }
    }
}

// A cut-off exactly at a pair's value keeps it; the next lower number drops it.
TEST(AllPairs, CutOffAtAPairsValueKeepsIt) {
    const std::vector<std::string> panel = PanelPrimers();
    const DuplexConditions c{0.05, 0.0, 0.0, 0.25, 37.0};
    const std::vector<PairRow> every = RunAll(panel, DuplexMode::Any, c, std::nullopt);
    std::vector<double> values;
    for (const PairRow& row : every) {
        if (!std::isnan(row.dg)) values.push_back(row.dg);
    }
    std::sort(values.begin(), values.end());
    ASSERT_GE(values.size(), 10u);
    // Cut-offs are placed at the two lowest values, the 5th percentile and the largest.
    for (double value : {values[0], values[1], values[values.size() / 20], values.back()}) {
        EXPECT_EQ(RunAll(panel, DuplexMode::Any, c, value), AtMost(every, value));
        // nextafter gives the largest double below the value, so only ties with it are excluded.
        // The pair itself must then be dropped.
        const double below = std::nextafter(value, -INFINITY);
        EXPECT_EQ(RunAll(panel, DuplexMode::Any, c, below), AtMost(every, below));
        EXPECT_LT(AtMost(every, below).size(), AtMost(every, value).size());
    }
}

TEST(AllPairs, DgAsWrittenIsTheNearestHundredth) {
    const struct {
        double dg;
        double written;
    } cases[] = {
        {-8.996, -9.0}, {-9.004, -9.0}, {-9.0051, -9.01}, {-2.645, -2.65},  // the double lies below
        {-0.004, 0.0},  {0.004, 0.0},   {12.3449, 12.34}, {-17.5, -17.5},
    };
    for (const auto& c : cases) EXPECT_EQ(DgAsWritten(c.dg), c.written) << c.dg;
    // Values that round to zero are written as positive zero, never -0.
    EXPECT_FALSE(std::signbit(DgAsWritten(-0.001)));

    auto with = [](std::optional<double> dg) {
        DuplexStructure s;
        s.dg = dg;
        return s;
    };
    // Exact compares the raw dg and AsWritten compares the written one. -8.996 lies above -9.0 yet
    // is written -9.0, so only AsWritten keeps it. -8.994 is written -8.99, so neither keeps it.
    // Without a cut every pair is kept, even one with no structure. With a cut, a pair with no
    // structure is never kept.
    const struct {
        std::optional<double> dg;
        std::optional<double> cut;
        bool exact;
        bool asWritten;
    } cuts[] = {
        {-8.996, -9.0, false, true},       {-9.0, -9.0, true, true},
        {-9.006, -9.0, true, true},        {-8.994, -9.0, false, false},
        {std::nullopt, 5.0, false, false}, {std::nullopt, std::nullopt, true, true},
        {3.0, std::nullopt, true, true},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.dg.value_or(NAN));
        EXPECT_EQ(WithinCutOff(with(c.dg), c.cut, CutOffRule::Exact), c.exact);
        EXPECT_EQ(WithinCutOff(with(c.dg), c.cut, CutOffRule::AsWritten), c.asWritten);
    }
}

// Under the rule of the written value the filtered run keeps every pair
// whose written dg is at most the cut-off, those just above it exactly
// included, with the bound ruling out the others.
TEST(AllPairs, CutOffAsWrittenKeepsWhatTheRowsShow) {
    const std::vector<std::string> panel = PanelPrimers();
    const DuplexConditions c{0.05, 0.0, 0.0, 0.25, 37.0};
    const std::vector<PairRow> every = RunAll(panel, DuplexMode::Any, c, std::nullopt);
    std::vector<double> written;
    for (const PairRow& row : every) {
        if (!std::isnan(row.dg)) written.push_back(DgAsWritten(row.dg));
    }
    std::sort(written.begin(), written.end());
    ASSERT_GE(written.size(), 20u);
    // Set once a kept row's raw dg lies above the cut, which shows AsWritten keeping what Exact
    // would drop.
    bool someAboveKept = false;
    for (double cut : {written[0], written[3], written[written.size() / 10],
                       written[written.size() / 10] - 0.01, -9.0, -6.0}) {
        SCOPED_TRACE(cut);
        std::vector<PairRow> expected;
        for (const PairRow& row : every) {
            if (!std::isnan(row.dg) && DgAsWritten(row.dg) <= cut) {
                expected.push_back(row);
                someAboveKept = someAboveKept || row.dg > cut;
            }
        }
        DuplexesCount count;
        EXPECT_EQ(RunAll(panel, DuplexMode::Any, c, cut, &count, CutOffRule::AsWritten), expected);
        // The bound must still rule out some pairs under this rule.
        EXPECT_LT(count.computed, count.pairs);
    }
    EXPECT_TRUE(someAboveKept) << "no pair lies just above a cut-off it is written at";
}

// The prepared panel answers pairs asked from several threads at once as it
// does one pair at a time.
TEST(AllPairs, PanelAnswersThreadsAlike) {
    const std::vector<std::string> panel = RandomPanel(5, 60);
    const DuplexConditions c{0.05, 1.5, 0.2, 0.25, 37.0};
    for (const std::optional<double> cut : {std::optional<double>{}, std::optional<double>{-6.0}}) {
        for (DuplexMode mode : {DuplexMode::Any, DuplexMode::End}) {
            const auto prepared = DuplexPanel::Prepare(panel, mode, c, cut);
            ASSERT_TRUE(prepared.ok());
            // Slot k holds the ordered pair (k / n, k % n), so both orders of every pair are
            // asked.
            std::vector<std::optional<DuplexStructure>> alone(panel.size() * panel.size());
            std::vector<std::optional<DuplexStructure>> together(alone.size());
            for (std::size_t k = 0; k < alone.size(); ++k) {
                alone[k] = prepared->Pair(k / panel.size(), k % panel.size())->structure;
            }
            {
                std::vector<std::jthread> threads;
                for (std::size_t t = 0; t < 3; ++t) {
                    threads.emplace_back([&, t] {
                        // Each thread takes the slots congruent to t modulo 3, so no two threads
                        // write the same element.
                        for (std::size_t k = t; k < together.size(); k += 3) {
                            together[k] =
                                prepared->Pair(k / panel.size(), k % panel.size())->structure;
                        }
                    });
                }
            }
            for (std::size_t k = 0; k < alone.size(); ++k) {
                ASSERT_EQ(alone[k].has_value(), together[k].has_value()) << k;
                if (!alone[k]) continue;
                EXPECT_EQ(alone[k]->dg, together[k]->dg) << k;
                EXPECT_EQ(alone[k]->pairs, together[k]->pairs) << k;
                EXPECT_EQ(alone[k]->drawing, together[k]->drawing) << k;
            }
        }
    }
}

TEST(AllPairs, BadInputIsAnError) {
    const DuplexConditions c;
    const auto never = [](std::size_t, std::size_t, const DuplexStructure&) { ADD_FAILURE(); };
    // The panel covers each primer with itself, and two 61-base strands are refused above. The
    // error names the offending one as sequence 2. never fails the test if any pair is reported
    // before the error.
    const std::vector<std::string> tooLong = {"ACGT", std::string(61, 'A')};
    const auto r = ComputeDuplexes(tooLong, DuplexMode::Any, c, -9.0, never);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, kDuplexTooLong);
    EXPECT_NE(r.error().Text().find("sequence 2"), std::string::npos) << r.error().Text();
    const std::vector<std::string> fine = {"ACGTACGT"};
    // A NaN cut-off and a negative Na+ are condition errors.
    EXPECT_EQ(ComputeDuplexes(fine, DuplexMode::Any, c, NAN, never).error().code,
              kBadDuplexCondition);
    EXPECT_EQ(
        ComputeDuplexes(fine, DuplexMode::Any, DuplexConditions{-1.0}, -9.0, never).error().code,
        kBadDuplexCondition);
    // An empty panel is a success with zero pairs.
    const auto empty = ComputeDuplexes({}, DuplexMode::Any, c, std::nullopt, never);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->pairs, 0u);
}

}  // namespace
}  // namespace vantrel
