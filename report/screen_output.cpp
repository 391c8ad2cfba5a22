/*
 * Writes a screen run's output. OutputFile gathers text up to kFlushBytes and passes it to a
 * stream or to a ReplacingFile, counting and hashing every byte handed to Write. SpoolFile keeps
 * the report in a nameless temporary file when a header that needs the run's counts must come
 * first. WriteScreen runs the screen into a text sink or a matrix builder. It then writes the
 * head, body and tail, or the matrix TSV, and finally the shard record built from the
 * destination's byte count and checksum.
 */
#include "report/screen_output.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "core/common/quoted_text.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/shards/shard_record.hpp"

namespace vantrel {
namespace {

// Callers pass errno taken straight after the failing call, before anything else can change it.
Error StreamError(int err) {
    return Error{err, fmt::format("Cannot write the report: {}", std::strerror(err))};
}

// A short count from fwrite is the failure; nothing is retried.
Status WriteStream(std::FILE* stream, std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        return StreamError(errno);
    return Ok{};
}

// The matrix's rows of the run's passes as TSV, a piece at a time, to the
// stream or to a file that replaces its target once whole: the table's text is
// never held whole (for 20,000 primers it is half a gigabyte).
Status WriteMatrixTsv(const InteractionMatrix& matrix, const PrimerList& primers, PassRange rows,
                      std::span<const int> groups, OutputFile& out) {
    std::string text;
    AppendMatrixTsvHeader(text, primers);
    for (int r = rows.begin; r < rows.end; ++r) {
        AppendMatrixTsvRow(text, matrix, primers, r, groups);
        // The size is checked only after a whole row is added, so a piece sent to `out` can pass 1
        // MiB (1,048,576 bytes) by up to one row.
        if (text.size() > (std::size_t{1} << 20)) {
            if (Status s = out.Write(text); !s) return s;
            text.clear();
        }
    }
    if (Status s = out.Write(text); !s) return s;
    // Finish flushes what is left and, for a file, commits it over the target.
    return out.Finish();
}

}  // namespace

Result<OutputFile> OutputFile::Open(const std::filesystem::path& path, std::FILE* stream) {
    OutputFile out(stream);
    // Without a path, file_ stays unset, so Write and Finish go to `stream`.
    if (path.empty()) return out;
    auto file = ReplacingFile::Open(path);
    if (!file) return file.error();
    out.file_.emplace(std::move(*file));
    return out;
}

Status OutputFile::Write(std::string_view text) {
    // The count and hash cover text when it is handed over, not when it is flushed. bytes()
    // therefore includes text still pending.
    bytes_ += text.size();
    hash_.Add(text);
    pending_.append(text);
    // Text reaches the destination only once pending_ holds at least kFlushBytes, or in Finish.
    return pending_.size() >= kFlushBytes ? Flush() : Status(Ok{});
}

Status OutputFile::Finish() {
    if (Status s = Flush(); !s) return s;
    if (file_) return file_->Commit();
    if (std::fflush(stream_) != 0) return StreamError(errno);
    return Ok{};
}

Status OutputFile::Flush() {
    // pending_ is emptied before the write, so a failed write also drops that text.
    const std::string text = std::exchange(pending_, {});
    if (file_) return file_->Write(text);
    return WriteStream(stream_, text);
}

Result<SpoolFile> SpoolFile::Open() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    // O_TMPFILE gives a file with no name in `dir`. Only EOPNOTSUPP falls back to a named file;
    // any other error goes on to the failure below.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EOPNOTSUPP) {
        std::string name = (dir / "vantrel-spool-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        // The name is unlinked at once, so only the descriptor reaches the file.
        if (fd >= 0) ::unlink(name.c_str());
    }
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w+");
    if (file == nullptr) {
        // errno is saved before close, which could overwrite it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        return Error{err, fmt::format("Cannot create a temporary file in {}: {}",
                                      QuotePath(dir.string()), std::strerror(err))};
    }
    return SpoolFile(file);
}

// The moved-from spool holds nullptr, so only one destructor closes the FILE.
SpoolFile::SpoolFile(SpoolFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

SpoolFile::~SpoolFile() {
    if (file_ != nullptr) std::fclose(file_);
}

Status SpoolFile::Write(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        return Error{errno, fmt::format("Cannot write a temporary file: {}", std::strerror(errno))};
    return Ok{};
}

Status SpoolFile::CopyTo(OutputFile& output) {
    // rewind also clears the stream's error flag, so the ferror check below sees only errors from
    // this copy.
    std::rewind(file_);
    std::string chunk(std::size_t{1} << 20, '\0');
    // The loop ends when fread returns 0, at end of file or on error; ferror tells the two apart.
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_)) {
        if (Status s = output.Write(std::string_view(chunk).substr(0, n)); !s) return s;
    }
    if (std::ferror(file_) != 0)
        return Error{errno, fmt::format("Cannot read a temporary file: {}", std::strerror(errno))};
    return Ok{};
}

Result<ScreenOutcome> WriteScreen(const PrimerList& primers, const OutputSettings& settings,
                                  TextConditions& conditions, const std::filesystem::path& output,
                                  std::FILE* stream, const PassDone& passDone) {
    const bool matrix = settings.format == OutputFormat::Matrix;
    // The report streams to its destination; only when the header has to come
    // first does it wait in a temporary file until the run's counts are known.
    std::optional<OutputFile> destination;
    // The matrix format opens its destination only after the run, once the matrix is built.
    if (!matrix) {
        auto opened = OutputFile::Open(output, stream);
        if (!opened) return opened.error();
        destination.emplace(std::move(*opened));
    }
    std::optional<SpoolFile> spool;
    if (settings.header != HeaderKind::None) {
        auto opened = SpoolFile::Open();
        if (!opened) return opened.error();
        spool.emplace(std::move(*opened));
    }
    TextWriter write = [&](std::string_view text) {
        // With a header asked for, all report text goes to the spool, and the destination receives
        // it only in CopyTo.
        return spool ? spool->Write(text) : destination->Write(text);
    };

    const CLocaleFormatter numbers;
    HitText text(settings, primers, numbers);
    const std::string head = text.Head();
    if (!head.empty()) {
        if (Status s = write(head); !s) return s.error();
    }
    std::optional<InteractionMatrixBuilder> builder;
    std::optional<MatrixSink> matrixSink;
    std::optional<TextSink> textSink;
    if (matrix) {
        builder.emplace(primers.count());
        matrixSink.emplace(*builder, passDone);
    } else {
        textSink.emplace(text, write, passDone);
    }
    ThermoConditions thermo;
    auto summary = RunScreen(settings.screen, primers, settings.run, conditions, thermo,
                             matrix ? static_cast<ScreenSink&>(*matrixSink) : *textSink);
    if (!summary) return summary.error();

    ScreenOutcome outcome{*summary, std::nullopt};
    const ConditionTexts texts{conditions.salt, conditions.ct, conditions.dgTemp};
    // Without set passes, the rows are all primers, from 0 to count.
    const PassRange passes = settings.run.passes.value_or(PassRange{0, primers.count()});
    // What comes before and after the passes' part, for a shard's record.
    std::uint64_t headBytes = head.size();
    std::uint64_t tailBytes = 0;
    if (matrix) {
        outcome.matrix = std::move(*builder).Build();
        auto opened = OutputFile::Open(output, stream);
        if (!opened) return opened.error();
        destination.emplace(std::move(*opened));
        // WriteMatrixTsv calls Finish itself, so this branch has no separate Finish.
        if (Status s =
                WriteMatrixTsv(*outcome.matrix, primers, passes, settings.run.groups, *destination);
            !s)
            return s.error();
        // The TSV header is built again only to measure it; for the matrix, tailBytes stays 0.
        std::string matrixHead;
        AppendMatrixTsvHeader(matrixHead, primers);
        headBytes = matrixHead.size();
    } else {
        ExportCounts counts;
        counts.primers = primers.count();
        counts.comparisons = summary->comparisons;
        counts.hits = summary->hits;
        const std::string tail = text.Tail(ExportSettingsOf(settings, primers, texts), counts);
        tailBytes = tail.size();
        if (!tail.empty()) {
            if (Status s = write(tail); !s) return s.error();
        }
        if (spool) {
            // The save header needs the run's hit count and sodium molarity, which is why the
            // report waited in the spool.
            const std::string saveHeader = SaveHeaderText(
                SaveHeaderOf(settings, summary->hits, primers.count(), thermo.naMolarity,
                             conditions.ct, settings.header == HeaderKind::SaveData));
            // In this case headBytes is the save header's size, replacing head.size().
            headBytes = saveHeader.size();
            if (Status s = destination->Write(saveHeader); !s) return s.error();
            if (Status s = spool->CopyTo(*destination); !s) return s.error();
        }
        // Finish flushes and commits only after the saved header and the spooled report are both
        // written.
        if (Status s = destination->Finish(); !s) return s.error();
    }
    if (settings.shard) {
        OutputCounts counts;
        counts.comparisons = summary->comparisons;
        counts.hits = summary->hits;
        counts.naMolarity = thermo.naMolarity;
        // The bytes as they were written, not as they are read back: a file
        // changed since then no longer matches its record.
        const ShardBytes written{destination->bytes(), headBytes, tailBytes,
                                 destination->Checksum()};
        const ShardRecord record = ShardRecordOf(settings, primers, texts, counts, written);
        // The record goes beside the output, at ShardRecordPath(output), and only after the output
        // itself is finished.
        if (Status s = WriteFileAtomically(ShardRecordPath(output), ShardRecordJson(record)); !s)
            return s.error();
    }
    return outcome;
}

}  // namespace vantrel
