#pragma once

#include "ssh/SSHRouteProbeRun.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QProcess;
class QTimer;

// Runs probe commands as child processes of `/bin/sh -c`, each under a key (the step's
// position), and reports how each ended. The GUI thread only starts them and reads their
// pipes as data arrives; nothing waits. Each command runs in a session of its own with no
// terminal and no standard input, so neither ssh nor anything it starts can ask the user a
// question; a run that outlives the timeout is killed with every process it started, and
// whatever a run started ends with it.
class SSHRouteProbeRunner : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultTimeoutMilliseconds = 30000;
    // What is kept of a chatty run: its beginning and its end, this much of each.
    static constexpr qsizetype keptOutputBytes = 128 * 1024;

    explicit SSHRouteProbeRunner(QObject *parent = nullptr);
    // Kills whatever still runs.
    ~SSHRouteProbeRunner() override;

    void setTimeout(int milliseconds) { m_timeoutMilliseconds = milliseconds; }
    int timeout() const { return m_timeoutMilliseconds; }

    // Starts the command under the key; a run already going under it is cancelled first.
    void start(int key, const QString &command);
    bool isRunning(int key) const { return m_runs.contains(key); }
    bool isRunning() const { return !m_runs.isEmpty(); }
    // Kills the run without reporting it.
    void cancel(int key);
    void cancelAll();

signals:
    void finished(int key, const SSHRouteProbeRun &run);

private:
    struct Run;

    static void collect(Run &run);
    static void trimTail(Run &run);
    void finish(int key, QProcess *process);

    int m_timeoutMilliseconds = defaultTimeoutMilliseconds;
    QHash<int, std::shared_ptr<Run>> m_runs;
};
