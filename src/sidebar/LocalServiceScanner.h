#pragma once

#include "sidebar/LocalListeningPort.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// The TCP ports on which processes of this machine listen, found with lsof: on `refresh` it
// lists the listening sockets, then the working directories of their processes, names each
// port from a table of well-known ports or the services database, and publishes the sorted
// list with a scanning flag, the last error and the time of the last successful scan. Both
// lsof runs and the parsing happen on a background thread, never on the main thread, where
// this object lives. It persists nothing.
class LocalServiceScanner : public QObject
{
    Q_OBJECT

public:
    // How long one lsof run may take before it is ended and the scan fails.
    static constexpr std::chrono::milliseconds runTimeout{15000};
    // Where lsof is looked for when it is not on PATH.
    static constexpr const char *fallbackLsofPath = "/usr/sbin/lsof";

    // What a scan came to, in the background; made into published state on the main thread.
    struct ScanOutcome {
        enum class Failure { none, lsofUnavailable, timedOut, failed };
        QList<LocalListeningPort> ports;
        Failure failure = Failure::none;
        // The system's or lsof's own description of a `failed` scan.
        QString failureDescription;
    };

    // Runs lsof from PATH, else from the fallback path.
    explicit LocalServiceScanner(QObject *parent = nullptr);
    // Runs the given program in lsof's place (an empty text means the default).
    explicit LocalServiceScanner(const QString &lsofProgram, QObject *parent = nullptr);

    // Published state; every change is announced by `changed`.
    const QList<LocalListeningPort> &ports() const { return m_ports; }
    bool isScanning() const { return m_isScanning; }
    // Empty when the last refresh did not fail.
    QString errorMessage() const { return m_errorMessage; }
    std::optional<QDateTime> updatedAt() const { return m_updatedAt; }

    // Starts one scan unless one runs; the outcome arrives later through the published state.
    // A failure keeps the ports and the time of the last successful scan.
    void refresh();

    // lsof on PATH, else the fallback path when that is executable; empty when neither is.
    static QString defaultLsofProgram();
    // The whole scan, blocking: run it off the main thread.
    static ScanOutcome scan(const QString &lsofProgram, std::chrono::milliseconds timeout = runTimeout);
    // The first run's field output: sorted, one entry per process, protocol and socket name.
    // Malformed lines are skipped one by one.
    static QList<LocalListeningPort> parseListeningPorts(const QString &output);
    // The second run: working directory by pid; an empty map when lsof fails in any way.
    static QHash<qint32, QString> workingDirectories(const QString &lsofProgram, const QSet<qint32> &pids,
                                                     std::chrono::milliseconds timeout = runTimeout);
    static QHash<qint32, QString> parseWorkingDirectories(const QString &output);
    // Undoes lsof's escapes in a field value: \xHH and \ooo give that byte, \\ a backslash;
    // any other backslash stays. The bytes are read as UTF-8 (invalid sequences as U+FFFD).
    static QString unescapeField(QStringView value);
    // The well-known name of the port, else the services database's name for it; none when
    // neither knows it.
    static std::optional<QString> serviceName(qint64 port, const QString &protocolName);
    static const QHash<qint64, QString> &knownServiceNames();
    // The localized text a failed outcome publishes.
    static QString errorText(const ScanOutcome &outcome);

signals:
    void changed();

private:
    void apply(const ScanOutcome &outcome);

    QString m_lsofProgram;
    QList<LocalListeningPort> m_ports;
    bool m_isScanning = false;
    QString m_errorMessage;
    std::optional<QDateTime> m_updatedAt;
};
