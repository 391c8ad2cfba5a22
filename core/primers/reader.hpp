#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// Codes of the reader's own failures; failures of the file system carry the
// system's errno value instead (2 for a missing file, 13 for no permission...).
enum ReadErrorCode : int {
    kNoFileName = 1001,       // no file was ever chosen
    kTooManyPrimers = 1002,   // an index past the capacity
    kNoSequences = 1003,      // not one sequence record
    kSequenceTooLong = 1004,  // a sequence past 32767 characters
    kFileTooLarge = 1005,     // past kMaxPrimerFileBytes
    kNotText = 1006,          // NUL or other control bytes
    kNotRegularFile = 1007,   // a FIFO, a device or a socket
};

struct ReadOptions {
    int capacity = kDefaultPrimerCapacity;
    std::size_t maxFileBytes = kMaxPrimerFileBytes;
};

// Reads a primer list file. On success the list's fileName is the path as given.
// On failure nothing is returned but the error: callers keep what they had.
Result<PrimerList> ReadPrimerFile(const std::filesystem::path& path,
                                  const ReadOptions& options = {});

// The bytes of a primer file: at most maxBytes + 1 of them, so that a huge file
// is refused by the parser without ever filling memory. Only a regular file is
// read: a FIFO or a device is refused at once instead of blocking. Errors name
// the file.
Result<std::string> ReadPrimerFileText(const std::filesystem::path& path, std::size_t maxBytes);

// The same rules over text already in memory; `sourceName` names it in messages.
Result<PrimerList> ParsePrimerText(std::string_view text, std::string_view sourceName,
                                   const ReadOptions& options = {});

}  // namespace vantrel
