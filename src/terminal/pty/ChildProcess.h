#pragma once

#include "pty/ProcessExitStatus.h"
#include "pty/ProcessLaunch.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace terminal {

// One child process started on a terminal: its start as the leader of a new session, its
// end, and how it is ended. It reaps only its own pid (a pidfd watched on the main loop,
// else waitpid(pid, WNOHANG) on a timer), never any other child of the application.
class ChildProcess : public QObject {
    Q_OBJECT

public:
    // Time between the hangup and the kill of a process group that does not end.
    static constexpr int killDelayMs = 2000;

    explicit ChildProcess(QObject *parent = nullptr);
    // Hangs the child's process group up and kills the child if it still runs, and waits for
    // it, so that no zombie is left.
    ~ChildProcess() override;

    // Forks and executes the launch with the terminal at terminalPath as the controlling
    // terminal and standard streams. Returns false with a description in *error when the
    // program could not be started (the failed child is already reaped then).
    bool start(const ProcessLaunch &launch, const QByteArray &terminalPath, QString *error);

    qint64 pid() const { return m_pid; }
    bool hasExited() const { return m_exited; }

    // Sends SIGHUP to the child's process group, then SIGKILL if it has not ended 2 s later.
    void terminate();
    // Reaps the child now if it has ended (for callers that learn of the end first).
    void reapIfExited();

signals:
    void exited(const ProcessExitStatus &status);

private:
    void watchForExit();
    void stopWatching();
    void killGroup(int signal);

    qint64 m_pid = -1;
    bool m_exited = false;
    int m_pidfd = -1;
    std::unique_ptr<QSocketNotifier> m_pidfdNotifier;
    QTimer m_pollTimer;
    QTimer m_killTimer;
};

}  // namespace terminal
