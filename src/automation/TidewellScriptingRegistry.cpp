/*
 * Keeps one bus object per workspace tab in step with the workspace, next to a single application
 * object. `registerServices()` and `publish()` may come in either order: tab objects are cached
 * whether or not the registry is published, and `publish()` registers those already there. From
 * then on each `tabsChanged` signal runs `allScriptTabs()`, which drops objects of closed tabs and
 * makes the missing ones. The `m_published` flag decides whether making or dropping an object also
 * touches the bus.
 */
#include "automation/TidewellScriptingRegistry.h"

#include "automation/TidewellScriptApplication.h"
#include "automation/TidewellScriptTab.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(scriptingLog, "tidewell.scripting")

namespace {

// Every public slot and every property of an exported class can be reached from the bus, so adding
// one to such a class widens what scripts can call.
constexpr QDBusConnection::RegisterOptions exported =
    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;

}  // namespace

TidewellScriptingRegistry &TidewellScriptingRegistry::shared()
{
    // Owned by the application object, so its objects leave the bus before the process ends.
    static QPointer<TidewellScriptingRegistry> registry;
    // The application object must exist before the first call, since it becomes the parent that
    // later deletes the registry.
    if (!registry)
        registry = new TidewellScriptingRegistry(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *registry;
}

TidewellScriptingRegistry::TidewellScriptingRegistry(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // QtDBus can send the CommandRecords property only once its list type is registered, so this
    // comes before any tab object is exported.
    qDBusRegisterMetaType<TidewellScriptCommandRecords>();
    m_application = new TidewellScriptApplication(*this, this);
}

TidewellScriptingRegistry::~TidewellScriptingRegistry()
{
    // The tab objects are children and are deleted only after this body, by the QObject base, so
    // their paths can still be read here.
    for (TidewellScriptTab *tab : std::as_const(m_tabObjectCache))
        m_bus.unregisterObject(tab->path());
    if (m_published)
        m_bus.unregisterObject(QString::fromLatin1(applicationPath));
}

bool TidewellScriptingRegistry::publish(const QString &serviceName)
{
    if (m_published)
        return true;
    if (!m_bus.isConnected()) {
        qCWarning(scriptingLog) << "Scripting is not available: no session bus.";
        return false;
    }
    // The object goes on the bus before the name is requested, so a client that sees the name
    // appear already finds the application object.
    if (!m_bus.registerObject(QString::fromLatin1(applicationPath), m_application, exported)) {
        qCWarning(scriptingLog) << "Scripting is not available: the application object could not be registered.";
        return false;
    }
    // Without queueing, a name held by another program is refused at once instead of being handed
    // over later, when the registry would no longer expect it.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCWarning(scriptingLog) << "Scripting is not available: the bus name" << serviceName << "is taken.";
        // Undoes the registration above, so a later `publish()` can start again from the
        // beginning.
        m_bus.unregisterObject(QString::fromLatin1(applicationPath));
        return false;
    }
    // Set before the tabs are handled, because `makeScriptTab()` and `dropScriptTab()` consult it:
    // tabs first made by the call below register themselves.
    m_published = true;
    for (TidewellScriptTab *tab : std::as_const(m_tabObjectCache))
        m_bus.registerObject(tab->path(), tab, exported);
    allScriptTabs();
    return true;
}

void TidewellScriptingRegistry::registerServices(TerminalWorkspace *workspace, TerminalPreferences *preferences,
                                                 SSHConnectionStore *sshStore)
{
    // Cuts the earlier workspace off first, so its tab changes no longer trigger a refresh. On the
    // first call the connection is empty and this does nothing.
    disconnect(m_tabsConnection);
    m_workspace = workspace;
    m_preferences = preferences;
    m_sshStore = sshStore;
    // Every tab is on the bus while it exists, so scripts can address it by its path.
    if (workspace)
        m_tabsConnection = connect(workspace, &TerminalWorkspace::tabsChanged, this, [this] { allScriptTabs(); });
    allScriptTabs();
}

bool TidewellScriptingRegistry::scriptInputAllowed() const
{
    return m_preferences ? m_preferences->appleScriptInputEnabled() : true;
}

QList<TidewellScriptTab *> TidewellScriptingRegistry::allScriptTabs()
{
    QList<TidewellScriptTab *> result;
    if (!m_workspace)
        return result;
    // A detached tab is still the window's tab: listed after the others, its object answers.
    const QList<TerminalSession *> listed = m_workspace->tabs() + m_workspace->detachedTabs();
    QSet<QUuid> live;
    for (const TerminalSession *tab : listed)
        live.insert(tab->id());
    // `keys()` returns a copy, so dropping entries inside the loop is fine. With A and B cached
    // and tabs B and C listed, A is dropped here, then B is reused and C made below.
    for (const QUuid &id : m_tabObjectCache.keys()) {
        if (!live.contains(id))
            dropScriptTab(id);
    }
    for (TerminalSession *tab : listed)
        result.append(scriptTab(tab));
    return result;
}

TidewellScriptTab *TidewellScriptingRegistry::scriptTab(TerminalSession *session)
{
    // The session must not be null. A cached object whose own session has ended is not reused,
    // even when the identifier matches, since it could only answer with defaults.
    if (TidewellScriptTab *cached = m_tabObjectCache.value(session->id()); cached && cached->session())
        return cached;
    // The old object must leave first: the new one has the same path and cache key. With nothing
    // cached this does nothing.
    dropScriptTab(session->id());
    return makeScriptTab(session);
}

TidewellScriptTab *TidewellScriptingRegistry::scriptTabAtPath(const QString &path) const
{
    for (TidewellScriptTab *tab : m_tabObjectCache) {
        if (tab->path() == path)
            return tab;
    }
    return nullptr;
}

QString TidewellScriptingRegistry::tabPath(const QUuid &id)
{
    // A D-Bus path element may hold only letters, digits and underscores, so the identifier's
    // dashes have to be replaced.
    return QString::fromLatin1(tabPathPrefix) +
           id.toString(QUuid::WithoutBraces).toUpper().replace(QLatin1Char('-'), QLatin1Char('_'));
}

TidewellScriptTab *TidewellScriptingRegistry::makeScriptTab(TerminalSession *session)
{
    auto *tab = new TidewellScriptTab(*this, session->id(), session);
    tab->setParent(this);
    m_tabObjectCache.insert(session->id(), tab);
    // Before publishing, the object is only cached. If the registration fails it is logged and the
    // object stays cached and is returned all the same.
    if (m_published && !m_bus.registerObject(tab->path(), tab, exported))
        qCWarning(scriptingLog) << "A tab could not be put on the session bus:" << tab->path();
    return tab;
}

void TidewellScriptingRegistry::dropScriptTab(const QUuid &id)
{
    TidewellScriptTab *tab = m_tabObjectCache.take(id);
    if (!tab)
        return;
    if (m_published)
        m_bus.unregisterObject(tab->path());
    // Deletion waits for the event loop, because the drop may happen while one of the object's own
    // slots, such as `Close()`, is still running.
    tab->deleteLater();
}
