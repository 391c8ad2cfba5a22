// Found text in messages: short, whole characters, nothing a terminal acts on.
#include "core/common/quoted_text.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(QuoteFound, EscapesWhatATerminalWouldAct) {
    struct Case {
        const char* what;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "ACGT", "\"ACGT\""},
        {"empty", "", "\"\""},
        {"accents stay", "Prim\xC3\xA4r \xE2\x82\xAC", "\"Prim\xC3\xA4r \xE2\x82\xAC\""},
        {"four-byte character stays", "\xF0\x9F\xA7\xAC", "\"\xF0\x9F\xA7\xAC\""},
        {"C0 controls and DEL", "a\tb\r\n\x1b[2J\x7f", "\"a\\x09b\\x0D\\x0A\\x1B[2J\\x7F\""},
        {"NUL", std::string("a\0b", 3), "\"a\\x00b\""},
        {"C1 controls in UTF-8",
         "\xC2\x80x\xC2\x9B"
         "2J\xC2\x9F",
         "\"\\u0080x\\u009B2J\\u009F\""},
        {"U+00A0 is no control", "\xC2\xA0", "\"\xC2\xA0\""},
        {"bare C1 byte",
         "a\x9B"
         "2J",
         "\"a\\x9B2J\""},
        {"cut character at the end", "ab\xE2\x82", "\"ab\\xE2\\x82\""},
        {"overlong slash", "\xC0\xAF", "\"\\xC0\\xAF\""},
        {"surrogate", "\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
        {"bidirectional override",
         "abc\xE2\x80\xAE"
         "fdp.exe",
         "\"abc\\u202Efdp.exe\""},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "\"a\\u2028b\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteFound(c.text), c.quoted) << c.what;
}

TEST(QuoteFound, CutsLongTextAfterWholeCharacters) {
    // A text of 30 million bytes is quoted as its first kQuotedChars characters, then an ellipsis
    // inside the quotes and the original length in bytes.
    const std::string huge(30'000'000, 'A');
    const std::string quoted = QuoteFound(huge);
    EXPECT_EQ(quoted, "\"" + std::string(kQuotedChars, 'A') + "\u2026\" (30000000 bytes)");

    // Forty two-byte characters: the cut falls between characters, never inside one.
    std::string umlauts;
    // Fifty two-byte characters make 100 bytes; the cut counts characters, not bytes.
    for (int i = 0; i < 50; ++i) umlauts += "\xC3\xA4";
    std::string expected = "\"";
    for (std::size_t i = 0; i < kQuotedChars; ++i) expected += "\xC3\xA4";
    EXPECT_EQ(QuoteFound(umlauts), expected + "\u2026\" (100 bytes)");

    // An escape counts as one character; the limit is the caller's.
    EXPECT_EQ(QuoteFound("\x01\x02\x03\x04", 2), "\"\\x01\\x02\u2026\" (4 bytes)");
    // Text exactly at the limit is not cut and gets no byte count, and QuotePath leaves a
    // 200-character path whole.
    EXPECT_EQ(QuoteFound("abc", 3), "\"abc\"");
    EXPECT_EQ(QuotePath(std::string(200, 'p')), "\"" + std::string(200, 'p') + "\"");
}

}  // namespace
}  // namespace vantrel
