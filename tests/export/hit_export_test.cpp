// TSV and JSON exports of the hits, read back and compared with the hits.
#include "core/export/hit_export.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "core/common/number_text.hpp"
#include "core/common/utf8_text.hpp"
#include "core/output/hit_text.hpp"
#include "tests/support/export_fixtures.hpp"

namespace vantrel {
namespace {

using testing::Lines;
using testing::Panel;
using testing::Screen;
using testing::Split;

// Parses the whole text as a float. Leftover characters or a parse error fail the test, and 0 is
// then returned.
float ParseFloat(const std::string& text) {
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(ec == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

TEST(TsvField, EscapesWhatWouldBreakTheColumnsAndReadsBack) {
    // Tab, LF, CR and backslash become two-character escapes. A backslash is doubled, so a literal
    // "\t" in a name reads back as those two characters and not as a tab.
    const std::pair<std::string, std::string> cases[] = {
        {"plain name", "plain name"},
        {"a\tb", "a\\tb"},
        {"line\nend", "line\\nend"},
        {"cr\r\n", "cr\\r\\n"},
        {"back\\slash", "back\\\\slash"},
        {"\\t literally", "\\\\t literally"},
        {"", ""},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(TsvField(raw), escaped);
        EXPECT_EQ(TsvUnescape(escaped), raw);
    }
    // An escape with no meaning, such as \q, and a lone backslash at the end are read back
    // unchanged.
    EXPECT_EQ(TsvUnescape("odd\\q end\\"), "odd\\q end\\");
}

TEST(HitsTsv, ReadsBackAsTheHitsOfBothScreens) {
    const PrimerList primers = Panel();
    for (const bool dimer : {true, false}) {
        const auto hits = Screen(primers, 3, dimer);
        ASSERT_FALSE(hits.empty());
        // One header line, then one line per hit in the hits' order.
        const auto lines = Lines(HitsTsv(hits, primers));
        ASSERT_EQ(lines.size(), hits.size() + 1);
        EXPECT_EQ(lines[0] + "\n", kHitTsvHeader);
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const HitRow row = MakeHitRow(hits[i], primers);
            const auto f = Split(lines[i + 1], '\t');
            // Each row has twelve tab-separated fields. Names are compared after unescaping, and
            // indices are one-based.
            ASSERT_EQ(f.size(), 12u) << lines[i + 1];
            EXPECT_EQ(std::stoi(f[0]), row.first + 1);
            EXPECT_EQ(TsvUnescape(f[1]), row.firstName);
            EXPECT_EQ(std::stoi(f[2]), row.second + 1);
            EXPECT_EQ(TsvUnescape(f[3]), row.secondName);
            EXPECT_EQ(KindFromText(f[4]), row.kind);
            EXPECT_EQ(std::stoi(f[5]), row.offset);
            EXPECT_EQ(std::stoi(f[6]), row.matches);
            EXPECT_EQ(std::stoi(f[7]), row.score);
            // Floats are parsed back and compared exactly, so the TSV text must hold enough digits
            // to restore each float.
            EXPECT_EQ(ParseFloat(f[8]), row.tm);
            EXPECT_EQ(ParseFloat(f[9]), row.deltaG);
            EXPECT_EQ(f[10], row.paired);
            EXPECT_EQ(f[11], row.threePrimeEnd ? "true" : "false");
        }
    }
}

// Names holding tab, LF, CR and backslash must still give one line of twelve fields, whose names
// unescape to the originals.
TEST(HitsTsv, NamesWithTabsAndLineEndsKeepTheColumns) {
    HitRow row;
    row.firstName = "fwd\t1\nb";
    row.secondName = "rev\\2\r";
    row.paired = "ACGT";
    std::string out;
    AppendHitTsvRow(out, row);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u);
    const auto f = Split(lines[0], '\t');
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(TsvUnescape(f[1]), row.firstName);
    EXPECT_EQ(TsvUnescape(f[3]), row.secondName);
}

// Each value carries the text it was given beside it. The file name holds byte 0xB5, which is not
// valid UTF-8 on its own.
ExportSettings Settings() {
    ExportSettings s;
    s.screen = "dimer";
    s.primerFile = "panel \xB5.txt";  // an 8-bit file name
    s.run.thresholdText = "3.0";
    s.run.threshold = 3.0;
    s.run.saltText = "0.085";
    s.run.ctText = "1.0";
    s.run.dgTempText = "37";
    return s;
}

TEST(HitsJson, ParsesBackAsTheHits) {
    const PrimerList primers = Panel();
    for (const bool dimer : {true, false}) {
        const auto hits = Screen(primers, 3, dimer);
        // The counts are passed in and not computed, so 21 is simply the figure the JSON must
        // echo.
        ExportCounts counts{primers.count(), 21, static_cast<std::int64_t>(hits.size())};
        const std::string text = HitsJson(Settings(), counts, hits, primers);
        const auto doc = nlohmann::json::parse(text);  // throws on anything malformed

        ASSERT_EQ(doc.at("hits").size(), hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const HitRow row = MakeHitRow(hits[i], primers);
            const auto& h = doc["hits"][i];
            EXPECT_EQ(h.at("first_index").get<int>(), row.first + 1);
            EXPECT_EQ(h.at("first_name").get<std::string>(), row.firstName);
            EXPECT_EQ(h.at("second_index").get<int>(), row.second + 1);
            EXPECT_EQ(h.at("second_name").get<std::string>(), row.secondName);
            EXPECT_EQ(KindFromText(h.at("kind").get<std::string>()), row.kind);
            EXPECT_EQ(h.at("offset").get<int>(), row.offset);
            EXPECT_EQ(h.at("matches").get<int>(), row.matches);
            EXPECT_EQ(h.at("score").get<int>(), row.score);
            // JSON holds the float as a double, and casting it back to float must give the very
            // same value.
            EXPECT_EQ(static_cast<float>(h.at("tm").get<double>()), row.tm);
            EXPECT_EQ(static_cast<float>(h.at("delta_g").get<double>()), row.deltaG);
            EXPECT_EQ(h.at("paired").get<std::string>(), row.paired);
            EXPECT_EQ(h.at("three_prime_end").get<bool>(), row.threePrimeEnd);
            // The number is written as the float's shortest text.
            EXPECT_NE(text.find(fmt::format("\"tm\":{},", FloatText(row.tm))), std::string::npos)
                << FloatText(row.tm);
        }
        EXPECT_EQ(doc["counts"]["primers"], primers.count());
        EXPECT_EQ(doc["counts"]["comparisons"], 21);
        EXPECT_EQ(doc["counts"]["hits"], hits.size());
        EXPECT_EQ(doc["settings"]["screen"], "dimer");
        // The 8-bit file name is written as UTF-8: byte 0xB5, read as Latin-1, becomes C2 B5.
        EXPECT_EQ(doc["settings"]["primer_file"], "panel \xC2\xB5.txt");
        EXPECT_EQ(doc["settings"]["threshold"]["text"], "3.0");
        EXPECT_EQ(doc["settings"]["threshold"]["value"], 3.0);
        EXPECT_EQ(doc["settings"]["salt"]["value"], 0.085);
        EXPECT_EQ(doc["settings"]["ct"]["text"], "1.0");
        EXPECT_EQ(doc["settings"]["temp"]["value"], 37.0);
    }
}

// Two primers whose 3' ends pair (the report draws them as
//           3'-ATTCCGTAgc-5'      rev1, tail "CGATGC" (6 bases)
//              |x|||||
//        5'-agctTAGGCA-3'         fwd1, tail "AGCTT" (5 bases)
// so fwd1's base 4 and rev1's bases 4, 5 and 6 pair inside the tails.
PrimerList TailedPair() {
    // The third value is left empty. tailLengths gives each primer's tail: 5 bases for fwd1 and 6
    // for rev1, as in the drawing above.
    PrimerList primers{{"fwd1", "rev1"}, {"AGCTTAGGCA", "CGATGCCTTA"}, ""};
    primers.tailLengths = {5, 6};
    return primers;
}

// The hits between the two primers, not of either with itself.
std::vector<Hit> PairHits(const PrimerList& primers) {
    std::vector<Hit> hits;
    // Uses threshold 5 on the dimer screen. Self hits are dropped so only the hit between the two
    // primers remains.
    for (const Hit& hit : Screen(primers, 5, true))
        if (hit.first != hit.second) hits.push_back(hit);
    return hits;
}

TEST(HitText, RowsOfARunWithTailsSayWhichPairedPositionsLieInThem) {
    const PrimerList primers = TailedPair();
    const auto hits = PairHits(primers);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(PairedInTails(hits[0], primers), (TailPairs{{4}, {4, 5, 6}}));

    OutputSettings settings;
    settings.format = OutputFormat::Tsv;
    // A run with tails adds two columns after the twelve standard ones.
    const auto lines = Lines(HitsExport(settings, Settings(), {}, hits, primers));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", HitTsvHeader(false, true));
    // Compares the headers without their final newline, so the standard header must be a prefix of
    // the longer one.
    EXPECT_EQ(lines[0].substr(0, kHitTsvHeader.size() - 1),
              kHitTsvHeader.substr(0, kHitTsvHeader.size() - 1));  // existing columns first
    const auto fields = Split(lines[1], '\t');
    ASSERT_EQ(fields.size(), 14u);
    // Each field joins with commas the paired positions that lie in that primer's tail.
    EXPECT_EQ(fields[12], "4");
    EXPECT_EQ(fields[13], "4,5,6");

    // After the pool columns of a same-pool run.
    settings.poolColumns = true;
    const auto pooled = Lines(HitsExport(settings, Settings(), {}, hits, primers));
    EXPECT_EQ(pooled[0] + "\n",
              std::string(kHitTsvPoolHeader.substr(0, kHitTsvPoolHeader.size() - 1)) +
                  std::string(kHitTsvTailColumns) + "\n");
    // Twelve standard fields, two pool fields and two tail fields make sixteen.
    EXPECT_EQ(Split(pooled[1], '\t').size(), 16u);

    settings.poolColumns = false;
    settings.format = OutputFormat::Json;
    // ordered_json keeps keys in the order they were written, which the key check below relies on.
    const auto doc =
        nlohmann::ordered_json::parse(HitsExport(settings, Settings(), {}, hits, primers));
    const auto& hit = doc.at("hits").at(0);
    EXPECT_EQ(hit.at("first_tail_paired"), nlohmann::ordered_json::array({4}));
    EXPECT_EQ(hit.at("second_tail_paired"), nlohmann::ordered_json::array({4, 5, 6}));
    // The new keys come last, after the ones readers know.
    std::vector<std::string> keys;
    for (auto it = hit.begin(); it != hit.end(); ++it) keys.push_back(it.key());
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(keys.end() - 3, keys.end()),
        (std::vector<std::string>{"three_prime_end", "first_tail_paired", "second_tail_paired"}));
}

TEST(HitText, ARunWithoutTailsKeepsItsColumnsAndKeys) {
    PrimerList primers = TailedPair();
    // The hits are taken while the tails are set; clearing tailLengths afterwards changes only how
    // they are exported.
    const auto hits = PairHits(primers);
    primers.tailLengths.clear();
    OutputSettings settings;
    for (const OutputFormat format : {OutputFormat::Tsv, OutputFormat::Json}) {
        settings.format = format;
        const std::string text = HitsExport(settings, Settings(), {}, hits, primers);
        EXPECT_EQ(text.find("tail_paired"), std::string::npos) << text;
    }
    settings.format = OutputFormat::Tsv;
    // Without tails, the general export must match the plain HitsTsv bytes.
    EXPECT_EQ(HitsExport(settings, Settings(), {}, hits, primers), HitsTsv(hits, primers));
    EXPECT_EQ(HitTsvHeader(false, false), kHitTsvHeader);
    EXPECT_EQ(HitTsvHeader(true, false), kHitTsvPoolHeader);

    // Tails added to some primers only: a hit between the others has empty fields.
    primers.tailLengths = {0, 0};
    settings.format = OutputFormat::Tsv;
    const auto lines = Lines(HitsExport(settings, Settings(), {}, hits, primers));
    const auto fields = Split(lines.at(1), '\t');
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields[12], "");
    EXPECT_EQ(fields[13], "");
}

TEST(HitsJson, NoHitsIsStillOneDocument) {
    PrimerList primers;
    // No primers, default counts and no hits must still parse, with hits as an empty array and a
    // hit count of 0.
    const auto doc = nlohmann::json::parse(HitsJson(Settings(), {}, {}, primers));
    EXPECT_TRUE(doc.at("hits").is_array());
    EXPECT_TRUE(doc["hits"].empty());
    EXPECT_EQ(doc["counts"]["hits"], 0);
}

// Every finite float must come back bit for bit; NaN and infinities, which
// JSON cannot hold, become null.
TEST(HitsJson, EstimatesRoundTripAtFullPrecision) {
    // Edge values: both zeros, the float limits and a denormal. 16777217.0f cannot be held by a
    // float and rounds to 16777216.
    std::vector<float> values{0.0f,
                              -0.0f,
                              52.3f,
                              -2.5f,
                              0.1f,
                              1e-30f,
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::min(),
                              16777217.0f,
                              8.589973e9f};
    std::mt19937 random(7);
    // Random bit patterns fill the list up to 20000 values. NaN and infinities are skipped here
    // because they are tested separately below.
    while (values.size() < 20000) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f)) values.push_back(f);
    }
    PrimerList primers;
    primers.names = {"p"};
    primers.sequences = {"ACGT"};
    std::vector<Hit> hits(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        hits[i].marker = hits[i].paired = "x";
        hits[i].tm = values[i];
        // deltaG gets the negated value, so every value is also written with the opposite sign.
        hits[i].deltaG = -values[i];
    }
    const auto doc = nlohmann::json::parse(HitsJson(Settings(), {}, hits, primers));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto tm = static_cast<float>(doc["hits"][i]["tm"].get<double>());
        const auto dg = static_cast<float>(doc["hits"][i]["delta_g"].get<double>());
        // Comparing bits tells 0.0 from -0.0, which == would not.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(tm), std::bit_cast<std::uint32_t>(values[i]))
            << values[i];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(dg), std::bit_cast<std::uint32_t>(-values[i]));
    }

    // The first two hits keep their other fields; one gets a NaN tm and the other a minus-infinity
    // delta_g.
    hits.resize(2);
    hits[0].tm = std::numeric_limits<float>::quiet_NaN();
    hits[1].deltaG = -std::numeric_limits<float>::infinity();
    const auto special = nlohmann::json::parse(HitsJson(Settings(), {}, hits, primers));
    EXPECT_TRUE(special["hits"][0]["tm"].is_null());
    EXPECT_TRUE(special["hits"][1]["delta_g"].is_null());
}

TEST(RunRecordJson, ReadsBackEveryRunAndTheExportsSettingsAreIt) {
    RunRecord plain;
    plain.thresholdText = "7";
    plain.threshold = 7;
    plain.saltText = "0.085";
    plain.ctText = "1.0";
    plain.dgTempText = "37";
    plain.version = "1.0.0";
    RunRecord full = plain;
    full.thresholdText = "none";  // any score: minus infinity, which JSON cannot hold
    full.threshold = -std::numeric_limits<double>::infinity();
    full.cutOffs = {-3.5, 12.25};
    full.degenerate = DegenerateMode::WorstCase;
    full.tails = {"acgt", "GGA"};
    full.positions.threePrimeWithin = 4;
    full.positions.hideTailOnly = true;
    full.saltText = "abc";  // a text the run replaced keeps its own
    full.withinPools = true;
    full.version.clear();
    for (const RunRecord& run : {plain, full}) {
        SCOPED_TRACE(run.thresholdText);
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        PutRunRecord(j, run);
        // The record is dumped and parsed again, so it is read from text as a reader of the file
        // would get it.
        const auto read = ReadRunRecord(nlohmann::ordered_json::parse(j.dump()));
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, run);
        // The JSON export's settings are the screen, the file and this form.
        const ExportSettings settings{"dimer", "p.txt", run};
        // Head and Tail with default counts make a document with no hits. Its settings must be
        // screen, primer_file, then exactly what PutRunRecord writes, in that order, since dumps
        // of ordered objects are compared.
        const auto document = nlohmann::ordered_json::parse(JsonHitsWriter::Head() +
                                                            JsonHitsWriter::Tail(settings, {}));
        nlohmann::ordered_json expected = {{"screen", "dimer"}, {"primer_file", "p.txt"}};
        PutRunRecord(expected, run);
        EXPECT_EQ(document.at("settings").dump(),
                  nlohmann::ordered_json::parse(expected.dump()).dump());
    }
    // What is left out is the default; what must be there is named when missing.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    PutRunRecord(j, plain);
    // Each of these keys is required: without it ReadRunRecord fails and names the key in quotes.
    for (const char* key : {"threshold", "salt", "ct", "temp", "within_pools", "version"}) {
        nlohmann::ordered_json cut = j;
        cut.erase(key);
        const auto read = ReadRunRecord(cut);
        ASSERT_FALSE(read.ok()) << key;
        EXPECT_NE(read.error().message.find(std::string("\"") + key + "\" is missing"),
                  std::string::npos)
            << read.error().message;
    }
    // An unknown degenerate mode is refused.
    j["degenerate"] = "sometimes";
    EXPECT_FALSE(ReadRunRecord(j).ok());
}

TEST(Utf8Text, KeepsUtf8AndReadsAnythingElseAsLatin1) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"5\xC2\xB5M", "5\xC2\xB5M"},                  // valid UTF-8
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},              // the euro sign
        {"5\xB5M", "5\xC2\xB5M"},                      // Latin-1 micro sign
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
        {"cut \xE2\x82", "cut \xC3\xA2\xC2\x82"},      // truncated at the end
    };
    // Valid UTF-8 passes unchanged. Otherwise the bytes are read as Latin-1, so overlong forms,
    // surrogates and a sequence cut off at the end turn each non-ASCII byte into a two-byte UTF-8
    // character.
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8Text(in), out) << in;
}

}  // namespace
}  // namespace vantrel
