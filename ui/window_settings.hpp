#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace vantrel {

// What the window remembers between sessions: the primer files opened last,
// the folder the open dialog starts in, the boxes' values and the most
// primers a file may hold. Values are kept in the C form ("0.085") so a
// change of regional settings between sessions reads them the same.
class WindowSettings {
  public:
    // `file` empty: the user's, ~/.config/Vantrel/vantrel.ini (under $XDG_CONFIG_HOME).
    explicit WindowSettings(const QString& file);

    static constexpr int kRecentFiles = 8;
    static constexpr int kMaxPrimersCeiling = 1000000;

    QStringList RecentFiles() const;
    // `path` first, once; the oldest past kRecentFiles drops off.
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);

    QString LastFolder() const;
    void SetLastFolder(const QString& folder);

    // A box's value by its name; `fallback` when none was kept.
    QString Value(const QString& box, const QString& fallback) const;
    void SetValue(const QString& box, const QString& value);

    // The "Maximum primers" setting: 1500 until the user sets another.
    int MaxPrimers() const;
    void SetMaxPrimers(int count);

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vantrel
