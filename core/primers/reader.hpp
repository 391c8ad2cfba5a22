#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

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
