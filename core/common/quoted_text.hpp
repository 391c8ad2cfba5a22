#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// How much of a found text a message shows: enough to recognise it.
inline constexpr std::size_t kQuotedChars = 40;
// File names are what the user typed or chose, and worth showing longer.
inline constexpr std::size_t kQuotedPathChars = 240;

// A text from a file, a name or a path as a message quotes it: in double
// quotes, cut after `maxChars` characters with an ellipsis and the whole
// length in bytes, and safe for a terminal or a message box. Control
// characters (C0, DEL, the C1 controls U+0080 to U+009F), the line and
// paragraph separators and the bidirectional overrides are escaped as \xNN or
// \uNNNN, and so is each byte that is no part of well-formed UTF-8. A UTF-8
// character is never cut in half.
std::string QuoteFound(std::string_view text, std::size_t maxChars = kQuotedChars);

// The same for a file name.
inline std::string QuotePath(std::string_view path) {
    return QuoteFound(path, kQuotedPathChars);
}

}  // namespace vantrel
