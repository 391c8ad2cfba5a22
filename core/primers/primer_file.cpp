/*
 * Holds the shared machinery behind the primer readers. PrimerFileRules splits text into lines and
 * refuses control bytes, and it keeps count against the capacity. It collects names, sequences and
 * optional sites into a PrimerList and formats errors that name the source, line and column. A
 * reader calls ForEachLine, then Add (directly or through AddTablePrimer) for each primer, then
 * Finish exactly once, since Finish moves the list out. ReadPrimerFileText loads a regular file's
 * bytes, stopping one byte past the limit.
 */
#include "core/primers/primer_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/common/quoted_text.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel {
namespace detail {
namespace {

// A control byte that has no place in a text file (tab, CR and LF are fine).
bool IsForeignControl(unsigned char c) {
    // 0x7f (DEL) is refused as well; a NUL byte, for example, marks the text as not a text file.
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f;
}

}  // namespace

// CR is not counted as a blank; ForEachLine already splits lines on it, so lines never contain
// one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

Error PrimerFileRules::At(int code, std::size_t line, std::string_view what) const {
    return Error{code, fmt::format("{}, line {}: {}", QuotePath(source_), line, what)};
}

Error PrimerFileRules::At(int code, std::size_t line, std::size_t column,
                          std::string_view what) const {
    // A column of 0 means "no column", and the message then falls back to naming the line only.
    if (column == 0) return At(code, line, what);
    return Error{code,
                 fmt::format("{}, line {}, column {}: {}", QuotePath(source_), line, column, what)};
}

Status PrimerFileRules::ForEachLine(std::string_view text, const LineHandler& onLine) const {
    // The size is checked on the whole text, before the byte-order mark is removed.
    if (text.size() > options_.maxFileBytes) {
        return Error{kFileTooLarge,
                     fmt::format("{} is {} bytes long; a primer file may hold at most {}",
                                 QuotePath(source_), text.size(), options_.maxFileBytes)};
    }
    // Removing the UTF-8 byte-order mark keeps it from becoming part of the first header cell or
    // name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        const bool atEnd = pos == text.size();
        const char c = atEnd ? '\n' : text[pos];
        // The character position is 1-based within the current line.
        if (!atEnd && IsForeignControl(static_cast<unsigned char>(c))) {
            return At(kNotText, line,
                      fmt::format("control byte 0x{:02X} at character {}; this is not a text file",
                                  static_cast<unsigned char>(c), pos - start + 1));
        }
        if (c != '\n' && c != '\r') continue;
        if (Status s = onLine(text.substr(start, pos - start), line); !s) return s;
        // CR LF counts as a single line end; a lone CR also ends a line.
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;  // CR LF
        ++line;
        start = pos + 1;
    }
    return Ok{};
}

Status PrimerFileRules::CheckRoom(std::size_t line) const {
    // The check fails once the count reaches capacity: with a capacity of 2, the third primer is
    // refused.
    if (static_cast<int>(list_.sequences.size()) < options_.capacity) return Ok{};
    return At(
        kTooManyPrimers, line,
        fmt::format("more than {} primers; the limit is {}", options_.capacity, options_.capacity));
}

// Only spaces are removed from the sequence, and the length limit applies to what remains.
Status PrimerFileRules::Add(std::string name, std::string_view sequence, std::size_t line,
                            std::size_t column, std::optional<PrimerSite> site) {
    if (Status room = CheckRoom(line); !room) return room;
    std::string bases;
    bases.reserve(sequence.size());
    for (const char c : sequence)
        if (c != ' ') bases.push_back(c);
    if (bases.size() > kMaxSequenceLength) {
        // The primer number in the message is the 1-based position the refused primer would have
        // taken.
        return At(kSequenceTooLong, line, column,
                  fmt::format("primer {} {} is {} characters long; the limit is {}",
                              list_.sequences.size() + 1, QuoteFound(name), bases.size(),
                              kMaxSequenceLength));
    }
    list_.names.push_back(std::move(name));
    list_.sequences.push_back(std::move(bases));
    // sites gains an entry only when a site is passed, so it lines up with sequences only when a
    // reader passes one for every primer.
    if (site) {
        site->line = line;
        list_.sites.push_back(std::move(*site));
    }
    return Ok{};
}

// Rvalue-qualified because it moves list_ out; note is appended to the empty-list message.
Result<PrimerList> PrimerFileRules::Finish(std::string_view note) && {
    if (list_.sequences.empty()) {
        return Error{kNoSequences,
                     fmt::format("{} holds no primer sequence{}", QuotePath(source_), note)};
    }
    list_.fileName.assign(source_);
    return std::move(list_);
}

Status CheckBaseLetters(const PrimerFileRules& rules, std::string_view sequence,
                        std::string_view label, std::size_t line, std::size_t column) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const auto c = static_cast<unsigned char>(sequence[i]);
        // Spaces are skipped here because Add removes them later.
        if (c == ' ' || std::isalpha(c)) continue;
        // The whole character, however many bytes it takes.
        std::size_t length = 1;
        // For a UTF-8 lead byte, the length covers up to three following continuation bytes, so
        // the whole character is quoted.
        while (c >= 0x80 && length < 4 && i + length < sequence.size() &&
               (static_cast<unsigned char>(sequence[i + length]) & 0xC0) == 0x80)
            ++length;
        // A printable letter as itself; a control byte or a wider character
        // escaped, so the message never carries it raw.
        const bool printable = c >= 0x20 && c < 0x7f;
        const std::string found = printable ? fmt::format("'{}'", static_cast<char>(c))
                                            : QuoteFound(sequence.substr(i, length));
        return rules.At(kBadField, line, column,
                        fmt::format("the {} {} holds {}, which is no base letter", label,
                                    QuoteFound(Trim(sequence)), found));
    }
    return Ok{};
}

Status AddTablePrimer(PrimerFileRules& rules, std::string_view name, std::string_view sequence,
                      std::string_view label, std::size_t line, std::size_t column,
                      PrimerSite site) {
    // Room is checked first, so a full list reports the capacity before anything about the row's
    // content.
    if (Status room = rules.CheckRoom(line); !room) return room;
    // A sequence made only of spaces counts as empty.
    if (sequence.find_first_not_of(' ') == std::string_view::npos)
        return rules.At(kBadField, line, column, fmt::format("the {} is empty", label));
    if (Status letters = CheckBaseLetters(rules, sequence, label, line, column); !letters)
        return letters;
    return rules.Add(std::string(name), sequence, line, column, std::move(site));
}

}  // namespace detail

namespace {

// The error code is the errno value itself, and strerror supplies the reason.
Error SystemError(int err, std::string_view what, std::string_view path) {
    return Error{err, fmt::format("{} {}: {}", what, QuotePath(path), std::strerror(err))};
}

// Names the kind of non-regular file for the message, falling back to a generic phrase.
std::string_view KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

Result<std::string> ReadPrimerFileText(const std::filesystem::path& path, std::size_t maxBytes) {
    const std::string name = path.string();
    if (name.empty()) return Error{kNoFileName, "No primer file has been chosen"};

    // Without blocking: a FIFO with no writer would otherwise hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SystemError(errno, "Cannot open", name);
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return SystemError(errno, "Cannot read", name);
    // A directory is reported through the system's EISDIR message, not as a non-regular file.
    if (S_ISDIR(st.st_mode)) return SystemError(EISDIR, "Cannot read", name);
    if (!S_ISREG(st.st_mode)) {
        return Error{kNotRegularFile,
                     fmt::format("Cannot read {}: it is {}, not a regular file; a primer file "
                                 "must be a regular file",
                                 QuotePath(name), KindOfFile(st.st_mode))};
    }

    std::string text;
    // Reading at most one byte past maxBytes lets a later size check tell that the file is too
    // large without loading all of it.
    const std::size_t limit = maxBytes + 1;
    std::string chunk(std::size_t{1} << 16, '\0');
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return SystemError(errno, "Cannot read", name);
        }
        if (n == 0) break;
        // The last chunk is cut so the text never exceeds limit bytes.
        text.append(chunk.data(), std::min(static_cast<std::size_t>(n), limit - text.size()));
    }
    return text;
}

}  // namespace vantrel
