#include "automation/TerminalToolBridge.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TerminalToolState.h"
#include "platform/AppIdentity.h"
#include "platform/L10n.h"
#include "platform/Log.h"
#include "preferences/AppVersion.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

using TerminalToolPaths::requestExtension;

QString baseName(const QString &fileName) { return fileName.chopped(int(sizeof requestExtension) - 1); }

}  // namespace

TerminalToolBridge &TerminalToolBridge::shared()
{
    // Owned by the application object, so it ends (its writes flushed) before the process does.
    static QPointer<TerminalToolBridge> bridge;
    if (!bridge)
        bridge = new TerminalToolBridge(QCoreApplication::instance());
    return *bridge;
}

TerminalToolBridge::TerminalToolBridge(QObject *parent)
    : QObject(parent)
    , m_stateWriteQueue(AppIdentity::bundleIdentifierString() + QStringLiteral(".toolbridge.state-write"))
    , m_accessQueue(AppIdentity::bundleIdentifierString() + QStringLiteral(".toolbridge.access"))
{
    m_clock.start();
    m_lookTimer.setSingleShot(true);
    // A write due after the interval is not looked at early (a coarse timer may fire sooner).
    m_lookTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_lookTimer, &QTimer::timeout, this, &TerminalToolBridge::poll);
}

TerminalToolBridge::~TerminalToolBridge() { waitForStateWrites(); }

bool TerminalToolBridge::isProtectedAction(const QString &action)
{
    static const QSet<QString> actions{
        QStringLiteral("create_tab"),   QStringLiteral("open_ssh_profile"),     QStringLiteral("play_shortcut"),
        QStringLiteral("input"),        QStringLiteral("send_text"),            QStringLiteral("send_key"),
        QStringLiteral("start_session_tunnel"), QStringLiteral("stop_session_tunnel"),
    };
    return actions.contains(action);
}

bool TerminalToolBridge::isPlainResponseName(const QString &id)
{
    // A name that becomes a file name, and may be listed or shown as one: nothing that could
    // leave the folder, and no control or invisible characters.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return id != u"." && id != u".." && id.size() <= maxResponseNameBytes && plain.match(id).hasMatch();
}

void TerminalToolBridge::start(TerminalWorkspace *workspace, SSHConnectionStore *sshStore)
{
    if (m_workspace && m_workspace != workspace) {
        for (TerminalSession *tab : m_workspace->tabs() + m_workspace->detachedTabs())
            disconnect(tab, nullptr, this, nullptr);
        disconnect(m_workspace, nullptr, this, nullptr);
    }
    m_workspace = workspace;
    m_sshStore = sshStore;
    m_requests = std::make_unique<TerminalToolRequestFolder>(TerminalToolPaths::requestsPath());
    m_responses = std::make_unique<TerminalToolResponseFolder>(TerminalToolPaths::responsesPath());
    QString error;
    QString link;
    if (!TerminalToolPaths::prepareDirectories(&error, &link)) {
        Log::line(QStringLiteral("Orvex tool bridge failed to prepare directories: ") + error);
        if (!link.isEmpty())
            noteRefusedFolder(error, link);
    } else if (m_workspace) {
        m_stateWriteThrottle.record(TerminalToolStateWriteThrottle::signature(*m_workspace), now());
        writeState();
    }
    if (!m_folderWatcher) {
        m_folderWatcher = std::make_unique<QFileSystemWatcher>();
        const auto look = [this] { scheduleLook(0); };
        connect(m_folderWatcher.get(), &QFileSystemWatcher::directoryChanged, this, look);
    }
    watchFolders();
    if (m_workspace) {
        for (const auto changed : {&TerminalWorkspace::tabsChanged, &TerminalWorkspace::selectedIDChanged,
                                   &TerminalWorkspace::sessionTunnelPresetsChanged})
            connect(m_workspace, changed, this, &TerminalToolBridge::noteWorkspaceChange, Qt::UniqueConnection);
        connect(m_workspace, &TerminalWorkspace::tabsChanged, this, &TerminalToolBridge::followTabs, Qt::UniqueConnection);
        followTabs();
    }
    // Requests left from before the start are taken at once.
    scheduleLook(0);
}

void TerminalToolBridge::watchFolders()
{
    // A folder removed or replaced drops out of the watch; it is watched again once it stands.
    const QStringList folders{TerminalToolPaths::rootPath(), TerminalToolPaths::requestsPath()};
    const QStringList watched = m_folderWatcher->directories();
    for (const QString &folder : folders) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            m_folderWatcher->addPath(folder);
    }
}

void TerminalToolBridge::followTabs()
{
    if (!m_workspace)
        return;
    for (TerminalSession *tab : m_workspace->tabs() + m_workspace->detachedTabs()) {
        for (const auto changed : {&TerminalSession::currentDirectoryChanged, &TerminalSession::shellNameChanged,
                                   &TerminalSession::stateChanged, &TerminalSession::commandBlocksChanged,
                                   &TerminalSession::historySearchSnapshotChanged})
            connect(tab, changed, this, &TerminalToolBridge::noteWorkspaceChange, Qt::UniqueConnection);
        for (const auto changed : {&SessionTunnelTab::titleChanged, &SessionTunnelTab::sessionTunnelStatusChanged})
            connect(tab, changed, this, &TerminalToolBridge::noteWorkspaceChange, Qt::UniqueConnection);
    }
}

void TerminalToolBridge::noteWorkspaceChange() { scheduleLook(m_stateWriteThrottle.millisecondsUntilAllowed(now())); }

void TerminalToolBridge::scheduleLook(qint64 delayMilliseconds)
{
    if (m_lookTimer.isActive() && m_lookTimer.remainingTime() <= delayMilliseconds)
        return;
    m_lookTimer.start(int(std::min<qint64>(delayMilliseconds, std::numeric_limits<int>::max())));
}

void TerminalToolBridge::poll()
{
    // An action may wait for the user (a question about a dangerous command) while the event
    // loop runs on: a look that started never overlaps another, and one asked for meanwhile
    // follows it.
    if (m_polling) {
        m_lookMissed = true;
        return;
    }
    m_polling = true;
    m_lookMissed = false;
    const int handled = processRequests();
    m_polling = false;
    if (m_folderWatcher)
        watchFolders();
    // A full look leaves the rest for the next one, once the events waiting meanwhile are done.
    if (handled >= maxRequestsPerPoll || m_lookMissed)
        scheduleLook(0);
    if (m_responses) {
        const QDateTime current = QDateTime::currentDateTimeUtc();
        m_responses->removeAbandoned(current);
        if (const std::optional<QDateTime> next = m_responses->nextAbandonment())
            scheduleLook(std::max<qint64>(0, current.msecsTo(*next)));
    }
    if (!m_workspace)
        return;
    const bool force = handled > 0 || m_stateWriteDue;
    const std::size_t signature = TerminalToolStateWriteThrottle::signature(*m_workspace);
    if (m_stateWriteThrottle.shouldWrite(signature, force, now())) {
        m_stateWriteDue = false;
        writeState();
    } else if (m_stateWriteThrottle.lastWrittenSignature != signature) {
        scheduleLook(m_stateWriteThrottle.millisecondsUntilAllowed(now()));
    }
}

int TerminalToolBridge::processRequests()
{
    if (!m_requests)
        return 0;
    // The folders are looked at again before each look, as they may have changed since: a
    // loosened mode is made private again; requests behind a link would be read from, and
    // answers written into, wherever it points, and a folder of another user's is theirs to
    // fill: nothing is taken while either stands in the tool folder.
    QString link;
    const QString refusal = TerminalToolPaths::refusalInFolders(&link);
    noteRefusedFolder(refusal, link);
    if (!refusal.isEmpty())
        return 0;
    const QStringList names = m_requests->pendingNames(maxRequestsPerPoll);
    for (const QString &name : names)
        takeRequest(name);
    return int(names.size());
}

void TerminalToolBridge::takeRequest(const QString &fileName)
{
    const TerminalToolRequestFolder::Taken taken = m_requests->take(fileName);
    const auto requestFile = [&](double timeoutSeconds) { return RequestFile{baseName(fileName), timeoutSeconds}; };
    const auto refuseFile = [&](const QString &error, const std::optional<TerminalToolRequest> &request = {}) {
        // Nothing of a refused file is carried out; the attempt is audited all the same.
        TerminalToolAccess::recordAudit(request ? request->clientID : std::nullopt, request ? request->action : QString(),
                                        false);
        TerminalToolResponse response =
            baseResponse(baseName(fileName), request ? std::optional(request->action) : std::nullopt);
        response.error = error;
        writeResponse(response, requestFile(request ? request->timeoutSeconds() : TerminalToolRequest::defaultTimeoutSeconds));
    };
    if (!taken.data) {
        refuseFile(taken.error);
        return;
    }
    QString error;
    const std::optional<TerminalToolRequest> request = TerminalToolRequest::decode(*taken.data, &error);
    if (!request) {
        refuseFile(error);
        return;
    }
    if (!isPlainResponseName(request->id)) {
        refuseFile(L10n::string(QStringLiteral("tools.error.request_invalid_id")), request);
        return;
    }
    // note: expired-requests. Its client stopped waiting after its time-out: carrying it out
    // now would act for nobody, long after the moment it was meant for.
    const qint64 ageMilliseconds = taken.modifiedAt.msecsTo(QDateTime::currentDateTimeUtc());
    if (double(ageMilliseconds) > request->timeoutSeconds() * 1000.0) {
        TerminalToolAccess::recordAudit(request->clientID, request->action, false);
        writeResponse(refusal(*request, L10n::format(QStringLiteral("tools.error.request_expired"),
                                                     QString::number(request->timeoutSeconds(), 'g', 6))),
                      requestFile(request->timeoutSeconds()));
        return;
    }
    authorizeAndHandle(*request, requestFile(request->timeoutSeconds()));
}

void TerminalToolBridge::authorizeAndHandle(const TerminalToolRequest &request, const RequestFile &file)
{
    TerminalPreferences *preferences = m_workspace ? m_workspace->preferences() : nullptr;
    const bool writesEnabled = preferences && preferences->toolBridgeWritesEnabled();
    const bool needsToken = m_workspace && writesEnabled
                            && (isProtectedAction(request.action) || request.action == u"list_shortcuts");
    if (!needsToken) {
        finish(request, file, {writesEnabled, false});
        return;
    }
    // The keyring may take its time (it may even ask the user to unlock it): the check runs
    // on the access queue and the request goes on when it is done.
    ++m_pendingAccessChecks;
    auto verified = std::make_shared<bool>(false);
    m_accessQueue.async([verified, clientID = request.clientID,
                         token = request.authToken] { *verified = TerminalToolAccess::verify(clientID, token); },
                        this, [this, verified, request, file] {
                            --m_pendingAccessChecks;
                            finish(request, file, {true, *verified});
                        });
}

void TerminalToolBridge::finish(const TerminalToolRequest &request, const RequestFile &file, const Access &checked)
{
    // A profile is looked up by name among all the saved ones: once they are read, the window
    // going on meanwhile.
    if (request.action == u"open_ssh_profile" && m_sshStore && m_sshStore->isLoading()) {
        m_sshStore->whenLoaded(this, [this, request, file, checked] { finish(request, file, checked); });
        return;
    }
    Access access = checked;
    // Writes switched off while the token was checked count as off.
    TerminalPreferences *preferences = m_workspace ? m_workspace->preferences() : nullptr;
    if (!preferences || !preferences->toolBridgeWritesEnabled())
        access = {false, false};
    if (!m_workspace) {
        writeResponse(refusal(request, L10n::string(QStringLiteral("tools.error.no_workspace"))), file);
    } else if (isProtectedAction(request.action)) {
        const bool authorized = access.writesEnabled && access.verified;
        TerminalToolAccess::recordAudit(request.clientID, request.action, authorized);
        if (authorized)
            writeResponse(perform(request, access), file);
        else
            writeResponse(refusal(request, L10n::string(QStringLiteral("tools.error.access_denied"))), file);
    } else {
        writeResponse(perform(request, access), file);
    }
    if (!m_polling) {
        m_stateWriteDue = true;
        scheduleLook(0);
    }
}

TerminalToolResponse TerminalToolBridge::baseResponse(const QString &id, const std::optional<QString> &action) const
{
    TerminalToolResponse response;
    response.version = QString::fromLatin1(AppVersion::current);
    response.id = id;
    response.snapshotSequence = m_snapshotSequence;
    response.action = action;
    return response;
}

TerminalToolResponse TerminalToolBridge::refusal(const TerminalToolRequest &request, const QString &error) const
{
    TerminalToolResponse response = baseResponse(request.id, request.action);
    response.error = error;
    return response;
}

TerminalToolResponse TerminalToolBridge::accepted(const TerminalToolRequest &request) const
{
    TerminalToolResponse response = baseResponse(request.id, request.action);
    response.ok = true;
    return response;
}

void TerminalToolBridge::writeResponse(const TerminalToolResponse &response, const RequestFile &file)
{
    // The id names the file only when it is a plain name; otherwise the request file's name,
    // so an answer never lands outside the responses folder. When that is no plain name either,
    // there is no name to answer under that its client could have meant.
    const QString base = isPlainResponseName(response.id) ? response.id : file.baseName;
    if (!isPlainResponseName(base)) {
        Log::line(QStringLiteral("Orvex tool bridge did not answer a request file without a plain name"));
        emit requestAnswered(response.id);
        return;
    }
    const QString name = base + QLatin1String(requestExtension);
    const QDateTime abandonedAt = QDateTime::currentDateTimeUtc().addMSecs(
        qint64(std::min(file.timeoutSeconds, double(maxClientTimeoutSeconds)) * 1000.0) + responseGraceMilliseconds);
    QString error;
    QString link;
    if (!m_responses->write(name, response.encoded(), abandonedAt, &error, &link)) {
        Log::line(QStringLiteral("Orvex tool bridge failed to write response: ") + error);
        if (!link.isEmpty())
            noteRefusedFolder(error, link);
    }
    emit requestAnswered(response.id);
}

void TerminalToolBridge::noteRefusedFolder(const QString &refusal, const QString &link)
{
    // Noted once when found, not at every look while it stays.
    if (refusal == m_refusedFolder)
        return;
    m_refusedFolder = refusal;
    if (!link.isEmpty())
        TerminalToolAccess::recordRefusedLink(link);
    else if (!refusal.isEmpty())
        Log::line(QStringLiteral("Orvex tool bridge refused a folder: ") + refusal);
}

void TerminalToolBridge::writeState()
{
    if (!m_workspace)
        return;
    TerminalToolState state;
    state.version = QString::fromLatin1(AppVersion::current);
    state.snapshotSequence = ++m_snapshotSequence;
    state.updatedAt = QDateTime::currentDateTimeUtc();
    if (const TerminalSession *selected = m_workspace->selectedSession())
        state.selectedTabID = selected->id();
    state.tabs = m_workspace->toolTabSnapshots(maxHistoryCharacters);
    state.sessionTunnelPresets = m_workspace->sessionTunnelPresets();
    queueStateWrite(std::move(state));
}

void TerminalToolBridge::queueStateWrite(TerminalToolState state)
{
    bool queued = false;
    {
        std::lock_guard lock(m_stateMutex);
        queued = m_pendingState != nullptr;
        m_pendingState = std::make_unique<TerminalToolState>(std::move(state));
    }
    // A write already waiting picks up this newer state; the last state built is the last
    // one written.
    if (queued)
        return;
    m_stateWriteQueue.async([this] {
        std::unique_ptr<TerminalToolState> next;
        {
            std::lock_guard lock(m_stateMutex);
            next = std::move(m_pendingState);
        }
        if (!next)
            return;
        const QByteArray data = next->encoded();
        QString error;
        if (!TerminalToolPaths::writePrivateFile(TerminalToolPaths::rootPath(), QStringLiteral("state.json"), data, &error))
            Log::line(QStringLiteral("Orvex tool bridge failed to write state: ") + error);
    });
}

void TerminalToolBridge::waitForStateWrites() { m_stateWriteQueue.waitUntilIdle(); }
