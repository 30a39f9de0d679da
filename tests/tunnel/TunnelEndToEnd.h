#pragma once

#include "HostedTab.h"

#include "tunnel/SessionTunnelBridge.h"
#include "tunnel/views/SessionTunnelInspectorView.h"

#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>

enum class Shell { bash, dash, busybox };
enum class Helper { build, script };

QString shellName(Shell shell);

// A tab running the shell, with a prompt the test can find on the screen. With a link rate, the
// shell sits behind a slow link (tests/tunnel/paced-relay.py) that takes what the tab types at
// that many bytes a second, as a slow ssh connection does.
class ShellTab
{
public:
    ShellTab(Shell shell, SessionTunnelBridging::Factory bridges, int linkBytesPerSecond = 0);

    bool waitForPrompt();
    // Types a line and waits until the text shows and the shell is back at its prompt, where
    // the tab takes typing again (the text can show before the shell reports the command's end).
    bool runAndSee(const QString &line, const QString &expected);

    std::unique_ptr<HostedTab> tab;

private:
    QTemporaryDir m_links;
    Shell m_shell = Shell::bash;
};

bool waitForPhase(HostedTab &tab, SessionTunnelPhase phase);
// Starts a tunnel from a free loopback port through the tab to the target's port on this
// machine and waits until it runs: its local port, or 0 when it did not come up.
quint16 runningTunnel(HostedTab &tab, const QString &name, quint16 targetPort);
// The tunnel's status and the screen, for failure messages.
QString describe(HostedTab &tab);
// Downloads the file through the tunnel and returns its SHA-256 (empty when curl failed).
QString downloadThrough(quint16 localPort, const QString &file, const QString &into);
// Resident memory of this process (the application with its tabs and tunnels), in bytes.
qint64 residentBytes();

// The target behind a tunnel: python3's http.server for a folder of files, taking uploads too
// (tests/tunnel/target-server.py), on a loopback port of this machine, which is also the
// "remote" machine of the tests.
class TargetServer
{
public:
    // `pauseAfter` and `pauseSeconds`: an upload stops being read for that long once that many
    // bytes have arrived.
    explicit TargetServer(qint64 pauseAfter = 0, double pauseSeconds = 0);
    ~TargetServer();

    quint16 port() const { return m_port; }
    // Writes a file of random bytes into the served folder; returns its SHA-256 in hex.
    QString addFile(const QString &name, qint64 size, quint32 seed);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

// Bridges as the application makes them, optionally without the helper builds (the fallback
// script is used then) and with other limits, keeping every token they were given.
struct TunnelFactory {
    explicit TunnelFactory(bool withHelperBuilds = true) : withHelperBuilds(withHelperBuilds) {}
    bool withHelperBuilds;
    // The start limit and the stop's grace; the builds are looked up as the application does.
    SessionTunnelBridge::Options options;
    QStringList tokens;
    SessionTunnelBridging::Factory make();
};

// Bridges as the application makes them, whose Stop button (in the tab's inspector) is
// pressed right after the n-th piece the bridge types has gone to the terminal: 2 the probe,
// 3 the loader, 4 the token for the loader, with the payload right behind it (for a build its
// first block, 5, then 6 the next, and so on); never for a step of 0.
class StopAtStep
{
public:
    StopAtStep(bool withBuilds, int step) : m_bridges(withBuilds), m_step(step) {}

    SessionTunnelBridge::Options &options() { return m_bridges.options; }
    SessionTunnelBridging::Factory make();
    void pressStop();

    QStringList tokens;
    std::unique_ptr<SessionTunnelInspectorView> inspector;
    int presses = 0;
    // The pieces typed so far (on the bridge's thread).
    std::atomic<int> typedPieces{0};

private:
    TunnelFactory m_bridges;
    const int m_step;
};

// A program run while the event loop goes on (the tunnel's traffic passes the main thread).
struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
ProgramRun runAsync(const QString &program, const QStringList &arguments, int timeoutMs = 180000);

QString fileSha256(const QString &path);
// The paced link (tests/tunnel/paced-relay.py) at or under the process `ancestor`: the tab's own
// process when the tab runs it as its shell, ssh's proxy command when ssh runs it. 0 when none.
qint64 pacedRelayUnder(qint64 ancestor);
// Once the bridges' upload of the build moves (the loader took its first block), the link under
// the tab stops carrying anything until the start limit has ended the start; then it goes on.
void stallTheLinkDuringTheUpload(HostedTab &tab, StopAtStep &bridges);
// Processes of the tunnel with this token: the probe, a loader or the fallback script (their
// environment holds the tag) and the helper (its environment holds the token).
QList<qint64> processesNaming(const QString &token);
bool isLoopbackPortListening(quint16 port);

// Checks a running tunnel of the tab (to the target, on the local port) against a client that
// reads far slower than the remote end sends: while curl --limit-rate takes a little of a
// large file, the application's memory stays within a bound and the tunnel counts what was
// delivered, not what waits; after that client goes, a rate-limited download arrives whole.
void expectSlowClientHoldsTheTunnelBack(HostedTab &tab, TargetServer &target, quint16 localPort);

// What any user of the host can read while a tunnel runs there: every process's arguments (what
// `ps -eo args` lists) and the names in the temporary folders, sampled on each turn of a short
// timer from construction on, and with `ps` itself whenever sampleWithPs is called.
class PublicTraces
{
public:
    PublicTraces();
    void sampleWithPs();
    // A text seen that holds `text`; empty when none did.
    QString holding(const QString &text) const;
    // The runs of 16 or more hexadecimal digits seen: what a program there could take for a
    // tunnel's token or tag.
    QStringList hexWords() const;

private:
    void sample();

    QTimer m_timer;
    QSet<QByteArray> m_seen;
};

// Starts a tunnel to the target on the tab and checks it against another program of the host:
// its token and its tag are never among the public traces from the start to the end of the
// tunnel, and frames that program writes to the tab's terminal (`terminalPath`) with every hex
// word it could see ("error", "shell_ready", "stopped") are not taken: the tunnel goes on,
// carries a file, and ends only on Stop.
void expectOtherProgramsCannotActForTheTunnel(HostedTab &tab, TunnelFactory &bridges, TargetServer &target,
                                              const QString &terminalPath);
