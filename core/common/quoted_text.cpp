/*
 * Quotes a found text for messages. QuoteFound walks the text one character at a time with
 * DecodeUtf8, escapes the characters Escaped flags, and writes each byte that starts no
 * well-formed character as \xNN before moving one byte on. Every escape or character counts as one
 * toward maxChars, so the byte length of the output varies with what is escaped.
 */
#include "core/common/quoted_text.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace vantrel {
namespace {

// The length of the well-formed UTF-8 character at the start of `s` and its
// code point, or 0 when the first byte starts none (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF).
std::size_t DecodeUtf8(std::string_view s, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes 0x80 to 0xC1 and anything above 0xF4 fall to the last branch, because they start
    // no character or only an overlong or out-of-range form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // The second byte's range narrows for E0 (no overlong form), ED (no surrogates), F0 (no
        // overlong form) and F4 (nothing past U+10FFFF).
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    // The lead byte keeps its low 7 - length bits: for length 2, 0xFF >> 3 gives the mask 0x1F.
    std::uint32_t cp = b0 & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3Fu);
    codePoint = cp;
    return length;
}

// Characters that steer a terminal or reorder the text around them.
bool Escaped(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string QuoteFound(std::string_view text, std::size_t maxChars) {
    std::string out = "\"";
    std::size_t shown = 0;
    std::size_t pos = 0;
    while (pos < text.size() && shown < maxChars) {
        std::uint32_t cp = 0;
        const std::size_t length = DecodeUtf8(text.substr(pos), cp);
        if (length == 0) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[pos]));
            pos += 1;
        } else if (cp < 0x80 && Escaped(cp)) {
            out += fmt::format("\\x{:02X}", cp);
            pos += 1;
        } else if (Escaped(cp)) {
            out += fmt::format("\\u{:04X}", cp);
            pos += length;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
        ++shown;
    }
    out += '"';
    // The ellipsis goes inside the closing quote, and the byte length follows only when part of
    // the text was left unshown.
    if (pos < text.size()) {
        out.insert(out.size() - 1, "\u2026");
        out += fmt::format(" ({} bytes)", text.size());
    }
    return out;
}

}  // namespace vantrel
