#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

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

// Copies an unreadable file aside as "<path>.unreadable-<UTC timestamp>" before it is
// overwritten, so the user's data is never lost. Returns the backup path, or empty on failure.
QString keepUnreadableCopy(const QString &path);

}  // namespace AtomicFile
