#include "ui/primer_opening.hpp"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <utility>

#include "core/common/error_codes.hpp"
#include "core/screens/runs.hpp"
#include "ui/user_dialogs.hpp"
#include "ui/window_settings.hpp"

namespace vantrel {
namespace {

// The first choice: every kind of primer file, by its extension.
constexpr const char* kPrimerFilesName = "Primer files";
// Where the chosen file type is kept, by its name (the part before its
// patterns), so that a type that reads more extensions later stays chosen.
constexpr const char* kOpenFilterKey = "openFileType";

// The choices besides the primer list file, and the tables they read. With
// any other choice the file's extension decides.
struct TableFilter {
    const char* filter;
    PrimerFileFormat format;
};
constexpr TableFilter kTableFilters[] = {
    {"BED primer schemes (*.bed)", PrimerFileFormat::Bed},
    {"TSV tables with a header row (*.tsv)", PrimerFileFormat::Tsv},
    {"CSV tables with a header row (*.csv)", PrimerFileFormat::Csv},
};
constexpr const char* kAllFilesFilter = "All files (*)";

QString PrimerFilesFilter() {
    QStringList patterns;
    for (const PrimerFileExtension& known : PrimerFileExtensions())
        patterns << QLatin1Char('*') +
                        QString::fromUtf8(known.extension.data(),
                                          static_cast<qsizetype>(known.extension.size()));
    return QStringLiteral("%1 (%2)").arg(QLatin1String(kPrimerFilesName),
                                         patterns.join(QLatin1Char(' ')));
}

QString TypeName(const QString& filter) {
    return filter.section(QStringLiteral(" ("), 0, 0);
}

}  // namespace

std::optional<PrimerChoice> PrimerOpening::Choose(const std::string& loaded) {
    const QString primerFiles = PrimerFilesFilter();
    QStringList filters{QString::fromLatin1(kSequenceFilesFilter), primerFiles};
    for (const TableFilter& table : kTableFilters) filters << QString::fromLatin1(table.filter);
    filters << QString::fromLatin1(kAllFilesFilter);
    const QString kept = settings_.Value(QLatin1String(kOpenFilterKey), QString());
    QString selected = primerFiles;
    for (const QString& filter : filters)
        if (!kept.isEmpty() && TypeName(filter) == kept) selected = filter;
    QString folder = settings_.LastFolder();
    if (folder.isEmpty() && !loaded.empty())
        folder = QFileInfo(QString::fromStdString(loaded)).absolutePath();
    const QString chosen =
        dialogs_.OpenFileName(window_, folder, filters.join(QStringLiteral(";;")), selected);
    if (chosen.isEmpty()) return std::nullopt;
    if (filters.contains(selected))
        settings_.SetValue(QLatin1String(kOpenFilterKey), TypeName(selected));
    PrimerChoice choice{chosen.toStdString(), std::nullopt};
    for (const TableFilter& table : kTableFilters)
        if (selected == QLatin1String(table.filter)) choice.format = table.format;
    return choice;
}

std::optional<Result<PrimerList>> PrimerOpening::Read(const PrimerChoice& choice, int& limit) {
    const PrimerFileFormat format = choice.format.value_or(FormatForPath(choice.path));
    ReadOptions options;
    options.capacity = limit;
    auto loaded = ReadPrimers(choice.path, format, options);
    if (loaded || loaded.error().code != kTooManyPrimers) return loaded;
    // Read again without the limit (the file's size still bounds it) to
    // offer the count it holds instead of only refusing.
    options.capacity = WindowSettings::kMaxPrimersCeiling;
    auto whole = ReadPrimers(choice.path, format, options);
    if (!whole) return whole;
    const int count = whole->count();
    const QLocale locale;
    const QString question =
        tr("%1 holds %2 primers, more than the limit of %3 (Tools/Maximum Primers). A "
           "primer-dimer screen of %2 primers compares %4 pairs and may take long and fill "
           "much memory.\n\nRaise the limit to %2 for this window and open the file?")
            .arg(QFileInfo(QString::fromStdString(choice.path)).fileName(), locale.toString(count),
                 locale.toString(limit),
                 locale.toString(static_cast<qlonglong>(DimerComparisonCount(count))));
    if (!dialogs_.Ask(window_, tr("Maximum primers"), question, tr("&Raise the Limit")))
        return std::nullopt;
    limit = count;
    return whole;
}

}  // namespace vantrel
