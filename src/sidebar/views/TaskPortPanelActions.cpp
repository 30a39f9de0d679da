// The task panel's actions: a port's address opened or copied, and diagnostic commands typed
// into the selected tab for the user to run.

#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>

void TaskPortPanelView::openLocalURL(const LocalListeningPort &port)
{
    const std::optional<QUrl> url = port.url();
    if (!url)
        return;
    QDesktopServices::openUrl(*url);
    setMessage(L10n::format(QStringLiteral("task_panel.opened_url"), url->toString()));
}

void TaskPortPanelView::copyEndpoint(const LocalListeningPort &port)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(port.endpoint);
    setMessage(L10n::string(QStringLiteral("task_panel.copied_endpoint")));
}

void TaskPortPanelView::stageLocalKill(qint32 pid)
{
    if (!m_workspace)
        return;
    // The ports belong to this computer: only a local shell may get the kill.
    TerminalSession *selected = m_workspace->selectedSession();
    if (!selected || selected->launchConfiguration().isSsh()) {
        setMessage(L10n::string(QStringLiteral("task_panel.local_kill_requires_local_tab")));
        return;
    }
    QString refusal;
    if (PanelCommandStaging::stage(*m_workspace, PanelCommandStaging::localKillCommand(pid), &refusal))
        setMessage(L10n::format(QStringLiteral("task_panel.kill_staged"), pid));
    else if (!refusal.isEmpty())
        setMessage(refusal);
}

void TaskPortPanelView::stagePortScan()
{
    QString refusal;
    if (m_workspace && PanelCommandStaging::stage(*m_workspace, PanelCommandStaging::portScanCommand(), &refusal))
        setMessage(L10n::string(QStringLiteral("task_panel.command_staged")));
    else if (!refusal.isEmpty())
        setMessage(refusal);
}

void TaskPortPanelView::stageProcessList()
{
    QString refusal;
    if (m_workspace && PanelCommandStaging::stage(*m_workspace, PanelCommandStaging::processListCommand(), &refusal))
        setMessage(L10n::string(QStringLiteral("task_panel.command_staged")));
    else if (!refusal.isEmpty())
        setMessage(refusal);
}

void TaskPortPanelView::stagePIDCommand(PIDCommandKind kind)
{
    // The number is checked first, so a bad PID is reported even without a tab.
    const std::optional<qint64> pid = PanelCommandStaging::parsePID(m_pidField->text());
    if (!pid) {
        setMessage(L10n::string(QStringLiteral("task_panel.invalid_pid")));
        return;
    }
    QString refusal;
    if (m_workspace && PanelCommandStaging::stage(*m_workspace, PanelCommandStaging::pidCommand(kind, *pid), &refusal))
        setMessage(L10n::string(QStringLiteral("task_panel.command_staged")));
    else if (!refusal.isEmpty())
        setMessage(refusal);
}
