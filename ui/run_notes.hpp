#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <string>
#include <utility>

namespace vantrel {

struct ScreenResults;

// What the Hits and Matrix tabs say of the last screen besides its results.
class RunNotes {
    Q_DECLARE_TR_FUNCTIONS(RunNotes)

  public:
    // Why the last screen's Hits and Matrix tabs show nothing (`results`
    // nullptr: none were kept); empty where they show it.
    static std::pair<QString, QString> Empty(const ScreenResults* results, bool dimer,
                                             std::int64_t hits);
    // The matrix's line above it: the file, the primers, the order, the
    // minimum score (`thresholdText`, C form) and how the screen ran.
    static QString MatrixContext(const ScreenResults& results, const std::string& thresholdText);
    // The Hits and Matrix tabs while a screen runs.
    static std::pair<QString, QString> Running();
};

}  // namespace vantrel
