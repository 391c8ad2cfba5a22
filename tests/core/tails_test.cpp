// Adapter tails on the 5' ends: which primers get which tail, and how it is written.
#include "core/primers/tails.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(PrimerDirection, FromTheStrandElseTheName) {
    struct Case {
        const char* name;
        char strand;  // 0: from a list file, no strand known
        PrimerDirection expected;
    };
    const std::vector<Case> cases = {
        {"nCoV-2019_1_LEFT", 0, PrimerDirection::Forward},
        {"nCoV-2019_1_RIGHT", 0, PrimerDirection::Reverse},
        {"reference_1003_RIGHT_1", 0, PrimerDirection::Reverse},  // a trailing number
        {"amp7_LEFT_alt2", 0, PrimerDirection::Forward},          // a variant
        {"amp7_left", 0, PrimerDirection::Forward},               // any letter case
        {"p3F", 0, PrimerDirection::Forward},
        {"p3R", 0, PrimerDirection::Reverse},
        {"gene_F_2", 0, PrimerDirection::Forward},
        {"probe", 0, PrimerDirection::Unknown},
        {"", 0, PrimerDirection::Unknown},
        {"12", 0, PrimerDirection::Unknown},
        {"amp7_LEFT", '-', PrimerDirection::Reverse},  // the strand wins over the name
        {"amp7", '+', PrimerDirection::Forward},
    };
    for (const Case& c : cases) {
        PrimerList list{{c.name}, {"ACGT"}, ""};
        if (c.strand != 0) {
            PrimerSite site;
            site.strand = c.strand;
            list.sites.push_back(site);
        }
        EXPECT_EQ(DirectionOf(list, 0), c.expected) << c.name << " " << c.strand;
    }
}

TEST(Tails, GoOnTheFivePrimeEndsInLowerCase) {
    PrimerList list{
        {"a_LEFT", "a_RIGHT", "probe", "own_LEFT"}, {"ACGTAC", "ttgcaa", "GGGG", "CCCC"}, ""};
    list.sites.resize(4);
    list.sites[3].tail = "AAtt";  // a table's own tail wins over the option's
    AddTails(list, Tails{"TCGTCG", "GtCtCg"});
    EXPECT_EQ(list.sequences,
              (std::vector<std::string>{"tcgtcgACGTAC", "gtctcgttgcaa", "GGGG", "aattCCCC"}));
    EXPECT_EQ(list.tailLengths, (std::vector<int>{6, 6, 0, 4}));

    PrimerList untouched{{"a_LEFT"}, {"ACGT"}, ""};
    AddTails(untouched, Tails{});
    EXPECT_EQ(untouched, (PrimerList{{"a_LEFT"}, {"ACGT"}, ""}));
}

TEST(Tails, OnlyLettersMakeATail) {
    EXPECT_TRUE(CheckTail("", "--tail-left").ok());
    EXPECT_TRUE(CheckTail("ACGTNRYacgu", "--tail-left").ok());
    const Status bad = CheckTail("ACG T", "--tail-right");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, kNotATail);
    EXPECT_EQ(bad.error().message, "--tail-right is not a sequence of bases: \"ACG T\"");
}

}  // namespace
}  // namespace vantrel
