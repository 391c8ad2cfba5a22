#include "report/report_buffer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

Error SystemError(int err, std::string_view what, const std::filesystem::path& path) {
    return Error{err, fmt::format("{} {}: {}", what, QuotePath(path.string()), std::strerror(err))};
}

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

}  // namespace

struct ReportBuffer::State {
    explicit State(std::filesystem::path p) : path(std::move(p)), isPrivate(path.empty()) {}
    ~State() {
        if (fd >= 0) ::close(fd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::filesystem::path path;
    std::filesystem::path folder;  // the private folder, removed with the file
    const bool isPrivate;
    int fd = -1;
    std::mutex mutex;  // the worker appends while the window reads
};

namespace {

constexpr const char* kCreateText = "Cannot create the report buffer";
constexpr const char* kWriteText = "Cannot write the report buffer";
constexpr const char* kReadText = "Cannot read the report buffer";

// The folders a private buffer may go in, the most private first.
std::vector<std::filesystem::path> PrivateFolderParents() {
    std::vector<std::filesystem::path> parents;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        parents.emplace_back(runtime);
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (!ec) parents.push_back(std::move(temp));
    parents.emplace_back("/tmp");
    return parents;
}

Status CreatePrivate(std::filesystem::path& folder, std::filesystem::path& path, int& fd) {
    int err = ENOENT;
    std::filesystem::path tried = "/tmp";
    for (const std::filesystem::path& parent : PrivateFolderParents()) {
        std::string name = (parent / "vantrel-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {  // mode 0700, a name no one can guess
            err = errno;
            tried = parent;
            continue;
        }
        std::filesystem::path file = std::filesystem::path(name) / "report.txt";
        fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd >= 0) {
            folder = name;
            path = std::move(file);
            return Ok{};
        }
        err = errno;
        tried = file;
        ::rmdir(name.c_str());
    }
    return SystemError(err, kCreateText, tried);
}

// A name the caller chose: never through a link, never anything but a regular
// file (a FIFO would block, a directory cannot hold a report).
Status CreateAt(const std::filesystem::path& path, int& fd) {
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                0600);
    if (fd < 0) return SystemError(errno, kCreateText, path);
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (::ftruncate(fd, 0) != 0) {
        err = errno;
    }
    if (err == 0) return Ok{};
    ::close(fd);
    fd = -1;
    if (err == EINVAL)
        return Error{EINVAL, fmt::format("{} {}: not a regular file", kCreateText,
                                         QuotePath(path.string()))};
    return SystemError(err, kCreateText, path);
}

}  // namespace

ReportBuffer::ReportBuffer(std::filesystem::path path)
    : state_(std::make_shared<State>(std::move(path))) {}

const std::filesystem::path& ReportBuffer::path() const {
    return state_->path;
}

Status ReportBuffer::Create() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0) {
        if (::ftruncate(s.fd, 0) != 0) return SystemError(errno, kCreateText, s.path);
        return Ok{};
    }
    return s.isPrivate ? CreatePrivate(s.folder, s.path, s.fd) : CreateAt(s.path, s.fd);
}

Status ReportBuffer::Append(std::string_view text) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    // Once removed the buffer stays gone: a run cannot bring it back.
    if (s.fd < 0) return SystemError(ENOENT, kWriteText, s.path);
    if (const int err = WriteAll(s.fd, text)) {
        // What reached the file stays: the writer keeps its whole blocks.
        return SystemError(err, kWriteText, s.path);
    }
    return Ok{};
}

Status ReportBuffer::Truncate(std::int64_t size) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.fd < 0) return SystemError(ENOENT, kWriteText, s.path);
    if (::ftruncate(s.fd, static_cast<off_t>(size)) != 0)
        return SystemError(errno, kWriteText, s.path);
    return Ok{};
}

Result<std::int64_t> ReportBuffer::Size() const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.fd < 0) return SystemError(ENOENT, kReadText, s.path);
    struct stat st {};
    if (::fstat(s.fd, &st) != 0) return SystemError(errno, kReadText, s.path);
    return static_cast<std::int64_t>(st.st_size);
}

Result<std::string> ReportBuffer::Read(std::int64_t offset, std::size_t size) const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.fd < 0) return SystemError(ENOENT, kReadText, s.path);
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(s.fd, text.data() + got, size - got,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno, kReadText, s.path);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

Result<std::string> ReportBuffer::ReadAll() const {
    auto size = Size();
    if (!size) return size.error();
    std::string text;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (;;) {
        auto chunk = Read(static_cast<std::int64_t>(text.size()), kChunk);
        if (!chunk) return chunk.error();
        text += *chunk;
        if (chunk->size() < kChunk) return text;
    }
}

Status ReportBuffer::Remove() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    if (!s.path.empty() && ::unlink(s.path.c_str()) != 0 && errno != ENOENT)
        return SystemError(errno, "Cannot delete the report buffer", s.path);
    if (!s.folder.empty()) {
        if (::rmdir(s.folder.c_str()) != 0 && errno != ENOENT)
            return SystemError(errno, "Cannot delete the report buffer's folder", s.folder);
        s.folder.clear();
    }
    return Ok{};
}

Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  std::string_view report) {
    std::string content = SaveHeaderText(header);
    content.append(report);
    return WriteFileAtomically(target, content);
}

Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  const ReportBuffer& report) {
    // The report may be larger than the memory left: a piece at a time.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    if (auto size = report.Size(); !size) return size.error();
    auto file = ReplacingFile::Open(target);
    if (!file) return file.error();
    if (Status s = file->Write(SaveHeaderText(header)); !s) return s;
    for (std::int64_t offset = 0;;) {
        auto chunk = report.Read(offset, kChunk);
        if (!chunk) return chunk.error();
        if (Status s = file->Write(*chunk); !s) return s;
        if (chunk->size() < kChunk) break;
        offset += static_cast<std::int64_t>(chunk->size());
    }
    return file->Commit();
}

namespace {

// The kernel's rule for links in shared folders (fs.protected_symlinks), which
// a link resolved here by hand would otherwise escape: in a folder that
// everyone may write and that is sticky (/tmp, a group share), only a link of
// the user or of the folder's owner is followed. Another user's link there
// could point at any file the user may write.
Status CheckLinkMayBeFollowed(const std::filesystem::path& link, const struct stat& linkStat,
                              const std::filesystem::path& requested) {
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return SystemError(errno, "Cannot write", requested);
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (!shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == dir.st_uid) return Ok{};
    const std::string which = link == requested
                                  ? std::string("it")
                                  : fmt::format("the link {}", QuotePath(link.string()));
    return Error{EACCES,
                 fmt::format("Cannot write {}: {} belongs to another user in the shared folder "
                             "{}, and such a link is not followed",
                             QuotePath(requested.string()), which, QuotePath(folder.string()))};
}

}  // namespace

Result<ReplacingFile> ReplacingFile::Open(const std::filesystem::path& requested) {
    if (requested.empty()) return Error{ENOENT, "No file name was given"};
    std::error_code ec;
    // Through a link, write the file it points to, not the link; a link that
    // points to nothing yet names the file to create.
    std::filesystem::path target = requested;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 40) return SystemError(ELOOP, "Cannot write", requested);
        if (Status s = CheckLinkMayBeFollowed(target, st, requested); !s) return s.error();
        std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) return SystemError(ec.value(), "Cannot write", requested);
        target = next.is_absolute() ? next : target.parent_path() / next;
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
    // file system's limit can still be written. Its name is absolute so that a
    // signal handler can remove it whatever the working folder.
    std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    if (dir.is_relative()) dir = std::filesystem::absolute(dir, ec);
    // The name is guarded before the file is made: a signal that comes in
    // between, on any thread, then finds it in the handler's list.
    std::random_device entropy;
    for (int attempt = 0;; ++attempt) {
        std::string temp =
            (dir / fmt::format(".vantrel-save-{:08x}{:08x}", entropy(), entropy())).string();
        auto guard = std::make_unique<TempFileGuard>(temp.c_str());
        file.fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file.fd_ >= 0) {
            file.temp_ = std::move(temp);
            file.guard_ = std::move(guard);
            break;
        }
        // Another file holds the name: its guard must not remove it.
        const int err = errno;
        guard->Release();
        if (err != EEXIST || attempt >= 100) return SystemError(err, "Cannot write", target);
    }

    // Keep the group and permissions of a file we replace; a new one gets the
    // usual ones.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        // Before fchmod, since a new group clears the set-group-ID bit. Only a
        // member of the group (or root) may set it; otherwise the user's own stays.
        if (::fchown(file.fd_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // not a member of the file's group
        }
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
      guard_(std::move(other.guard_)),
      fd_(std::exchange(other.fd_, -1)) {
    other.temp_.clear();
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        guard_ = std::move(other.guard_);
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
    guard_.reset();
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
    guard_.reset();
    return Ok{};
}

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view content) {
    auto file = ReplacingFile::Open(target);
    if (!file) return file.error();
    if (Status s = file->Write(content); !s) return s;
    return file->Commit();
}

}  // namespace vantrel
