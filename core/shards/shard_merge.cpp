#include "core/shards/shard_merge.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/common/content_hash.hpp"
#include "core/common/quoted_text.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/shards/shard_plan.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

Error Refuse(int code, const std::filesystem::path& file, std::string_view why) {
    return Error{code, fmt::format("{}: {}", QuotePath(file.string()), why)};
}

// A descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

std::string_view KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

struct OpenedFile {
    Descriptor fd;
    struct stat st {};
};

// `file` opened for reading when it is a regular file; `what` names what it
// should be ("shard file", "shard record"). A failure to open it carries the
// system's errno.
Result<OpenedFile> OpenRegular(const std::filesystem::path& file, std::string_view what) {
    // Without blocking: a FIFO that no one writes would hang the merge.
    OpenedFile opened{Descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
    if (opened.fd.get() < 0 || ::fstat(opened.fd.get(), &opened.st) != 0) {
        const int err = errno;
        return Refuse(err, file, fmt::format("cannot be read: {}", std::strerror(err)));
    }
    if (S_ISDIR(opened.st.st_mode))
        return Refuse(kShardNotRegularFile, file, fmt::format("is a folder, not a {}", what));
    if (!S_ISREG(opened.st.st_mode))
        return Refuse(kShardNotRegularFile, file,
                      fmt::format("is {}, not a regular file; a {} must be one",
                                  KindOfFile(opened.st.st_mode), what));
    return opened;
}

// The text of the record beside `file`, read only when it is a regular file
// of a record's size.
Result<std::string> ReadRecordText(const std::filesystem::path& file) {
    const auto recordPath = ShardRecordPath(file);
    auto opened = OpenRegular(recordPath, "shard record");
    if (!opened) {
        if (opened.error().code == kShardNotRegularFile) return opened.error();
        return Refuse(kShardRecordMissing, file,
                      fmt::format("no shard record beside it ({} cannot be read: {})",
                                  QuotePath(recordPath.filename().string()),
                                  std::strerror(opened.error().code)));
    }
    const auto size = static_cast<std::uint64_t>(opened->st.st_size);
    if (size > kMaxShardRecordBytes)
        return Refuse(kShardMalformed, recordPath,
                      fmt::format("holds {} bytes, more than any shard record ({})", size,
                                  kMaxShardRecordBytes));
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(opened->fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Refuse(kShardRecordMissing, recordPath,
                          fmt::format("cannot be read: {}", std::strerror(errno)));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > size)
        return Refuse(kShardChanged, recordPath, "grew while it was read; run the shard again");
    text.resize(got);
    return text;
}

// One shard: its file and record, and the file the record was checked against.
struct Shard {
    std::filesystem::path file;
    ShardRecord record;
    dev_t device = 0;
    ino_t inode = 0;
};

// The shard's file, when it is a regular file of the size its record names.
Result<OpenedFile> OpenShardFile(const std::filesystem::path& file, const ShardRecord& record) {
    auto opened = OpenRegular(file, "shard file");
    if (!opened) {
        if (opened.error().code == kShardNotRegularFile) return opened.error();
        return Refuse(kShardRecordMissing, file,
                      fmt::format("cannot be read: {}", std::strerror(opened.error().code)));
    }
    const auto size = static_cast<std::uint64_t>(opened->st.st_size);
    if (size < record.bytes)
        return Refuse(
            kShardTruncated, file,
            fmt::format("is truncated: {} of the {} bytes its shard wrote", size, record.bytes));
    if (size > record.bytes)
        return Refuse(
            kShardTruncated, file,
            fmt::format("holds {} bytes, not the {} its shard wrote", size, record.bytes));
    return opened;
}

// Reads a shard's file once from its start, every byte into a checksum, and
// at the end holds what it read against the record: the same file, the same
// size and the same checksum. Whatever reads a shard's bytes reads them here.
class ShardReader {
  public:
    static Result<ShardReader> Open(const Shard& shard) {
        auto opened = OpenShardFile(shard.file, shard.record);
        if (!opened) return opened.error();
        if (opened->st.st_dev != shard.device || opened->st.st_ino != shard.inode)
            return Refuse(kShardChanged, shard.file,
                          "was replaced by another file while it was merged");
        return ShardReader(shard, std::move(opened->fd));
    }

    // The next piece before the file's offset `end`; empty there, at the end
    // of the file and after a failure.
    std::string_view Next(std::uint64_t end) {
        if (offset_ >= end || !Fill()) return {};
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(filled_ - at_, end - offset_));
        const std::string_view piece(buffer_.data() + at_, n);
        at_ += n;
        offset_ += n;
        return piece;
    }

    // The next line before `end`, with its LF when it has one; false when
    // nothing is left there.
    bool Line(std::string& line, std::uint64_t end) {
        line.clear();
        while (offset_ < end && Fill()) {
            const auto available =
                static_cast<std::size_t>(std::min<std::uint64_t>(filled_ - at_, end - offset_));
            const char* from = buffer_.data() + at_;
            const void* lf = std::memchr(from, '\n', available);
            const std::size_t n =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1
                              : available;
            line.append(from, n);
            at_ += n;
            offset_ += n;
            if (lf != nullptr) return true;
        }
        return !line.empty();
    }

    [[nodiscard]] bool failed() const { return error_.has_value(); }

    // Reads the rest of the file; the failure that stopped the reading, or
    // how the file differs from what its shard wrote.
    Status Finish() {
        while (Fill()) {
            offset_ += filled_ - at_;
            at_ = filled_;
        }
        if (error_) return *error_;
        const ShardRecord& r = shard_->record;
        if (read_ != r.bytes)
            return Refuse(
                kShardChanged, shard_->file,
                fmt::format("changed while it was merged: {} bytes, not {}", read_, r.bytes));
        if (hash_.Text() != r.checksum)
            return Refuse(kShardChanged, shard_->file,
                          "changed since its shard wrote it (its bytes do not give the checksum "
                          "in its record); run the shard again");
        return Ok{};
    }

  private:
    ShardReader(const Shard& shard, Descriptor fd) : shard_(&shard), fd_(std::move(fd)) {}

    // Unread bytes in the buffer, reading more when none are left.
    bool Fill() {
        if (at_ < filled_) return true;
        if (error_) return false;
        while (true) {
            const ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_ = Refuse(kShardRecordMissing, shard_->file,
                                fmt::format("cannot be read: {}", std::strerror(errno)));
                return false;
            }
            at_ = 0;
            filled_ = static_cast<std::size_t>(n);
            read_ += filled_;
            hash_.Add(std::string_view(buffer_.data(), filled_));
            return filled_ > 0;
        }
    }

    const Shard* shard_;
    Descriptor fd_;
    ContentHash hash_;
    std::string buffer_ = std::string(std::size_t{1} << 20, '\0');
    std::size_t at_ = 0;  // the unread bytes are buffer_[at_, filled_)
    std::size_t filled_ = 0;
    std::uint64_t offset_ = 0;  // of buffer_[at_] in the file
    std::uint64_t read_ = 0;    // bytes read from the file
    std::optional<Error> error_;
};

// Reads the whole shard: its size and checksum are what its shard wrote.
Status VerifyShard(const Shard& s) {
    auto reader = ShardReader::Open(s);
    if (!reader) return reader.error();
    return reader->Finish();
}

// The shard's first `head` bytes, as its record counts them.
Result<std::string> ReadHead(const Shard& s) {
    auto reader = ShardReader::Open(s);
    if (!reader) return reader.error();
    std::string out;
    while (true) {
        const std::string_view piece = reader->Next(s.record.head);
        if (piece.empty()) break;
        out.append(piece);
    }
    if (reader->failed()) return reader->Finish().error();
    if (out.size() != s.record.head)
        return Refuse(kShardTruncated, s.file, "cannot be read to its end");
    return out;
}

Result<Shard> LoadShard(const std::filesystem::path& file) {
    auto text = ReadRecordText(file);
    if (!text) return text.error();
    auto record = ParseShardRecord(*text, ShardRecordPath(file).string());
    if (!record) return record.error();
    auto opened = OpenShardFile(file, *record);
    if (!opened) return opened.error();
    return Shard{file, std::move(*record), opened->st.st_dev, opened->st.st_ino};
}

// Refuses an output that is one of the inputs, a shard file or a record: by
// device and inode where it exists (through links and other names too),
// else by its path.
Status CheckOutputIsNoInput(std::span<const std::filesystem::path> files,
                            const std::filesystem::path& output) {
    if (output.empty()) return Ok{};
    struct stat out {};
    const bool exists = ::stat(output.c_str(), &out) == 0;
    std::error_code ec;
    const std::filesystem::path outputPath = std::filesystem::weakly_canonical(output, ec);
    for (const auto& file : files) {
        for (const auto& input : {file, ShardRecordPath(file)}) {
            bool same = false;
            if (exists) {
                struct stat in {};
                same = ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
                       in.st_ino == out.st_ino;
            } else {
                std::error_code inputEc;
                const auto inputPath = std::filesystem::weakly_canonical(input, inputEc);
                same = !ec && !inputEc && inputPath == outputPath;
            }
            if (!same) continue;
            if (input == file)
                return Refuse(kMergeOutputIsInput, output,
                              fmt::format("the output is the shard file {}, which the merge reads",
                                          QuotePath(file.string())));
            return Refuse(kMergeOutputIsInput, output,
                          fmt::format("the output is the record of the shard file {}, which the "
                                      "merge reads",
                                      QuotePath(file.string())));
        }
    }
    return Ok{};
}

// What a record claims, held against its passes and the size of its file
// before anything is allocated for it.
Status CheckClaims(const Shard& s) {
    const ShardRecord& r = s.record;
    const PassRange expected = r.screen == "hairpin" ? HairpinShardPasses(r.primers, r.shard)
                                                     : DimerShardPasses(r.primers, r.shard);
    if (r.passes != expected || r.head > r.bytes || r.tail > r.bytes - r.head)
        return Refuse(kShardMalformed, s.file, "its record does not fit its shard");
    const std::uint64_t part = r.bytes - r.head - r.tail;
    const std::int64_t most =
        r.screen == "hairpin" ? r.passes.size() : DimerPairsIn(r.primers, r.passes);
    if (r.comparisons < 0 || r.comparisons > most)
        return Refuse(kShardMalformed, s.file,
                      fmt::format("its record counts {} comparisons; its passes hold {}",
                                  r.comparisons, most));
    // A hit takes more than a byte in every format; a matrix cell stands for
    // the pair's hits, which it does not count.
    if (r.hits < 0 || (r.format != "matrix" && static_cast<std::uint64_t>(r.hits) > part))
        return Refuse(kShardMalformed, s.file,
                      fmt::format("its record counts {} hits in {} bytes", r.hits, part));
    if (r.format == "matrix") {
        // The head names every primer and each row has a cell for each: a
        // tab at least.
        const std::uint64_t width = static_cast<std::uint64_t>(r.primers) + 1;
        if (r.head < width || part / width < static_cast<std::uint64_t>(r.passes.size()))
            return Refuse(kShardMalformed, s.file,
                          fmt::format("its record names {} primers, more than its {} bytes hold",
                                      r.primers, r.bytes));
    }
    return Ok{};
}

// The shards of one run, each once, in shard order; the first error names a
// file. A stream's shards are read whole here, against their checksums.
Result<std::vector<Shard>> CheckedShards(std::span<const std::filesystem::path> files,
                                         const MergeOptions& options) {
    if (Status st = CheckOutputIsNoInput(files, options.output); !st) return st.error();
    std::vector<Shard> shards;
    for (const auto& file : files) {
        auto shard = LoadShard(file);
        if (!shard) return shard.error();
        shards.push_back(std::move(*shard));
    }
    if (shards.empty()) return Error{kShardSetIncomplete, "no shard files given"};
    const Shard& first = shards.front();
    const std::string firstName = QuotePath(first.file.string());
    for (const Shard& s : shards) {
        const ShardRecord& r = s.record;
        const ShardRecord& f = first.record;
        if (r.format != options.format)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a {} shard, not {}", r.format, options.format));
        if (r.screen != f.screen)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a shard of the {} screen, {} of the {} screen", r.screen,
                                      firstName, f.screen));
        if (r.primers != f.primers || r.panelHash != f.panelHash)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a shard of another panel than {} ({} and {} primers)",
                                      firstName, r.primers, f.primers));
        if (r.settings != f.settings)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("was run with other settings than {}", firstName));
        if (r.shard.count != f.shard.count)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is shard {}/{}, {} one of {}", r.shard.index, r.shard.count,
                                      firstName, f.shard.count));
        if (Status st = CheckClaims(s); !st) return st.error();
    }
    std::stable_sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) {
        return a.record.shard.index < b.record.shard.index;
    });
    for (std::size_t k = 0; k + 1 < shards.size(); ++k) {
        if (shards[k].record.shard.index == shards[k + 1].record.shard.index)
            return Refuse(
                kShardSetIncomplete, shards[k + 1].file,
                fmt::format("is shard {}/{} again, as {} is", shards[k].record.shard.index,
                            shards[k].record.shard.count, QuotePath(shards[k].file.string())));
    }
    const int count = shards.front().record.shard.count;
    for (int i = 1, k = 0; i <= count; ++i, ++k) {
        if (static_cast<std::size_t>(k) >= shards.size() ||
            shards[static_cast<std::size_t>(k)].record.shard.index != i)
            return Error{kShardSetIncomplete,
                         fmt::format("shard {}/{} is missing (shards of {})", i, count, firstName)};
    }
    if (options.output.empty()) {
        for (const Shard& s : shards)
            if (Status st = VerifyShard(s); !st) return st.error();
    }
    return shards;
}

// The inputs as the last estimates of the whole run read them: those of the
// last shard whose estimates read them, else those every shard kept.
const ShardRecord& LastRead(const std::vector<Shard>& shards) {
    for (auto it = shards.rbegin(); it != shards.rend(); ++it)
        if (it->record.conditionsRead) return it->record;
    return shards.front().record;
}

// The shard's passes' part, between its head and its tail.
Status CopyPart(const Shard& s, const MergeWriter& write) {
    auto reader = ShardReader::Open(s);
    if (!reader) return reader.error();
    const ShardRecord& r = s.record;
    while (!reader->Next(r.head).empty()) {
    }
    while (true) {
        const std::string_view piece = reader->Next(r.bytes - r.tail);
        if (piece.empty()) break;
        if (Status st = write(piece); !st) return st;
    }
    return reader->Finish();
}

Status CheckHead(const Shard& s, std::string_view expected) {
    if (s.record.head != expected.size())
        return Refuse(kShardMalformed, s.file, "does not start as its format does");
    auto head = ReadHead(s);
    if (!head) return head.error();
    if (*head != expected)
        return Refuse(kShardMalformed, s.file, "does not start as its format does");
    return Ok{};
}

// The matrix rows of every shard, each row completed with the cells that
// earlier shards' rows hold for it (the matrix is symmetric; a shard knows
// the pairs of its own passes only).
Status MergeMatrix(const std::vector<Shard>& shards, const MergeWriter& write) {
    const int n = shards.front().record.primers;
    auto head = ReadHead(shards.front());
    if (!head) return head.error();
    for (const Shard& s : shards)
        if (Status st = CheckHead(s, *head); !st) return st;
    if (Status st = write(*head); !st) return st;

    // For each later row, the cells (row of an earlier shard, its text).
    std::vector<std::vector<std::pair<int, std::string>>> carried(static_cast<std::size_t>(n));
    std::string line;
    std::string out;
    std::vector<std::string_view> cells;
    for (const Shard& s : shards) {
        const ShardRecord& r = s.record;
        auto reader = ShardReader::Open(s);
        if (!reader) return reader.error();
        while (!reader->Next(r.head).empty()) {
        }
        const std::uint64_t end = r.bytes - r.tail;
        for (int row = r.passes.begin; row < r.passes.end; ++row) {
            if (!reader->Line(line, end) || line.back() != '\n')
                return reader->failed()
                           ? reader->Finish()
                           : Refuse(kShardMalformed, s.file,
                                    fmt::format("lacks the line of matrix row {}", row + 1));
            const std::string_view text(line.data(), line.size() - 1);
            cells.clear();
            std::size_t start = 0;
            while (true) {
                const std::size_t tab = text.find('\t', start);
                cells.push_back(text.substr(start, tab - start));
                if (tab == std::string_view::npos) break;
                start = tab + 1;
            }
            if (cells.size() != static_cast<std::size_t>(n) + 1)
                return Refuse(kShardMalformed, s.file,
                              fmt::format("matrix row {} has {} cells, not {}", row + 1,
                                          cells.size() - 1, n));
            auto& mine = carried[static_cast<std::size_t>(row)];
            auto next = mine.begin();
            out.assign(cells[0]);
            for (int c = 0; c < n; ++c) {
                const std::string_view cell = cells[static_cast<std::size_t>(c) + 1];
                out.push_back('\t');
                if (c < r.passes.begin) {
                    // A pair never compared (a same-pool run) is known to every shard.
                    if (!cell.empty() && cell != kNotCompared)
                        return Refuse(
                            kShardMalformed, s.file,
                            fmt::format("matrix row {} holds a pair of another shard", row + 1));
                    if (next != mine.end() && next->first == c)
                        out += (next++)->second;
                    else
                        out.append(cell);
                } else {
                    out.append(cell);
                    if (c >= r.passes.end && !cell.empty())
                        carried[static_cast<std::size_t>(c)].emplace_back(row, std::string(cell));
                }
            }
            out.push_back('\n');
            std::vector<std::pair<int, std::string>>().swap(mine);
            if (Status st = write(out); !st) return st;
        }
        if (reader->Line(line, end))
            return Refuse(kShardMalformed, s.file, "holds more matrix rows than its passes");
        if (Status st = reader->Finish(); !st) return st;
    }
    return Ok{};
}

}  // namespace

Result<MergeSummary> MergeShards(std::span<const std::filesystem::path> files,
                                 const MergeOptions& options, const MergeWriter& write,
                                 const ReportHead& reportHead) {
    auto checked = CheckedShards(files, options);
    if (!checked) return checked.error();
    const std::vector<Shard>& shards = *checked;

    MergeSummary summary;
    summary.screen = shards.front().record.screen;
    summary.primers = shards.front().record.primers;
    for (const Shard& s : shards) {
        summary.comparisons += s.record.comparisons;
        summary.hits += s.record.hits;
    }
    const ShardRecord& read = LastRead(shards);

    if (options.format == "matrix") {
        if (Status st = MergeMatrix(shards, write); !st) return st.error();
        return summary;
    }
    if (options.format == "tsv") {
        // A same-pool run's rows carry two more columns, a run with tails two
        // more again; the four headers differ in length, and CheckHead then
        // holds every shard to the one chosen.
        std::string head(kHitTsvHeader);
        for (const bool pools : {false, true})
            for (const bool tails : {false, true})
                if (HitTsvHeader(pools, tails).size() == shards.front().record.head)
                    head = HitTsvHeader(pools, tails);
        for (const Shard& s : shards)
            if (Status st = CheckHead(s, head); !st) return st.error();
        if (Status st = write(head); !st) return st.error();
        for (const Shard& s : shards)
            if (Status st = CopyPart(s, write); !st) return st.error();
        return summary;
    }
    if (options.format == "json") {
        const std::string head = JsonHitsWriter::Head();
        for (const Shard& s : shards)
            if (Status st = CheckHead(s, head); !st) return st.error();
        if (Status st = write(head); !st) return st.error();
        // Each shard's first hit follows the opening; after an earlier
        // shard's hits it takes the comma that separates them.
        bool any = false;
        for (const Shard& s : shards) {
            if (s.record.hits == 0) {
                // Nothing to copy, but its file is checked all the same.
                if (!options.output.empty())
                    if (Status st = VerifyShard(s); !st) return st.error();
                continue;
            }
            if (any)
                if (Status st = write(","); !st) return st.error();
            if (Status st = CopyPart(s, write); !st) return st.error();
            any = true;
        }
        ExportSettings settings;
        settings.screen = summary.screen;
        settings.primerFile = shards.front().record.primerFile;
        settings.run = read.run;
        ExportCounts counts;
        counts.primers = summary.primers;
        counts.comparisons = summary.comparisons;
        counts.hits = summary.hits;
        if (Status st = write(JsonHitsWriter::Tail(settings, counts)); !st) return st.error();
        return summary;
    }
    // The report: the header, when asked, counts the whole run.
    if (reportHead)
        if (Status st = write(reportHead(summary, read)); !st) return st.error();
    for (const Shard& s : shards)
        if (Status st = CopyPart(s, write); !st) return st.error();
    return summary;
}

}  // namespace vantrel
