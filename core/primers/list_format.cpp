// The primer list file: records of names ('#' or '>') and sequences.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/primers/primer_file.hpp"
#include "core/primers/reader.hpp"

namespace vantrel {

Result<PrimerList> ParsePrimerText(std::string_view text, std::string_view sourceName,
                                   const ReadOptions& options) {
    detail::PrimerFileRules rules(sourceName, options);
    std::string pendingName;
    // Records end at a comma as well as at a line end; blanks around them go;
    // a name waits for the sequence that completes its primer.
    const Status read =
        rules.ForEachLine(text, [&](std::string_view line, std::size_t number) -> Status {
            for (std::size_t start = 0; start <= line.size();) {
                const std::size_t end = std::min(line.find(',', start), line.size());
                const std::string_view record = detail::Trim(line.substr(start, end - start));
                start = end + 1;
                if (record.empty()) continue;
                if (Status room = rules.CheckRoom(number); !room) return room;
                if (record.front() == '#' || record.front() == '>') {
                    pendingName.assign(record.substr(1));
                    continue;
                }
                if (Status added = rules.Add(std::exchange(pendingName, {}), record, number);
                    !added)
                    return added;
            }
            return Ok{};
        });
    if (!read) return read.error();
    return std::move(rules).Finish();
}

Result<PrimerList> ReadPrimerFile(const std::filesystem::path& path, const ReadOptions& options) {
    auto text = ReadPrimerFileText(path, options.maxFileBytes);
    if (!text) return text.error();
    return ParsePrimerText(*text, path.string(), options);
}

}  // namespace vantrel
