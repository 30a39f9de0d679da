/*
 * Answers the calls scripts make over the session bus and turns them into actions on the
 * workspace. The typing commands check the input switch and resolve their target tab first.
 * WriteText, SendKey and Execute then go through sendInputToTab(), which may have to wait for the
 * tab's process and reports through a callback; they therefore delay the reply and keep copies of
 * the connection and the message to answer with. Execute goes a step further and leaves an
 * ExecuteWatch polling for the finished command.
 */
#include "automation/TidewellScriptApplication.h"

#include "automation/NameLookup.h"
#include "automation/TerminalToolInput.h"
#include "automation/TidewellScriptTab.h"
#include "automation/TidewellScriptingPolicy.h"
#include "automation/TidewellScriptingRegistry.h"
#include "session/TerminalHostControlling.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {

using Code = TidewellScriptError::Code;

// Upper case without braces. CloseTab compares a given identifier with exactly this form, so the
// same identifier in lower case finds no tab.
QString identifierText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// A value of any other type counts as absent, so the text "true" or the number 1 leaves the
// caller's default in force.
std::optional<bool> boolOption(const QVariantMap &options, const QString &key)
{
    const QVariant value = options.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

// D-Bus has integers of several widths and signs, and a script sends whichever its binding picks,
// so all of them are taken. Doubles, booleans and text count as absent.
std::optional<qint64> integerOption(const QVariantMap &options, const QString &key)
{
    const QVariant value = options.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // An unsigned value above the signed range is cut to the largest qint64; a plain
        // conversion would make it negative.
        return qint64(std::min<qulonglong>(value.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    default:
        return std::nullopt;
    }
}

// A path given as an object path or as text.
std::optional<QString> pathValue(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // Text is a path only with a leading slash, so that a position or an identifier given as text
    // is left for resolveDirectParameterTab() to read.
    if (value.typeId() == QMetaType::QString && value.toString().startsWith(QLatin1Char('/')))
        return value.toString();
    return std::nullopt;
}

// What a script gave as its target tab, for the error that says it names no tab.
QString targetText(const QVariant &value)
{
    if (const std::optional<QString> path = pathValue(value))
        return *path;
    const QString text = value.toString();
    if (!text.isEmpty())
        return text;
    // A value without a text form, such as a map, is named by its type. An empty string ends here
    // too and is reported as "QString".
    return QString::fromLatin1(value.typeName() ? value.typeName() : "?");
}

// Expands only the user's own home: "~/src" becomes the home path followed by "/src" (mid(1) keeps
// the slash), while "~name/src" stays as it is. Blank text gives an empty result, which CreateTab
// takes as no directory.
QString expandedDirectory(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == u"~")
        return QDir::homePath();
    if (trimmed.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + trimmed.mid(1);
    return trimmed;
}


QVariantMap executeResult(const TerminalCommandBlock &block)
{
    QString output = block.outputTail;
    // A D-Bus string cannot carry a zero character, so each one becomes a space before the reply
    // is built.
    output.replace(QChar(0), QLatin1Char(' '));
    const std::optional<qint64> duration = block.durationMilliseconds();
    return {
        {QStringLiteral("succeeded"), block.exitCode.has_value() && *block.exitCode == 0},
        {QStringLiteral("exitCode"), int(block.exitCode.value_or(-1))},
        // Masked as every text the bus hands out (see TidewellScriptTab).
        {QStringLiteral("commandOutput"), RunbookSensitiveRedactor::redact(output.trimmed())},
        {QStringLiteral("durationSeconds"), duration ? double(*duration) / 1000.0 : -1.0},
    };
}

// Waits for the first command block of the tab that was not there before and has finished,
// and reports it on the second look that sees it (so its output has settled).
class ExecuteWatch : public QObject
{
public:
    using Done = std::function<void(const std::optional<QVariantMap> &, const std::optional<TidewellScriptError> &)>;

    // Keeps the tab's identifier and not a pointer, because the tab can close between two looks.
    // The deadline and the timer both start here, so the first look comes one interval after
    // construction.
    ExecuteWatch(TidewellScriptingRegistry &registry, const QUuid &target, QSet<QUuid> baseline, double timeoutSeconds,
                 Done done, QObject *parent)
        : QObject(parent)
        , m_registry(registry)
        , m_target(target)
        , m_baseline(std::move(baseline))
        , m_deadline(qint64(timeoutSeconds * 1000))
        , m_done(std::move(done))
    {
        m_timer.setInterval(TidewellScriptApplication::executePollMilliseconds);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ExecuteWatch::poll);
        m_timer.start();
    }

private:
    // One look at the tab, which is searched afresh by its identifier among the window's and the
    // detached tabs. The look ends in one of three ways: keep waiting, note a finished block for
    // the next look, or finish with a result or an error.
    void poll()
    {
        const TerminalSession *tab = nullptr;
        if (const TerminalWorkspace *workspace = m_registry.workspace()) {
            for (const TerminalSession *candidate : workspace->tabs() + workspace->detachedTabs()) {
                if (candidate->id() == m_target)
                    tab = candidate;
            }
        }
        if (!tab)
            return finish(std::nullopt, TidewellScriptError::make(Code::tabNotFound, identifierText(m_target)));
        const TerminalCommandBlock *candidate = nullptr;
        for (const TerminalCommandBlock &block : tab->commandBlocks()) {
            if (!m_baseline.contains(block.id) && block.endedAt) {
                candidate = &block;
                break;
            }
        }
        if (!candidate) {
            // The deadline counts only while no new block has finished. A command first seen
            // finished on a late look still gets its second look and is reported, even past the
            // time-out. Running out of time ends the watching and leaves the command running.
            if (m_deadline.hasExpired())
                finish(std::nullopt, TidewellScriptError::make(Code::timeout));
            return;
        }
        // With looks at 250 and 500 ms and a command that ends at 300, the look at 500 notes the
        // block and the one at 750 reports it.
        if (m_completed == candidate->id)
            return finish(executeResult(*candidate), std::nullopt);
        m_completed = candidate->id;
        // The output gets a whole interval from here to settle, also when this look came late
        // (a busy window): a repeating timer keeps its beat and would look again sooner.
        m_timer.start();
    }

    // The single way out. Stopping the timer keeps poll() from running again before the deferred
    // deletion happens, so `m_done` is called once; deletion is deferred because this runs inside
    // the timer's own signal.
    void finish(const std::optional<QVariantMap> &result, const std::optional<TidewellScriptError> &error)
    {
        m_timer.stop();
        m_done(result, error);
        deleteLater();
    }

    TidewellScriptingRegistry &m_registry;
    QUuid m_target;
    QSet<QUuid> m_baseline;
    QDeadlineTimer m_deadline;
    Done m_done;
    QTimer m_timer;
    // The block the previous look found finished; empty until there is one.
    std::optional<QUuid> m_completed;
};

}  // namespace

TidewellScriptApplication::TidewellScriptApplication(TidewellScriptingRegistry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
}

QList<QDBusObjectPath> TidewellScriptApplication::tabs() const
{
    QList<QDBusObjectPath> paths;
    for (const TidewellScriptTab *tab : m_registry.allScriptTabs())
        paths.append(QDBusObjectPath(tab->path()));
    return paths;
}

QDBusObjectPath TidewellScriptApplication::selectedTab() const
{
    TerminalWorkspace *workspace = m_registry.workspace();
    TerminalSession *selected = workspace ? workspace->selectedSession() : nullptr;
    // An object path cannot be empty in D-Bus, so the root path stands for "no tab". CreateTab and
    // openProfileNamed() test for the same value.
    if (!selected)
        return QDBusObjectPath(QStringLiteral("/"));
    return QDBusObjectPath(m_registry.scriptTab(selected)->path());
}

void TidewellScriptApplication::setSelectedTab(const QDBusObjectPath &path)
{
    if (TidewellScriptTab *tab = m_registry.scriptTabAtPath(path.path()))
        tab->Select();
}

bool TidewellScriptApplication::scriptInputAllowed() const { return m_registry.scriptInputAllowed(); }

// Outside a bus call there is no message to answer, so nothing is sent. After an error reply Qt
// ignores what the slot returns, which lets the commands return an empty value after calling this.
void TidewellScriptApplication::fail(const TidewellScriptError &error)
{
    if (calledFromDBus())
        sendErrorReply(error.errorName(), error.text());
}

void TidewellScriptApplication::fail(TidewellScriptError::Code code, const QString &argument)
{
    fail(TidewellScriptError::make(code, argument));
}

TerminalSession *TidewellScriptApplication::resolveTargetTab(const QVariantMap &options)
{
    const QString key = QStringLiteral("targetTab");
    if (options.contains(key)) {
        // A named tab that is gone, or a value that names no tab, never falls back to the
        // selected tab: the input would reach a tab the script did not mean. The error names
        // what the script asked for.
        const std::optional<QString> path = pathValue(options.value(key));
        const TidewellScriptTab *tab = path ? m_registry.scriptTabAtPath(*path) : nullptr;
        TerminalSession *session = tab ? tab->session() : nullptr;
        if (!session)
            fail(Code::tabNotFound, targetText(options.value(key)));
        return session;
    }
    TerminalWorkspace *workspace = m_registry.workspace();
    TerminalSession *session = workspace ? workspace->selectedSession() : nullptr;
    if (!session)
        fail(Code::tabNotFound, QStringLiteral("selected"));
    return session;
}

// Reads CloseTab's parameter as a path, then as a position, then as an identifier. Unlike
// resolveTargetTab() it sends no error and never falls back to the selected tab; the caller
// reports a null result.
TerminalSession *TidewellScriptApplication::resolveDirectParameterTab(const QVariant &value) const
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return nullptr;
    if (const std::optional<QString> path = pathValue(value)) {
        const TidewellScriptTab *tab = m_registry.scriptTabAtPath(*path);
        return tab ? tab->session() : nullptr;
    }
    QString text;
    // Numbers go on as their decimal text, so 2 and "2" are treated alike below.
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else if (value.canConvert<qlonglong>() && value.typeId() != QMetaType::Bool)
        text = value.toString();
    if (text.isEmpty())
        return nullptr;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QList<TerminalSession *> tabs = workspace->tabs() + workspace->detachedTabs();
    // Text made of digits is a position and is never tried as an identifier. Positions count the
    // window's tabs first and then the detached ones: with three and one of them, "4" is the
    // detached tab, while "0" and "5" name none. A number too large for the conversion clears `ok`
    // and names none either.
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong position = text.toLongLong(&ok);
        return ok && position >= 1 && position <= tabs.size() ? tabs.at(position - 1) : nullptr;
    }
    for (TerminalSession *tab : tabs) {
        if (identifierText(tab->id()) == text)
            return tab;
    }
    return nullptr;
}

// Calls `done` before returning when the process already runs, and otherwise from a timer. Callers
// must be ready for both, so they copy what the answer needs into `done`.
void TidewellScriptApplication::sendInputToTab(const QByteArray &bytes, TerminalSession *session, SendDone done)
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return done(TidewellScriptError::make(Code::noWorkspace));
    session->startProcessIfNeeded();
    // Becomes null when the session is deleted, which the timer and the attempt below check before
    // using it.
    const QPointer<TerminalSession> tab(session);
    const auto attempt = [this, tab, bytes, done] {
        // Asked for again because the attempt may run up to about three seconds after the call.
        TerminalWorkspace *workspace = m_registry.workspace();
        if (!workspace)
            return done(TidewellScriptError::make(Code::noWorkspace));
        // This starting value is what the script is told when the tab or its host is gone and
        // sendInputChecked() was never reached.
        TerminalToolError error{TerminalToolError::Kind::processUnavailable, {}};
        TerminalHostControlling *host = tab ? tab->controller() : nullptr;
        // The host may ask the user about the input (a dangerous command); the tab can close
        // meanwhile.
        if (!host || !host->sendInputChecked(bytes, &error) || !tab)
            return done(TidewellScriptError::sendFailed(error.localizedDescription()));
        // A detached tab is not selectable in the window: its panel shows the input.
        if (!workspace->isDetached(tab))
            workspace->setSelectedID(tab->id());
        done(std::nullopt);
    };
    if (session->isProcessRunning())
        return attempt();
    auto *wait = new QTimer(this);
    auto *clock = new QElapsedTimer;
    clock->start();
    wait->setInterval(processStartCheckMilliseconds);
    // Waiting goes on only while the tab exists, its process has not started and fewer than 3000
    // ms have passed. When any of these no longer holds the input is tried regardless, and
    // attempt() finds out whether it can be sent.
    connect(wait, &QTimer::timeout, this, [wait, clock, tab, attempt] {
        if (tab && !tab->isProcessRunning() && clock->elapsed() < processStartWaitMilliseconds)
            return;
        // The timer stops before attempt(): the host may ask the user there, and a timer still
        // ticking meanwhile could start a second attempt and use the deleted clock.
        wait->stop();
        wait->deleteLater();
        delete clock;
        attempt();
    });
    wait->start();
}

void TidewellScriptApplication::CloseTab(const QDBusVariant &tab, const QVariantMap &options)
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return fail(Code::noWorkspace);
    const QVariant value = tab.variant();
    TerminalSession *session = resolveDirectParameterTab(value);
    if (!session) {
        // The error repeats what the script gave; a value that yields no text is called "missing".
        QString description = value.typeId() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                                                : value.toString();
        return fail(Code::tabNotFound, description.isEmpty() ? QStringLiteral("missing") : description);
    }
    // Any program on the bus may ask: only one the user let type into tabs may also end their
    // running work unasked; for the others the close asks as the user's own does.
    const bool force =
        boolOption(options, QStringLiteral("skipConfirmation")).value_or(false) && scriptInputAllowed();
    if (!workspace->closeTab(session, force))
        fail(Code::closeCancelled);
}

QDBusObjectPath TidewellScriptApplication::CreateTab(const QVariantMap &options)
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace) {
        fail(Code::noWorkspace);
        return {};
    }
    // Stays unset when the option is absent, not a string or blank, and newTab() is then given no
    // directory.
    std::optional<QString> directory;
    if (const QVariant value = options.value(QStringLiteral("directory")); value.typeId() == QMetaType::QString) {
        const QString expanded = expandedDirectory(value.toString());
        if (!expanded.isEmpty())
            directory = expanded;
    }
    workspace->newTab(directory);
    // The answer is the path of the selected tab, so it relies on newTab() selecting the tab it
    // opens.
    const QDBusObjectPath path = selectedTabPath();
    if (path.path() == u"/")
        fail(Code::noWorkspace);
    return path;
}

QDBusObjectPath TidewellScriptApplication::OpenSSHProfile(const QString &name)
{
    const QString trimmed = name.trimmed();
    SSHConnectionStore *store = m_registry.sshStore();
    // Only a call that can still succeed waits for the store. Without a workspace or with a blank
    // name it goes straight to openProfileNamed(), which refuses it at once.
    if (m_registry.workspace() && !trimmed.isEmpty() && store && store->isLoading()) {
        // Answered once the saved profiles are read: the window goes on meanwhile.
        const bool fromBus = calledFromDBus();
        if (fromBus)
            setDelayedReply(true);
        store->whenLoaded(this, [this, trimmed, fromBus, bus = fromBus ? connection() : QDBusConnection(QString()),
                                 call = fromBus ? message() : QDBusMessage()] {
            QDBusObjectPath path;
            const std::optional<TidewellScriptError> error = openProfileNamed(trimmed, &path);
            if (fromBus)
                bus.send(error ? call.createErrorReply(error->errorName(), error->text()) : call.createReply(QVariant::fromValue(path)));
        });
        // When the call came from the bus, the delayed reply keeps Qt from sending this empty
        // path.
        return {};
    }
    QDBusObjectPath path;
    if (const std::optional<TidewellScriptError> error = openProfileNamed(trimmed, &path)) {
        fail(*error);
        return {};
    }
    return path;
}

// Hands its failure back instead of calling fail(), because it also runs from whenLoaded(), where
// no bus call is current and fail() would send nothing.
std::optional<TidewellScriptError> TidewellScriptApplication::openProfileNamed(const QString &name, QDBusObjectPath *path)
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return TidewellScriptError::make(Code::noWorkspace);
    if (name.isEmpty())
        return TidewellScriptError::make(Code::emptyInput);
    SSHConnectionStore *store = m_registry.sshStore();
    // The list is held in a local so that the profile found in it stays valid while openTab() uses
    // it. Without a store the list is empty and every name ends as profileNotFound.
    const QList<SSHConnectionProfile> profiles = store ? store->profiles() : QList<SSHConnectionProfile>();
    const SSHConnectionProfile *profile =
        NameLookup::find(profiles, name, [](const SSHConnectionProfile &p) { return p.displayName(); });
    if (!profile)
        return TidewellScriptError::make(Code::profileNotFound, name);
    workspace->openTab(*profile);
    *path = selectedTabPath();
    if (path->path() == u"/")
        return TidewellScriptError::make(Code::noWorkspace);
    return std::nullopt;
}

QDBusObjectPath TidewellScriptApplication::selectedTabPath()
{
    TerminalWorkspace *workspace = m_registry.workspace();
    TerminalSession *selected = workspace ? workspace->selectedSession() : nullptr;
    return QDBusObjectPath(selected ? m_registry.scriptTab(selected)->path() : QStringLiteral("/"));
}

void TidewellScriptApplication::WriteText(const QString &text, const QVariantMap &options)
{
    if (!scriptInputAllowed())
        return fail(Code::inputDisabled);
    TerminalSession *session = resolveTargetTab(options);
    if (!session)
        return;
    // The carriage return is what the Enter key sends. Empty text with it is therefore a bare
    // Enter, while empty text with "newline" false leaves no bytes and is refused as emptyInput.
    const bool newline = boolOption(options, QStringLiteral("newline")).value_or(true);
    QByteArray bytes = text.toUtf8();
    if (newline)
        bytes.append('\r');
    if (bytes.isEmpty())
        return fail(Code::emptyInput);
    // If the process already runs, the callback answers before this slot returns; the flag keeps
    // Qt from sending a reply of its own as well.
    setDelayedReply(true);
    sendInputToTab(bytes, session, [bus = connection(), call = message()](const std::optional<TidewellScriptError> &error) {
        bus.send(error ? call.createErrorReply(error->errorName(), error->text()) : call.createReply());
    });
}

void TidewellScriptApplication::SendKey(const QString &key, const QVariantMap &options)
{
    if (!scriptInputAllowed())
        return fail(Code::inputDisabled);
    TerminalSession *session = resolveTargetTab(options);
    if (!session)
        return;
    const QString name = key.trimmed();
    // A blank name is not looked up and ends as unknownKey, like a name for which
    // TerminalToolInput has no bytes.
    const std::optional<QByteArray> bytes = name.isEmpty() ? std::nullopt : TerminalToolInput::bytes(name);
    if (!bytes)
        return fail(Code::unknownKey, name);
    // The refusals above answer at once; from here on the reply waits for the outcome of the send.
    setDelayedReply(true);
    sendInputToTab(*bytes, session, [bus = connection(), call = message()](const std::optional<TidewellScriptError> &error) {
        bus.send(error ? call.createErrorReply(error->errorName(), error->text()) : call.createReply());
    });
}

// Does not go through sendInputToTab(): the workspace plays the shortcut on the tab, named by its
// identifier text. The reply is not delayed, so the script is answered when this slot returns.
void TidewellScriptApplication::PlayShortcut(const QString &title, const QVariantMap &options)
{
    if (!scriptInputAllowed())
        return fail(Code::inputDisabled);
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return fail(Code::noWorkspace);
    TerminalSession *session = resolveTargetTab(options);
    if (!session)
        return;
    const QString name = title.trimmed();
    const TerminalShortcut *found =
        NameLookup::find(workspace->allShortcuts(), name, [](const TerminalShortcut &s) { return s.title; });
    if (!found)
        return fail(Code::shortcutNotFound, name);
    if (!TidewellScriptingPolicy::canPlayShortcut(*found))
        return fail(Code::shortcutProtected);
    // Copied so that playing does not depend on the list `found` points into staying unchanged.
    const TerminalShortcut shortcut = *found;
    workspace->playShortcutOnTab(shortcut, identifierText(session->id()));
}

QVariantMap TidewellScriptApplication::Execute(const QString &commandLine, const QVariantMap &options)
{
    if (!scriptInputAllowed()) {
        fail(Code::inputDisabled);
        return {};
    }
    TerminalSession *session = resolveTargetTab(options);
    if (!session)
        return {};
    const QString command = commandLine.trimmed();
    if (command.isEmpty()) {
        fail(Code::emptyInput);
        return {};
    }
    // Taken before anything is typed, because the watch treats every block missing from this set
    // as new. A block already in it, even an unfinished one, is never reported as this command's
    // result.
    QSet<QUuid> baseline;
    for (const TerminalCommandBlock &block : session->commandBlocks())
        baseline.insert(block.id);
    // The callback can run after the tab has closed, so it carries the identifier and no pointer.
    const QUuid target = session->id();
    // A time-out that is not an integer, such as the text "60", reaches the policy as if none had
    // been given.
    const double timeout = TidewellScriptingPolicy::executeTimeout(integerOption(options, QStringLiteral("timeout")));
    setDelayedReply(true);
    const QDBusConnection bus = connection();
    const QDBusMessage call = message();
    sendInputToTab(command.toUtf8() + '\r', session,
                   [this, bus, call, target, baseline, timeout](const std::optional<TidewellScriptError> &error) {
        // When the input was not sent no command will finish, so the error is answered here and no
        // watch is created.
        if (error) {
            bus.send(call.createErrorReply(error->errorName(), error->text()));
            return;
        }
        // The time-out counts from the send: waiting for the process is not part of it.
        new ExecuteWatch(m_registry, target, baseline, timeout,
                         [bus, call](const std::optional<QVariantMap> &result, const std::optional<TidewellScriptError> &failure) {
            // finish() is given either a result or a failure, never both or neither, so `result`
            // holds a value whenever `failure` is empty.
            bus.send(failure ? call.createErrorReply(failure->errorName(), failure->text())
                             : call.createReply(QVariant(*result)));
        }, this);
    });
    // Not sent, because the reply is delayed: the script gets its answer from the failed send or
    // from the watch.
    return {};
}
