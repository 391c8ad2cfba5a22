// The rows of the complete estimate: the printed precision, the cut-off on
// the printed value, the one-line drawing, names that need escaping.
#include "core/output/duplex_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vantrel {
namespace {

DuplexStructure WithDg(double dg) {
    DuplexStructure s;
    s.dg = dg;
    s.tm = 40.0;
    s.drawing = "5' ACGT 3'\n   ||||\n3' TGCA 5'\n";
    return s;
}

TEST(DuplexText, PrintsTwoAndOneDecimalsWithoutANegativeZero) {
    EXPECT_EQ(DuplexDgText(-10.6514), "-10.65");
    EXPECT_EQ(DuplexDgText(-2.645), "-2.65");  // the double nearest lies below -2.645
    EXPECT_EQ(DuplexDgText(-0.004), "0.00");
    EXPECT_EQ(DuplexDgText(0.004), "0.00");
    EXPECT_EQ(DuplexTmText(38.5356), "38.5");
    EXPECT_EQ(DuplexTmText(-0.04), "0.0");
}

// A value that prints as the cut-off passes it, though it lies a little above.
TEST(DuplexText, CutOffComparesThePrintedValue) {
    const struct {
        double dg;
        double cut;
        bool kept;
    } cases[] = {
        {-6.2185, -6.22, true},  {-6.2149, -6.22, false}, {-6.2151, -6.22, true},
        {-6.2151, -6.23, false}, {-0.004, 0.0, true},     {0.006, 0.0, false},
        {-100.0, -100.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinMaxDg(WithDg(c.dg), c.cut), c.kept) << c.dg << " " << c.cut;
    EXPECT_TRUE(WithinMaxDg(DuplexStructure{}, std::nullopt));
    EXPECT_FALSE(WithinMaxDg(DuplexStructure{}, 1000.0));
}

TEST(DuplexText, RowsInTsvAndJson) {
    const DuplexStructure s = WithDg(-3.456);
    const DuplexStructure none;
    DuplexText tsv(DuplexTextFormat::Tsv, false, true);
    std::string out = tsv.Head();
    tsv.Append(out, DuplexRow{"a\tb", "c\\d", "1", "1", &s});
    tsv.Append(out, DuplexRow{"e", "f", "", "", &none});
    EXPECT_EQ(out,
              "first_name\tsecond_name\tdg\ttm\tstructure\tfirst_pool\tsecond_pool\n"
              "a\\tb\tc\\\\d\t-3.46\t40.0\t5' ACGT 3';   ||||;3' TGCA 5'\t1\t1\n"
              "e\tf\t\t\t\t\t\n");

    DuplexText json(DuplexTextFormat::Json, true, true);  // folds: no pool columns
    std::string doc = json.Head();
    json.Append(doc, FoldRow{"\xe9t\xe9", &s});
    json.Append(doc, FoldRow{"x", &none});
    doc += json.Tail(DuplexRunSettings{"p.txt", "hairpin", -3.0, false, {}}, 2, 2, 2);
    const auto j = nlohmann::json::parse(doc);
    ASSERT_EQ(j.at("folds").size(), 2u);
    EXPECT_EQ(j["folds"][0]["name"], "\xc3\xa9t\xc3\xa9");  // an 8-bit name read as Latin-1
    EXPECT_EQ(j["folds"][0]["dg"], -3.46);
    EXPECT_EQ(j["folds"][0]["structure"],
              (std::vector<std::string>{"5' ACGT 3'", "   ||||", "3' TGCA 5'"}));
    EXPECT_TRUE(j["folds"][1]["dg"].is_null());
    EXPECT_EQ(j["settings"]["max_dg"], -3.0);
    EXPECT_EQ(j["settings"]["salt"], DuplexConditions{}.naMolar);
    EXPECT_FALSE(j["settings"].contains("within_pools"));
}

}  // namespace
}  // namespace vantrel
