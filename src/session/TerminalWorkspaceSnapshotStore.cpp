/*
 * Writes the workspace snapshot to its file and reads it back. A save makes sure of the folder,
 * tries to read the file already there, sets it aside if that fails, and only then writes the new
 * one. Loading uses the same reading function, so a file that load would refuse is one that save
 * keeps a copy of. Failures are reported through an optional error pointer.
 */
#include "session/TerminalWorkspaceSnapshotStore.h"

#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/StoredFileContents.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace TerminalWorkspaceSnapshotStore {

namespace {

QString folder()
{
    return AppPaths::applicationSupport({QString::fromLatin1(AppIdentity::productName), QStringLiteral("Workspaces")});
}

// Allows a null error, which save passes when it only wants to know whether the old file can be
// read.
void setError(TerminalWorkspaceSnapshotError *error, TerminalWorkspaceSnapshotError value)
{
    if (error)
        *error = std::move(value);
}

// Reads and decodes the file; nothing (and why) when it cannot.
std::optional<TerminalWorkspaceSnapshot> read(const QString &path, TerminalWorkspaceSnapshotError *error)
{
    const StoredFileContents contents = StoredFileContents::read(path, maximumFileBytes);
    // Both callers check that the file exists beforehand, so a missing one here means it went away
    // in between.
    if (!contents.error.isEmpty() || !contents.exists) {
        setError(error, TerminalWorkspaceSnapshotError::system(contents.exists ? contents.error
                                                                               : QStringLiteral("the file is gone")));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, TerminalWorkspaceSnapshotError::system(parseError.errorString()));
        return std::nullopt;
    }
    QString decodeError;
    // Valid JSON whose top level is an array is passed on as null, which fromJson refuses with its
    // "not an object" text.
    std::optional<TerminalWorkspaceSnapshot> snapshot =
        TerminalWorkspaceSnapshot::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(),
                                            &decodeError);
    if (!snapshot)
        setError(error, TerminalWorkspaceSnapshotError::system(decodeError));
    return snapshot;
}

}  // namespace

QString fileURL() { return folder() + QStringLiteral("/last-workspace.json"); }

bool save(const TerminalWorkspaceSnapshot &snapshot, TerminalWorkspaceSnapshotError *error)
{
    QString description;
    if (!AtomicFile::ensureFolder(folder(), AtomicFile::privateFolderMode, &description)) {
        setError(error, TerminalWorkspaceSnapshotError::system(description));
        return false;
    }
    const QString path = fileURL();
    // A file that cannot be read is the user's last workspace in a form we do not understand:
    // keep it aside first, and never write over it when that fails.
    if (QFileInfo::exists(path) && !read(path, nullptr) && AtomicFile::keepUnreadableCopy(path).isEmpty()) {
        // An empty result from keepUnreadableCopy means that no copy was made, so the save stops
        // with the old file still in place.
        setError(error, TerminalWorkspaceSnapshotError::system(
                            QStringLiteral("cannot keep a copy of the unreadable file %1").arg(path)));
        return false;
    }
    const QByteArray data = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    if (!AtomicFile::write(path, data, AtomicFile::privateFileMode, &description)) {
        setError(error, TerminalWorkspaceSnapshotError::system(description));
        return false;
    }
    return true;
}

std::optional<TerminalWorkspaceSnapshot> load(TerminalWorkspaceSnapshotError *error)
{
    const QString path = fileURL();
    // Checked apart from reading so that having no saved workspace gives missingSnapshot and not a
    // system failure.
    if (!QFileInfo::exists(path)) {
        setError(error, {TerminalWorkspaceSnapshotError::Kind::missingSnapshot, {}});
        return std::nullopt;
    }
    return read(path, error);
}

}  // namespace TerminalWorkspaceSnapshotStore
