// What the bridge does with each request once it may: the actions and their answers.
#include "automation/TerminalToolBridge.h"

#include "automation/NameLookup.h"
#include "automation/TerminalToolInput.h"
#include "automation/TidewellScriptingPolicy.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConnectionStore.h"

namespace {

// Gives a tab's id in one text form for every answer: upper-case hex digits with dashes and no
// braces, so "{1b4e28ba-...}" becomes "1B4E28BA-...". Clients compare ids as text, so the form
// must stay the same across actions.
QString identifier(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }


}  // namespace

// Picks the handler by the exact, case-sensitive action name. Whether the client may write has to
// be settled before this call, since only the shortcut listing looks at `access` here. The
// workspace is held weakly and the handlers use it directly, so it must still be alive. A handler
// calls `accepted` only once its work has succeeded; until then it leaves through `refusal`, which
// makes exactly one answer per request.
TerminalToolResponse TerminalToolBridge::perform(const TerminalToolRequest &request, const Access &access)
{
    const QString &action = request.action;
    if (action == u"list_shortcuts")
        return listShortcuts(request, access);
    if (action == u"create_tab")
        return createTab(request);
    if (action == u"open_ssh_profile")
        return openSSHProfile(request);
    if (action == u"play_shortcut")
        return playShortcut(request);
    // The three names share one handler, and the name does not limit which fields count. A
    // "send_text" with text "ls" and key "enter" types only the carriage return, because a named
    // key goes before text.
    if (action == u"input" || action == u"send_text" || action == u"send_key")
        return sendInput(request);
    if (action == u"list_session_tunnels")
        return listSessionTunnels(request);
    if (action == u"start_session_tunnel")
        return startSessionTunnel(request);
    if (action == u"stop_session_tunnel")
        return stopSessionTunnel(request);
    // An action added to the service must also get a branch above, or it ends here and is refused
    // with its own name in the message.
    return refusal(request, L10n::format(QStringLiteral("tools.error.unknown_action"), action));
}

// Lists every shortcut, including those that cannot be played. With writing enabled but an
// unverified client, each one is still listed with `canPlay` false. The policy test is the one
// `playShortcut` applies, so the listing and a later play request agree.
TerminalToolResponse TerminalToolBridge::listShortcuts(const TerminalToolRequest &request, const Access &access)
{
    // Listing is open to every client; only `canPlay` depends on its access.
    const bool mayPlay = access.writesEnabled && access.verified;
    QList<TerminalToolShortcutSummary> summaries;
    for (const TerminalShortcut &shortcut : m_workspace->allShortcuts())
        summaries.append(
            TerminalToolShortcutSummary::from(shortcut, mayPlay && TidewellScriptingPolicy::canPlayShortcut(shortcut)));
    TerminalToolResponse response = accepted(request);
    response.message = L10n::format(QStringLiteral("tools.response.shortcuts_listed"), qint64(summaries.size()));
    response.shortcuts = summaries;
    return response;
}

TerminalToolResponse TerminalToolBridge::createTab(const TerminalToolRequest &request)
{
    // `newTab` hands nothing back here, so the tab is looked up as the selected one. This depends
    // on the workspace selecting the tab it opens; otherwise the answer would carry another tab's
    // id.
    m_workspace->newTab(request.directory);
    const TerminalSession *tab = m_workspace->selectedSession();
    if (!tab)
        return refusal(request, L10n::string(QStringLiteral("tools.error.no_workspace")));
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    response.message = L10n::format(QStringLiteral("tools.response.tab_created"), tab->tabTitle());
    return response;
}

// Opens a saved profile by its display name. A missing or blank name is refused before any lookup,
// so "  " never reaches the name search.
TerminalToolResponse TerminalToolBridge::openSSHProfile(const TerminalToolRequest &request)
{
    const QString name = request.profile.value_or(QString()).trimmed();
    if (name.isEmpty())
        return refusal(request, L10n::string(QStringLiteral("applescript.error.empty_input")));
    // Without a store the list is empty and the request ends as "profile not found". The list is a
    // named local because `profile` points into it and is still used by `openTab` below.
    const QList<SSHConnectionProfile> profiles = m_sshStore ? m_sshStore->profiles() : QList<SSHConnectionProfile>();
    const SSHConnectionProfile *profile =
        NameLookup::find(profiles, name, [](const SSHConnectionProfile &p) { return p.displayName(); });
    if (!profile)
        return refusal(request, L10n::format(QStringLiteral("applescript.error.profile_not_found"), name));
    const QString displayName = profile->displayName();
    // As in `createTab`, the opened tab is taken to be the selected one afterwards.
    m_workspace->openTab(*profile);
    const TerminalSession *tab = m_workspace->selectedSession();
    if (!tab)
        return refusal(request, L10n::string(QStringLiteral("tools.error.no_workspace")));
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    response.message = L10n::format(QStringLiteral("tools.response.ssh_profile_opened"), displayName);
    return response;
}

// Refuses in a fixed order: blank name, unknown name, protected shortcut, then whatever the
// workspace reports. The policy test stands here as well as in the listing, because a client can
// ask for a title without having listed anything.
TerminalToolResponse TerminalToolBridge::playShortcut(const TerminalToolRequest &request)
{
    const QString name = request.shortcut.value_or(QString()).trimmed();
    if (name.isEmpty())
        return refusal(request, L10n::string(QStringLiteral("applescript.error.empty_input")));
    const TerminalShortcut *found =
        NameLookup::find(m_workspace->allShortcuts(), name, [](const TerminalShortcut &s) { return s.title; });
    if (!found)
        return refusal(request, L10n::format(QStringLiteral("applescript.error.shortcut_not_found"), name));
    // Protected input is never typed on a tool's request, whoever asks.
    if (!TidewellScriptingPolicy::canPlayShortcut(*found))
        return refusal(request, L10n::string(QStringLiteral("applescript.error.shortcut_protected")));
    // A copy of its own, so the title in the answer does not depend on what playing does to the
    // workspace's shortcuts.
    const TerminalShortcut shortcut = *found;
    TerminalToolError error;
    const TerminalSession *tab = m_workspace->playShortcutOnTab(shortcut, request.tab, &error);
    if (!tab)
        return refusal(request, error.localizedDescription());
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    response.message = L10n::format(QStringLiteral("tools.response.shortcut_played"), shortcut.title);
    return response;
}

TerminalToolResponse TerminalToolBridge::sendInput(const TerminalToolRequest &request)
{
    // Nothing comes back for an unknown key or when no field is given, and both are refused as
    // empty input. An empty text is different: it yields zero bytes, passes this check and goes on
    // to the workspace.
    const std::optional<QByteArray> bytes = TerminalToolInput::payload(request.text, request.key, request.bytes);
    if (!bytes)
        return refusal(request, L10n::string(QStringLiteral("tools.error.empty_input")));
    TerminalToolError error;
    const QPointer<TerminalSession> tab = m_workspace->sendInput(request.tab, *bytes, &error);
    if (!tab)
        return refusal(request, error.localizedDescription());
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    response.message = L10n::format(QStringLiteral("tools.response.input_sent"), tab->tabTitle());
    return response;
}

TerminalToolResponse TerminalToolBridge::listSessionTunnels(const TerminalToolRequest &request)
{
    QList<TerminalToolSessionTunnelSnapshot> tunnels;
    // Detached tabs are kept apart from the attached ones, so both lists are needed to find every
    // tunnel. Tabs that report no tunnel status are left out of the list and the count.
    for (const TerminalSession *tab : m_workspace->tabs() + m_workspace->detachedTabs()) {
        if (const std::optional<SessionTunnelStatus> status = tab->sessionTunnelStatus())
            tunnels.append({*status});
    }
    TerminalToolResponse response = accepted(request);
    response.message = L10n::format(QStringLiteral("tools.response.session_tunnels_listed"), qint64(tunnels.size()));
    response.sessionTunnels = tunnels;
    return response;
}

TerminalToolResponse TerminalToolBridge::startSessionTunnel(const TerminalToolRequest &request)
{
    // Missing fields become empty text or port 0 rather than being refused one by one; `validated`
    // is the single place that decides what is acceptable. Only the configuration it returns is
    // used from here on, not `requested`.
    const SessionTunnelConfiguration requested{request.tunnelName.value_or(QString()), request.targetHost.value_or(QString()),
                                               request.targetPort.value_or(0), request.localPort.value_or(0)};
    SessionTunnelConfigurationError invalid{};
    const std::optional<SessionTunnelConfiguration> configuration = requested.validated(&invalid);
    if (!configuration)
        return refusal(request, localizedDescription(invalid));
    TerminalToolError toolError;
    std::optional<SessionTunnelStartFailure> failure;
    const TerminalSession *tab = m_workspace->startSessionTunnelOnTab(*configuration, request.tab, &toolError, &failure);
    // Two kinds of failure can come back. A tunnel start failure is the more specific one and wins
    // when set; otherwise the tool error explains why no tab took the request.
    if (!tab)
        return refusal(request, failure ? localizedDescription(*failure) : toolError.localizedDescription());
    // The tab may not report a status yet, in which case the answer shows the tunnel as starting
    // with the validated configuration.
    const SessionTunnelStatus status = tab->sessionTunnelStatus().value_or(SessionTunnelStatus::starting(*configuration));
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    response.sessionTunnel = TerminalToolSessionTunnelSnapshot{status};
    // The endpoint is read from the status, not the request, so the message and the snapshot in
    // the same answer name the same one.
    response.message = L10n::format(QStringLiteral("tools.response.session_tunnel_started"),
                                    TerminalToolSessionTunnelSnapshot::localEndpoint(status.configuration));
    return response;
}

// Asks the tab to stop its tunnel and answers without waiting for the end, which is why the
// message speaks of stopping.
TerminalToolResponse TerminalToolBridge::stopSessionTunnel(const TerminalToolRequest &request)
{
    TerminalToolError error;
    const TerminalSession *tab = m_workspace->stopSessionTunnelOnTab(request.tab, &error);
    if (!tab)
        return refusal(request, error.localizedDescription());
    TerminalToolResponse response = accepted(request);
    response.tabID = identifier(tab->id());
    // The status is read after the stop request. A tab that no longer reports one still gets an
    // accepted answer, only without a snapshot.
    if (const std::optional<SessionTunnelStatus> status = tab->sessionTunnelStatus())
        response.sessionTunnel = TerminalToolSessionTunnelSnapshot{*status};
    response.message = L10n::string(QStringLiteral("tools.response.session_tunnel_stopping"));
    return response;
}
