#pragma once

namespace vantrel {

// Temporary files that a termination signal removes before the process ends,
// so that a run or a save killed half way leaves nothing behind. The table is
// fixed in size and read by the handler without locks or allocation.
class TempFileGuard {
  public:
    // Remembers `path` (a NUL-terminated name) until the guard ends or Release.
    explicit TempFileGuard(const char* path);
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    void Release();

  private:
    int slot_ = -1;  // -1 when the table was full or the name too long
};

// Every signal whose default action ends the process and that a handler can
// catch (SIGTERM, SIGINT, SIGHUP, the time limits SIGXCPU, SIGALRM and
// SIGVTALRM, SIGPIPE, SIGQUIT, SIGUSR1 and 2, the crashes and aborts, the
// real-time signals...) removes the guarded files, then ends the process as
// the signal would have. A signal ignored when the program starts (SIGHUP
// under nohup) stays ignored, and one that already has a handler keeps it.
// SIGXFSZ is ignored, so a write past the file size limit fails with EFBIG
// and the writer cleans up and says so.
void RemoveTempFilesOnSignals();

}  // namespace vantrel
