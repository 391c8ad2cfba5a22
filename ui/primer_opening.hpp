#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

class QWidget;

namespace vantrel {

class UserDialogs;
class WindowSettings;

// The primer list file's filter: File/Open's first choice, and what SAVE DATA writes.
inline constexpr char kSequenceFilesFilter[] = "Sequence files (*.txt)";

// A primer file the user chose, and the format File/Open's file type names
// (none: its extension decides).
struct PrimerChoice {
    std::string path;
    std::optional<PrimerFileFormat> format;
};

// How the window opens a primer file: File/Open's dialog with its file types,
// and the read within the "Maximum primers" limit.
class PrimerOpening {
    Q_DECLARE_TR_FUNCTIONS(PrimerOpening)

  public:
    PrimerOpening(QWidget* window, UserDialogs& dialogs, WindowSettings& settings)
        : window_(window), dialogs_(dialogs), settings_(settings) {}

    // File/Open's dialog, starting where the last file was opened (else beside
    // `loaded`), with the file type chosen last; nothing when dismissed.
    std::optional<PrimerChoice> Choose(const std::string& loaded);

    // Reads a primer file within `limit` primers. A file past it is offered
    // to the user with its count: agreed, the limit is raised to it and the
    // file read whole; declined, nothing (and nothing is told).
    std::optional<Result<PrimerList>> Read(const PrimerChoice& choice, int& limit);

  private:
    QWidget* window_;
    UserDialogs& dialogs_;
    WindowSettings& settings_;
};

}  // namespace vantrel
