#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

// Whole-file writes that never leave a half-written file behind, with the file mode set
// when the file is created rather than after the data is in it.
namespace AtomicFile {

inline constexpr QFileDevice::Permissions privateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions privateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions ordinaryFileMode =
    privateFileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther;
inline constexpr QFileDevice::Permissions ordinaryFolderMode =
    privateFolderMode | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Writes `data` to `path` through a temporary file in the same folder and a rename. The
// folder must exist. On failure returns false and sets `error` (when given).
bool write(const QString &path, const QByteArray &data, QFileDevice::Permissions mode = ordinaryFileMode,
           QString *error = nullptr);

// Creates `path` and any missing parents. Missing parents get the ordinary mode; the last
// folder, when it is created here, gets `mode`. An existing folder is left as it is.
bool ensureFolder(const QString &path, QFileDevice::Permissions mode = ordinaryFolderMode, QString *error = nullptr);

// "<name>.unreadable-<UTC timestamp>", with "-2", "-3", ... added while `taken` says that
// name is in use: the name under which an unreadable file or stored value is kept aside.
QString unreadableBackupName(const QString &name, const std::function<bool(const QString &)> &taken);

// Copies an unreadable file aside as "<path>.unreadable-<UTC timestamp>" before it is
// overwritten, so the user's data is never lost. Returns the backup path, or empty on failure.
QString keepUnreadableCopy(const QString &path);

}  // namespace AtomicFile
