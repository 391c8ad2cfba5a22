/*
 * Returns the text unchanged when it passes a full UTF-8 check, and otherwise treats every byte as
 * a Latin-1 code point and encodes it as UTF-8. The choice is made once for the whole text, never
 * per byte, so one bad sequence recodes even the parts that were valid.
 */
#include "core/common/utf8_text.hpp"

namespace vantrel {

std::string Utf8Text(std::string_view text) {
    // Checks the UTF-8 structure (lead byte, continuation bytes, no overlong
    // forms or surrogates); one bad sequence and the whole text is Latin-1.
    auto valid = [&] {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            int extra = 0;
            unsigned min = 0;
            unsigned code = 0;
            if (c < 0x80) {
                ++i;
                continue;
            } else if ((c & 0xE0) == 0xC0) {
                extra = 1, min = 0x80, code = c & 0x1Fu;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2, min = 0x800, code = c & 0x0Fu;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3, min = 0x10000, code = c & 0x07u;
            } else {
                return false;
            }
            // Fewer than extra bytes after the lead means a cut-off sequence: a three-byte lead at
            // the second-to-last byte leaves 2 <= 2 and fails.
            if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
            for (int e = 1; e <= extra; ++e) {
                const auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(e)]);
                if ((cc & 0xC0) != 0x80) return false;
                code = (code << 6) | (cc & 0x3Fu);
            }
            if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            i += static_cast<std::size_t>(extra) + 1;
        }
        return true;
    };
    if (valid()) return std::string(text);
    std::string out;
    // Each byte becomes at most two bytes, so twice the size is enough room.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // A byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC3 and then 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace vantrel
