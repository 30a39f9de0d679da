#pragma once

#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

class TidewellScriptApplication;
class TidewellScriptTab;

// Scripting over the session bus: the application object at `applicationPath` and one object
// per tab under `tabPathPrefix`, both on the well-known name of the application. The main
// window records its workspace, preferences and SSH store here (held weakly); until then, and
// after the workspace ends, the objects answer as if there were no workspace. Main thread only.
class TidewellScriptingRegistry : public QObject
{
    Q_OBJECT

public:
    static constexpr char applicationPath[] = "/app/tidewell/Tidewell";
    static constexpr char tabPathPrefix[] = "/app/tidewell/Tidewell/tabs/";

    // The application's registry, on the session bus.
    static TidewellScriptingRegistry &shared();

    explicit TidewellScriptingRegistry(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TidewellScriptingRegistry() override;

    // Puts the application object on the bus and takes `serviceName`; false (and a log line)
    // when there is no bus or another program holds the name. Once is enough.
    bool publish(const QString &serviceName);
    bool isPublished() const { return m_published; }

    // Records the window's services, replacing earlier ones, and puts its tabs on the bus.
    void registerServices(TerminalWorkspace *workspace, TerminalPreferences *preferences, SSHConnectionStore *sshStore);

    TerminalWorkspace *workspace() const { return m_workspace; }
    TerminalPreferences *preferences() const { return m_preferences; }
    SSHConnectionStore *sshStore() const { return m_sshStore; }
    QDBusConnection bus() const { return m_bus; }

    // Whether scripts may type into tabs: the preferences' switch; allowed while none are
    // recorded.
    bool scriptInputAllowed() const;

    // One object per tab of the workspace in tab order, the same object for the same tab
    // every time; objects of closed tabs are dropped (and leave the bus). Empty without a
    // workspace, which leaves the cache as it is.
    QList<TidewellScriptTab *> allScriptTabs();
    // The object of one tab; made (and put on the bus) when there is none yet.
    TidewellScriptTab *scriptTab(TerminalSession *session);
    // The cached object at a bus path; null for any other path.
    TidewellScriptTab *scriptTabAtPath(const QString &path) const;

    // "/app/tidewell/Tidewell/tabs/<identifier with '_' for '-'>".
    static QString tabPath(const QUuid &id);

private:
    TidewellScriptTab *makeScriptTab(TerminalSession *session);
    void dropScriptTab(const QUuid &id);

    QDBusConnection m_bus;
    bool m_published = false;
    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    QPointer<SSHConnectionStore> m_sshStore;
    QMetaObject::Connection m_tabsConnection;
    QHash<QUuid, TidewellScriptTab *> m_tabObjectCache;
    TidewellScriptApplication *m_application = nullptr;
};
