#pragma once

#include <QString>

#include <optional>

// Where a download is received and where it ends up: the local `rz` runs in a fresh private
// folder (0700, made with mkdtemp under $XDG_RUNTIME_DIR, else the cache folder), and the file
// it received is then moved onto the destination the user chose (or, for the files a remote
// `sz` sent, into the folder the user chose). An immutable value, safe to hand between threads.
class ZModemDownloadPlan
{
public:
    // Error codes of the plan's own failures.
    static constexpr int remoteBasenameErrorCode = 1;
    static constexpr int downloadMissingErrorCode = 2;

    struct Error {
        // 0 for a failure of the file system.
        int code = 0;
        QString description;
    };

    // Fails with the basename error when the path names no file (empty, only slashes, or
    // ending in "." or ".."), or with the file system's error when the folder cannot be made.
    static std::optional<ZModemDownloadPlan> make(const QString &remotePath, const QString &destinationFile,
                                                  Error *error = nullptr);
    // A plan for every file the sender sends, saved into the folder.
    static std::optional<ZModemDownloadPlan> makeForFolder(const QString &destinationFolder, Error *error = nullptr);

    // The last component of the remote path, trimmed; empty when there is none.
    static QString remoteBasename(const QString &remotePath);
    // The folder private staging folders are made in.
    static QString stagingRoot();

    QString remoteBasenameText() const { return m_remoteBasename; }
    QString destinationFile() const { return m_destinationFile; }
    QString temporaryDirectory() const { return m_temporaryDirectory; }
    bool isForFolder() const { return m_forFolder; }

    // Moves the received file (the one named like the remote file, else the first regular file
    // of the folder) onto the destination, with the sender's modes cut down to what the user's
    // umask allows and no set-id or sticky bit. Whatever stands at the destination is replaced
    // in one step and never removed first or written through (a link is replaced, not followed):
    // across file systems the file is written into a new file beside it and renamed over it.
    bool moveIntoDestination(Error *error = nullptr) const;
    // Moves every regular file received into the destination folder, modes cut down as above,
    // and never over a file that stands there: a name already taken gets ".1", ".2"... added.
    // The names the files were saved under, in order; nothing on failure (the files moved
    // before it stay).
    std::optional<QStringList> moveIntoFolder(Error *error = nullptr) const;
    // Removes the folder with everything in it; errors are ignored.
    void removeTemporaryDirectory() const;

private:
    ZModemDownloadPlan(QString remoteBasename, QString destinationFile, QString temporaryDirectory, bool forFolder);
    // The private staging folder; nothing (and the error) when it cannot be made.
    static std::optional<QString> makeStagingFolder(Error *error);

    QString m_remoteBasename;
    QString m_destinationFile;
    QString m_temporaryDirectory;
    bool m_forFolder = false;
};
