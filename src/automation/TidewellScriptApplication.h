#pragma once

#include "automation/TidewellScriptError.h"

#include <QByteArray>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class TerminalSession;
class TidewellScriptingRegistry;
class TidewellScriptTab;

// The application on the session bus (interface "app.tidewell.Tidewell"): its tabs, the
// selected tab, the input switch, and the seven commands. Failures answer with the error
// names and numbers of TidewellScriptError.
//
// WriteText, SendKey, PlayShortcut and Execute type into tabs and work only while the user
// lets scripts type (the bus cannot tell who asks). Commands that type wait up to 3 s for a
// tab's process to start, and Execute waits for the command it typed to finish; they answer
// later (delayed replies), so the window never waits for them. Callers set their own reply
// time-out, above Execute's "timeout" for Execute.
class TidewellScriptApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tidewell.Tidewell")
    Q_PROPERTY(QList<QDBusObjectPath> Tabs READ tabs)
    Q_PROPERTY(QDBusObjectPath SelectedTab READ selectedTab WRITE setSelectedTab)
    Q_PROPERTY(bool ScriptInputAllowed READ scriptInputAllowed)

public:
    // A tab's process gets this long to start before input is sent anyway (and refused).
    static constexpr int processStartWaitMilliseconds = 3000;
    static constexpr int processStartCheckMilliseconds = 50;
    // Execute looks for its finished command this often, and reports it on the second look.
    static constexpr int executePollMilliseconds = 250;

    TidewellScriptApplication(TidewellScriptingRegistry &registry, QObject *parent = nullptr);

    QList<QDBusObjectPath> tabs() const;
    // "/" when there is no tab.
    QDBusObjectPath selectedTab() const;
    // A path of one of the tabs selects it; any other path does nothing.
    void setSelectedTab(const QDBusObjectPath &path);
    bool scriptInputAllowed() const;

public slots:
    // The tab is a tab path (o), a position from 1 (a number or digits) or a tab identifier
    // (exact text). Options: "skipConfirmation" (b).
    void CloseTab(const QDBusVariant &tab, const QVariantMap &options);
    // Options: "directory" (s; "~" is the home folder). Answers the new tab's path.
    QDBusObjectPath CreateTab(const QVariantMap &options);
    // The saved profile by display name (exact first, then ignoring case).
    QDBusObjectPath OpenSSHProfile(const QString &name);
    // Options: "targetTab" (o), "newline" (b, default true: a carriage return follows).
    void WriteText(const QString &text, const QVariantMap &options);
    // Options: "targetTab" (o).
    void SendKey(const QString &key, const QVariantMap &options);
    // Options: "targetTab" (o).
    void PlayShortcut(const QString &title, const QVariantMap &options);
    // Types the command line and a carriage return, then answers once the tab's first new
    // command block has finished: "succeeded" (b), "exitCode" (i), "commandOutput" (s, masked
    // for secrets), "durationSeconds" (d). Options: "targetTab" (o), "timeout" (integer seconds: 120 when
    // absent, 1 to 3600).
    QVariantMap Execute(const QString &commandLine, const QVariantMap &options);

private:
    using SendDone = std::function<void(const std::optional<TidewellScriptError> &)>;

    void fail(const TidewellScriptError &error);
    // Opens the saved profile of that display name and gives its tab's path, or why not.
    std::optional<TidewellScriptError> openProfileNamed(const QString &name, QDBusObjectPath *path);
    void fail(TidewellScriptError::Code code, const QString &argument = {});
    // The "targetTab" option's tab, else the selected tab; null when there is none, with
    // -31001 sent naming the target the script gave ("selected" when it gave none).
    TerminalSession *resolveTargetTab(const QVariantMap &options);
    TerminalSession *resolveDirectParameterTab(const QVariant &value) const;
    // Waits for the tab's process (up to 3 s), sends through the checked path and selects the
    // tab; `done` gets the failure, if any. The reply to the current call is delayed.
    void sendInputToTab(const QByteArray &bytes, TerminalSession *session, SendDone done);
    QDBusObjectPath selectedTabPath();

    TidewellScriptingRegistry &m_registry;
};
