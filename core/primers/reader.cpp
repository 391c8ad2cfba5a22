/*
 * Reads a primer list file. ReadPrimerFile loads the bytes with ReadPrimerFileText and passes them
 * to ParsePrimerText, which checks the size, drops a UTF-8 byte-order mark, refuses foreign
 * control bytes and cuts the text into records at commas and line ends. Every record goes to one
 * RecordReader, which holds the list being built and the name waiting for its sequence: a name
 * record sets that pending name, and the next sequence record takes it and completes a primer.
 * Finish comes last, after every record; it refuses an empty list and sets the file name.
 */
#include "core/primers/reader.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace vantrel {
namespace {

// Only space and tab count here; CR and LF never reach a record, because the scanner cuts records
// at them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A control byte that has no place in a text file (tab, CR and LF are fine).
bool IsForeignControl(unsigned char c) {
    // DEL (0x7f) is refused along with the C0 bytes; bytes above 0x7f pass this check, so UTF-8
    // text gets through.
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f;
}

std::string Quoted(std::string_view name) {
    return fmt::format("\"{}\"", name);
}

// err is an errno value, and strerror supplies the reason that ends the message.
Error SystemError(int err, std::string_view what, std::string_view path) {
    return Error{err, fmt::format("{} {}: {}", what, Quoted(path), std::strerror(err))};
}

// Applies the record rules: records end at a comma or a line end; leading and
// trailing blanks go; '#' or '>' starts a name; anything else is a sequence
// and completes the primer.
class RecordReader {
  public:
    RecordReader(std::string_view source, const ReadOptions& options)
        : source_(source), options_(options) {}

    // Returns the error, or nullopt on success. A record of blanks only is skipped outright, so
    // empty lines and doubled commas add nothing and never reach the capacity check.
    std::optional<Error> Add(std::string_view record, std::size_t line) {
        while (!record.empty() && IsBlank(record.front())) record.remove_prefix(1);
        while (!record.empty() && IsBlank(record.back())) record.remove_suffix(1);
        if (record.empty()) return std::nullopt;

        // This check comes before the name test, so with capacity 2 and two primers held, a
        // further name record is refused as well as a further sequence.
        if (static_cast<int>(list_.sequences.size()) >= options_.capacity) {
            return Error{kTooManyPrimers,
                         fmt::format("{} has more than {} primers (line {}); the limit is {}",
                                     Quoted(source_), options_.capacity, line, options_.capacity)};
        }
        // Only the marker character is dropped, so "# F1" gives " F1" with its inner space kept. A
        // second name before any sequence replaces the first.
        if (record.front() == '#' || record.front() == '>') {
            pendingName_.assign(record.substr(1));
            return std::nullopt;
        }
        // Only the space character is dropped: an inner tab stays, and letters are neither checked
        // nor re-cased here.
        std::string sequence;
        sequence.reserve(record.size());
        for (char c : record)
            if (c != ' ') sequence.push_back(c);
        // The limit counts after spaces go, so "ACGT ACGT" counts 8; the message numbers the
        // primer from 1.
        if (sequence.size() > kMaxSequenceLength) {
            return Error{kSequenceTooLong,
                         fmt::format("{}: primer {} \"{}\" (line {}) is {} characters long; "
                                     "the limit is {}",
                                     Quoted(source_), list_.sequences.size() + 1, pendingName_,
                                     line, sequence.size(), kMaxSequenceLength)};
        }
        // Clearing after the move leaves the pending name empty, so a sequence with no name record
        // before it gets an empty name.
        list_.names.push_back(std::move(pendingName_));
        list_.sequences.push_back(std::move(sequence));
        pendingName_.clear();
        return std::nullopt;
    }

    // Rvalue-qualified because it moves the list out, so it is called once, after the last Add. A
    // name left pending with no sequence is dropped.
    Result<PrimerList> Finish() && {
        if (list_.sequences.empty()) {
            return Error{kNoSequences, fmt::format("{} holds no primer sequence", Quoted(source_))};
        }
        list_.fileName.assign(source_);
        return std::move(list_);
    }

  private:
    std::string_view source_;
    const ReadOptions& options_;
    PrimerList list_;
    std::string pendingName_;
};

}  // namespace

Result<PrimerList> ParsePrimerText(std::string_view text, std::string_view sourceName,
                                   const ReadOptions& options) {
    // The text from ReadPrimerFileText holds at most maxFileBytes + 1 bytes, so an oversized file
    // is refused here before any scanning.
    if (text.size() > options.maxFileBytes) {
        return Error{kFileTooLarge,
                     fmt::format("{} is {} bytes long; a primer file may hold at most {}",
                                 Quoted(sourceName), text.size(), options.maxFileBytes)};
    }
    // The byte-order mark goes before scanning so that it never joins the first record.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    RecordReader reader(sourceName, options);
    // The line number advances only at line ends, not at commas, so records that share a line
    // report the same line.
    std::size_t line = 1;
    std::size_t start = 0;
    // The loop runs one position past the end and treats it as a line end, so the last record is
    // added even without a final newline.
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        const bool atEnd = pos == text.size();
        const char c = atEnd ? '\n' : text[pos];
        if (!atEnd && IsForeignControl(static_cast<unsigned char>(c))) {
            return Error{kNotText,
                         fmt::format("{} is not a text file: control byte 0x{:02X} on line {}",
                                     Quoted(sourceName), static_cast<unsigned char>(c), line)};
        }
        if (c != ',' && c != '\n' && c != '\r') continue;
        if (auto error = reader.Add(text.substr(start, pos - start), line)) return *error;
        // CR LF is one line end: skipping the LF keeps it from counting a second line.
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;  // CR LF
        if (c != ',') ++line;
        start = pos + 1;
    }
    return std::move(reader).Finish();
}

Result<std::string> ReadPrimerFileText(const std::filesystem::path& path, std::size_t maxBytes) {
    const std::string name = path.string();
    // An empty path means no file was chosen, which is reported without any system error.
    if (name.empty()) return Error{kNoFileName, "No primer file has been chosen"};

    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return SystemError(ec.value(), "Cannot open", name);
    // A directory is refused before opening, with EISDIR as its reason.
    if (std::filesystem::is_directory(status)) return SystemError(EISDIR, "Cannot read", name);

    std::ifstream in(path, std::ios::binary);
    // errno may be 0 after a failed open; EIO is used then so the message always carries a system
    // reason.
    if (!in) return SystemError(errno != 0 ? errno : EIO, "Cannot open", name);

    std::string text;
    // Keeping one byte past maxBytes lets the parser tell a file of exactly maxBytes from a larger
    // one; nothing beyond that byte is stored.
    const std::size_t limit = maxBytes + 1;
    // Reads in 64 KiB chunks, each append clipped to what the limit allows: with maxBytes 100, a
    // 200-byte file yields 101 bytes.
    std::vector<char> chunk(std::size_t{1} << 16);
    while (text.size() < limit &&
           in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())).gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        text.append(chunk.data(), std::min(got, limit - text.size()));
        // A short read at end of file sets failbit; its bytes are already appended before the loop
        // ends.
        if (!in) break;
    }
    // Only badbit is a failure; eof and the failbit from the last short read are normal ends.
    if (in.bad()) return SystemError(errno != 0 ? errno : EIO, "Cannot read", name);
    return text;
}

// The path string is both the name that messages quote and the list's fileName.
Result<PrimerList> ReadPrimerFile(const std::filesystem::path& path, const ReadOptions& options) {
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    return ParsePrimerText(*text, path.string(), options);
}

}  // namespace vantrel
