#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The "responses" folder as the bridge writes it. Each answer is written in one step (mode
// 0600) and remembered until its client has surely stopped waiting for it; an answer still
// there then was never read (its request expired, or its client gave up before it came) and is
// removed, so unread answers do not pile up. An answer taken by its client, or replaced since,
// is left alone. Main thread only.
class TerminalToolResponseFolder
{
public:
    explicit TerminalToolResponseFolder(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // Writes the answer `name`; false with the failure's description otherwise (`link` learns
    // the path of a symbolic link that refused it).
    bool write(const QString &name, const QByteArray &data, const QDateTime &abandonedAt, QString *error = nullptr,
               QString *link = nullptr);
    // Removes the answers written here whose clients stopped waiting before `now`.
    void removeAbandoned(const QDateTime &now);
    // When the next answer written here is abandoned, if any is still remembered.
    std::optional<QDateTime> nextAbandonment() const;

private:
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNanoseconds = 0;
        bool operator==(const Identity &) const = default;
    };
    struct Written {
        Identity identity;
        QDateTime abandonedAt;
    };
    // The file standing at `name` now, when there is one.
    std::optional<Identity> identityOf(int folder, const QByteArray &name) const;

    QString m_path;
    QHash<QString, Written> m_written;
};
