/*
 * Offers the selected tab as the target for route commands: canStage decides from the current
 * selection, and stage checks it again before typing.
 */
#include "sidebar/WorkspaceRouteCommandStager.h"

#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"

WorkspaceRouteCommandStager::WorkspaceRouteCommandStager(TerminalWorkspace &workspace, QObject *parent)
    : SSHRouteCommandStager(parent)
    , m_workspace(&workspace)
{
    // The answer of canStage depends on which tab is selected, so both signals are passed on as
    // canStageChanged.
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &SSHRouteCommandStager::canStageChanged);
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &SSHRouteCommandStager::canStageChanged);
}

bool WorkspaceRouteCommandStager::canStage() const
{
    const TerminalSession *session = m_workspace ? m_workspace->selectedSession() : nullptr;
    return session && !session->launchConfiguration().isSsh();
}

std::optional<QString> WorkspaceRouteCommandStager::stage(const QString &command)
{
    if (!canStage())
        return L10n::string(QStringLiteral("ssh.diagnostic_plan.stage.requires_local"));
    // canStage has just shown that the workspace and its selected session exist, so neither is
    // tested again.
    if (const std::optional<TerminalTypingRefusal> refusal = m_workspace->selectedSession()->typeForUser(command))
        return localizedDescription(*refusal);
    return std::nullopt;
}
