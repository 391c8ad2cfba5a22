#include "report/report_buffer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/common/number_text.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

Error SystemError(int err, std::string_view what, const std::filesystem::path& path) {
    return Error{err, fmt::format("{} \"{}\": {}", what, path.string(), std::strerror(err))};
}

// A file descriptor that closes itself.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only show here.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Writes everything or returns the errno that stopped it.
int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

Status WriteAndClose(Fd& fd, std::string_view text, const std::filesystem::path& path,
                     std::string_view what) {
    if (const int err = WriteAll(fd.get(), text)) return SystemError(err, what, path);
    if (fd.Close() != 0) return SystemError(errno, what, path);
    return Ok{};
}

}  // namespace

std::filesystem::path ReportBuffer::DefaultPath() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return dir / fmt::format("vantrel-report-{}.txt", ::getpid());
}

Status ReportBuffer::Create() {
    Fd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return SystemError(errno, "Cannot create the report buffer", path_);
    if (fd.Close() != 0) return SystemError(errno, "Cannot create the report buffer", path_);
    return Ok{};
}

Status ReportBuffer::Append(std::string_view text) {
    // No O_CREAT: a buffer removed during a run is an error, not a new empty file.
    Fd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0) return SystemError(errno, "Cannot open the report buffer", path_);
    return WriteAndClose(fd, text, path_, "Cannot write the report buffer");
}

Result<std::string> ReportBuffer::ReadAll() const {
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return SystemError(errno, "Cannot read the report buffer", path_);
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno, "Cannot read the report buffer", path_);
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

Status ReportBuffer::Remove() {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return SystemError(errno, "Cannot delete the report buffer", path_);
    return Ok{};
}

std::string SaveHeaderText(const SaveHeader& header) {
    std::string text;
    text += fmt::format("Number of Hits = {}{}", header.hitCount, kLineEnd);
    text += fmt::format("Number of Sequences = {}{}", header.primerCount, kLineEnd);
    text += fmt::format("Na+ = {} Ct = {}{}", ShortestNumberText(header.naMolarity), header.ctText,
                        kLineEnd);
    if (header.withThreshold)
        text += fmt::format("Threshold Score = {}{}",
                            std::isinf(header.threshold) && header.threshold < 0
                                ? std::string(kAnyScoreText)
                                : ShortestNumberText(header.threshold),
                            kLineEnd);
    if (header.cutOffs.maxDeltaG)
        text += fmt::format("Max dG = {} kcal/mol{}", ShortestNumberText(*header.cutOffs.maxDeltaG),
                            kLineEnd);
    if (header.cutOffs.minTm)
        text += fmt::format("Min Tm = {} C{}", ShortestNumberText(*header.cutOffs.minTm), kLineEnd);
    text += kLineEnd;
    return text;
}

Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  std::string_view report) {
    std::string content = SaveHeaderText(header);
    content.append(report);
    return WriteFileAtomically(target, content);
}

Result<ReplacingFile> ReplacingFile::Open(const std::filesystem::path& requested) {
    if (requested.empty()) return Error{ENOENT, "No file name was given"};
    std::error_code ec;
    // Through a link, replace the file it points to, not the link.
    std::filesystem::path target = requested;
    if (std::filesystem::is_symlink(requested, ec)) {
        target = std::filesystem::weakly_canonical(requested, ec);
        if (ec) return SystemError(ec.value(), "Cannot write", requested);
    }
    const auto status = std::filesystem::status(target, ec);
    if (std::filesystem::is_directory(status)) return SystemError(EISDIR, "Cannot write", target);

    ReplacingFile file;
    file.target_ = target;
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A device or a pipe cannot be replaced by renaming: write into it.
        file.fd_ = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (file.fd_ < 0) return SystemError(errno, "Cannot write", target);
        return file;
    }

    // The temporary file sits beside the target so that the rename is atomic,
    // under a short name of its own, so that a target whose name is near the
    // file system's limit can still be written.
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::string temp = (dir / ".vantrel-save-XXXXXX").string();
    file.fd_ = ::mkstemp(temp.data());
    if (file.fd_ < 0) return SystemError(errno, "Cannot write", target);
    file.temp_ = temp;

    // Keep the permissions of a file we replace; a new one gets the usual ones.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(file.fd_, mode) != 0) return SystemError(errno, "Cannot write", target);
    return file;
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)) {
    other.temp_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

void ReplacingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Status ReplacingFile::Write(std::string_view text) {
    if (fd_ < 0) return SystemError(EBADF, "Cannot write", target_);
    if (const int err = WriteAll(fd_, text)) {
        Discard();
        return SystemError(err, "Cannot write", target_);
    }
    return Ok{};
}

Status ReplacingFile::Commit() {
    if (fd_ < 0) return SystemError(EBADF, "Cannot write", target_);
    int err = 0;
    if (!temp_.empty() && ::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (err == 0 && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err != 0) {
        Discard();
        return SystemError(err, "Cannot write", target_);
    }
    temp_.clear();
    return Ok{};
}

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view content) {
    auto file = ReplacingFile::Open(target);
    if (!file) return file.error();
    if (Status s = file->Write(content); !s) return s;
    return file->Commit();
}

}  // namespace vantrel
