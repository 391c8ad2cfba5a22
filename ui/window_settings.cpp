/*
 * Keeps the window's remembered values in an INI file through QSettings: the recent-files list,
 * newest first and capped at kRecentFiles, the last folder, each box's text under a "boxes/" key,
 * and the maximum primer count, checked on read and clamped on write.
 */
#include "ui/window_settings.hpp"

#include <algorithm>

#include "core/primers/primer_list.hpp"

namespace vantrel {
namespace {

const QString kRecentKey = QStringLiteral("recentFiles");
const QString kFolderKey = QStringLiteral("lastFolder");
const QString kMaxPrimersKey = QStringLiteral("maxPrimers");

}  // namespace

// An empty name uses the per-user INI file for Vantrel; any other name is opened as an INI file at
// that path.
WindowSettings::WindowSettings(const QString& file)
    : settings_(file.isEmpty() ? std::make_unique<QSettings>(
                                     QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Vantrel"), QStringLiteral("vantrel"))
                               : std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

QStringList WindowSettings::RecentFiles() const {
    QStringList files = settings_->value(kRecentKey).toStringList();
    // Empty entries are dropped before the list is capped.
    files.removeAll(QString());
    if (files.size() > kRecentFiles) files.resize(kRecentFiles);
    return files;
}

void WindowSettings::AddRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    // Removing before prepending moves a path already listed to the front instead of listing it
    // twice: [b, a] plus a gives [a, b].
    files.removeAll(path);
    files.prepend(path);
    // With eight already kept, a new path pushes the last one off.
    if (files.size() > kRecentFiles) files.resize(kRecentFiles);
    settings_->setValue(kRecentKey, files);
}

void WindowSettings::RemoveRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    // Removing can only shorten the list, so no cap is needed here.
    settings_->setValue(kRecentKey, files);
}

QString WindowSettings::LastFolder() const {
    return settings_->value(kFolderKey).toString();
}

void WindowSettings::SetLastFolder(const QString& folder) {
    settings_->setValue(kFolderKey, folder);
}

QString WindowSettings::Value(const QString& box, const QString& fallback) const {
    // Box keys sit in a "boxes/" group, apart from the other keys.
    return settings_->value(QStringLiteral("boxes/") + box, fallback).toString();
}

void WindowSettings::SetValue(const QString& box, const QString& value) {
    settings_->setValue(QStringLiteral("boxes/") + box, value);
}

int WindowSettings::MaxPrimers() const {
    bool ok = false;
    const int count = settings_->value(kMaxPrimersKey, kDefaultPrimerCapacity).toInt(&ok);
    // A hand-edited file may hold anything: out of range is the default.
    return ok && count >= 1 && count <= kMaxPrimersCeiling ? count : kDefaultPrimerCapacity;
}

void WindowSettings::SetMaxPrimers(int count) {
    // Writing clamps too: 0 is stored as 1 and 2000000 as kMaxPrimersCeiling.
    settings_->setValue(kMaxPrimersKey, std::clamp(count, 1, kMaxPrimersCeiling));
}

}  // namespace vantrel
