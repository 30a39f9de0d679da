#pragma once

#include "automation/TerminalToolRequest.h"
#include "automation/TerminalToolRequestFolder.h"
#include "automation/TerminalToolResponse.h"
#include "automation/TerminalToolResponseFolder.h"
#include "automation/TerminalToolStateWriteThrottle.h"
#include "platform/SerialQueue.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

class SSHConnectionStore;
class TerminalWorkspace;
struct TerminalToolState;

// The file-based automation service. It publishes the workspace as "state.json" in the tool
// folder, takes the request files outside tools drop into "requests", carries each out and
// answers it with "<id>.json" in "responses".
//
// Safety: writing actions (tabs, input, shortcuts) need `tools.writeEnabled` and the client's
// paired token, and every attempt at one is audited; request files are read without following
// links and up to a size cap, and removed before they are carried out; a request older than its
// client's time-out is answered as expired and not carried out; answer files never leave the
// responses folder, and one its client has stopped waiting for is removed.
//
// The window never waits for it: the folder is looked at when it changes and the work per look
// is bounded; tokens are checked against the keyring on a queue of their own; the state is
// built on the main thread from cheap copies and masked, encoded and written on its own
// serial queue, at most every 2 s unless requests were just handled. Nothing runs while
// nothing happens: a look is due only when a folder changed, a tab or the workspace changed,
// a full look left requests behind, or an answer's client stops waiting.
class TerminalToolBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxHistoryCharacters = 240000;
    // Request files taken per look; more wait for the next look.
    static constexpr qsizetype maxRequestsPerPoll = 64;
    static constexpr qsizetype maxResponseNameBytes = 200;
    // An answer older than its client's time-out (and this much more) is removed: the client,
    // which counts from the moment it wrote the request, has stopped waiting for it.
    static constexpr qint64 responseGraceMilliseconds = 1000;
    // A longer time-out counts as this long when the bridge decides that nobody waits any more.
    static constexpr qint64 maxClientTimeoutSeconds = 86400;

    // The application's one bridge.
    static TerminalToolBridge &shared();

    explicit TerminalToolBridge(QObject *parent = nullptr);
    // Finishes the state writes already handed over.
    ~TerminalToolBridge() override;

    // Serves the workspace (held weakly): prepares the folders, publishes the state and starts
    // watching the folders and the workspace. Calling it again re-attaches and publishes again.
    // The SSH store (held weakly) is where saved profiles are opened from.
    void start(TerminalWorkspace *workspace, SSHConnectionStore *sshStore = nullptr);

    // One look: the pending requests, then the state when it is due.
    void poll();
    // Takes and answers the pending request files (at most maxRequestsPerPoll); returns how
    // many it took.
    int processRequests();
    // Builds the state now and hands it to the writing queue.
    void writeState();
    // Returns once every state write handed over so far is on disk (or has failed).
    void waitForStateWrites();

    qint64 snapshotSequence() const { return m_snapshotSequence; }
    // Token checks still waiting for the keyring.
    int pendingAccessChecks() const { return m_pendingAccessChecks; }

    // Whether the action needs a paired client (and is audited).
    static bool isProtectedAction(const QString &action);
    // An id usable as a file name in the responses folder: ASCII letters, digits, ".", "_" and
    // "-" only, not "." or "..", at most maxResponseNameBytes.
    static bool isPlainResponseName(const QString &id);

signals:
    // A request was answered (its response file written or its writing failed).
    void requestAnswered(const QString &id);

private:
    struct Access {
        bool writesEnabled = false;
        bool verified = false;
    };
    // The request file an answer is for: its name without the extension, and how long its
    // client waits for the answer.
    struct RequestFile {
        QString baseName;
        double timeoutSeconds = TerminalToolRequest::defaultTimeoutSeconds;
    };

    void takeRequest(const QString &fileName);
    // The access check of a decoded, current request, then its action. The token check runs
    // on the access queue; `finish` continues on the main thread.
    void authorizeAndHandle(const TerminalToolRequest &request, const RequestFile &file);
    void finish(const TerminalToolRequest &request, const RequestFile &file, const Access &access);
    TerminalToolResponse baseResponse(const QString &id, const std::optional<QString> &action) const;
    TerminalToolResponse refusal(const TerminalToolRequest &request, const QString &error) const;
    // The answer to a request that was carried out, for the action to fill in.
    TerminalToolResponse accepted(const TerminalToolRequest &request) const;
    TerminalToolResponse perform(const TerminalToolRequest &request, const Access &access);
    TerminalToolResponse listShortcuts(const TerminalToolRequest &request, const Access &access);
    TerminalToolResponse createTab(const TerminalToolRequest &request);
    TerminalToolResponse openSSHProfile(const TerminalToolRequest &request);
    TerminalToolResponse playShortcut(const TerminalToolRequest &request);
    TerminalToolResponse sendInput(const TerminalToolRequest &request);
    TerminalToolResponse listSessionTunnels(const TerminalToolRequest &request);
    TerminalToolResponse startSessionTunnel(const TerminalToolRequest &request);
    TerminalToolResponse stopSessionTunnel(const TerminalToolRequest &request);
    void writeResponse(const TerminalToolResponse &response, const RequestFile &file);
    // Notes a folder of the tool folder refused for `refusal` (empty: none is) once while it
    // stands: a symbolic link at `link` is audited, a folder of another user's logged.
    void noteRefusedFolder(const QString &refusal, const QString &link);
    // Hands the newest state to the queue; a state still waiting there is replaced by it.
    void queueStateWrite(TerminalToolState state);
    qint64 now() const { return m_clock.elapsed(); }
    // A look within `delayMilliseconds`, unless one is due sooner.
    void scheduleLook(qint64 delayMilliseconds);
    // The tool folder and its requests folder are watched whenever they stand.
    void watchFolders();
    // Follows the changes of every tab the state shows.
    void followTabs();
    // What the state shows may have changed: a look once a write is allowed.
    void noteWorkspaceChange();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<SSHConnectionStore> m_sshStore;
    QTimer m_lookTimer;
    std::unique_ptr<QFileSystemWatcher> m_folderWatcher;
    std::unique_ptr<TerminalToolRequestFolder> m_requests;
    std::unique_ptr<TerminalToolResponseFolder> m_responses;
    QElapsedTimer m_clock;
    qint64 m_snapshotSequence = 0;
    TerminalToolStateWriteThrottle m_stateWriteThrottle;
    // Requests answered outside a look (after a token check): the next look writes the state.
    bool m_stateWriteDue = false;
    bool m_polling = false;
    // A look was asked for while one was under way: another follows it.
    bool m_lookMissed = false;
    int m_pendingAccessChecks = 0;
    // The refusal last noted, while it stands.
    QString m_refusedFolder;

    // The state waiting for the writing queue; the queue takes the newest.
    std::mutex m_stateMutex;
    std::unique_ptr<TerminalToolState> m_pendingState;
    SerialQueue m_stateWriteQueue;
    SerialQueue m_accessQueue;
};
