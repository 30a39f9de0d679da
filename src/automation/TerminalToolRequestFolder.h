#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The "requests" folder as the bridge reads it, reached without following a link (see
// TerminalToolPaths). Files are opened without following links and
// without blocking, only regular files the user owns are read, and only up to a size cap; a
// file the bridge has taken is removed before anything is done with it, so no request runs
// twice. Main thread only.
class TerminalToolRequestFolder
{
public:
    // Larger request files are refused unread.
    static constexpr qint64 maxRequestBytes = 1024 * 1024;

    // A file taken from the folder: its bytes and when it was last written, or why it could
    // not be read (localized).
    struct Taken {
        std::optional<QByteArray> data;
        QDateTime modifiedAt;
        QString error;
        // It could not be removed: it must not be carried out (it would be found again).
        bool stuck = false;
    };

    explicit TerminalToolRequestFolder(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // The names of request files ("<id>.json", the extension exactly in lower case) in the
    // order the folder lists them, at most `limit`; files already refused as stuck are left
    // out while they stay unchanged. Empty when the folder cannot be read.
    QStringList pendingNames(qsizetype limit);

    // Reads and removes the file.
    Taken take(const QString &name);

private:
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNanoseconds = 0;
        bool operator==(const Identity &) const = default;
    };
    // Whether `name` is a stuck file that has not changed since it was refused.
    bool isStillStuck(int folder, const QByteArray &name) const;

    QString m_path;
    QHash<QByteArray, Identity> m_stuck;
};
