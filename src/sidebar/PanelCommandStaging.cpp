/*
 * Builds shell command lines as text and types them into the selected terminal session. parsePID
 * turns typed text into a number that pidCommand can place in a command, and stage hands finished
 * text to the session and passes on a refusal. stage is the one function here that touches the
 * workspace; the others depend on their arguments alone.
 */
#include "sidebar/PanelCommandStaging.h"

#include "session/TerminalWorkspace.h"

#include <algorithm>

namespace PanelCommandStaging {

QString portScanCommand()
{
    // The tool is picked when the line runs, by the shell in the tab. netstat options differ
    // between systems: when -ltnp fails, its error text is hidden and -anv, filtered by grep, runs
    // instead.
    return QStringLiteral("if command -v lsof >/dev/null 2>&1; then lsof -nP -iTCP -sTCP:LISTEN; "
                          "elif command -v ss >/dev/null 2>&1; then ss -ltnp; "
                          "elif command -v netstat >/dev/null 2>&1; then netstat -ltnp 2>/dev/null || netstat -anv | grep LISTEN; "
                          "else echo 'No lsof, ss, or netstat found.'; fi");
}

QString processListCommand() { return QStringLiteral("ps -eo pid,ppid,stat,%cpu,%mem,command | head -40"); }

QString pidCommand(PIDCommandKind kind, qint64 pid)
{
    const QString number = QString::number(pid);
    switch (kind) {
    case PIDCommandKind::details:
        return QStringLiteral("ps -p ") + number + QStringLiteral(" -o pid,ppid,stat,%cpu,%mem,etime,command");
    case PIDCommandKind::terminate:
        return QStringLiteral("kill -TERM ") + number;
    case PIDCommandKind::forceKill:
        return QStringLiteral("kill -KILL ") + number;
    }
    return QString();
}

QString localKillCommand(qint32 pid) { return QStringLiteral("kill ") + QString::number(pid); }

std::optional<qint64> parsePID(const QString &text)
{
    const QString trimmed = text.trimmed();
    QStringView digits(trimmed);
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    // Tested by range because QChar::isDigit would also accept digits of other scripts.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return number;
}

bool stage(TerminalWorkspace &workspace, const QString &text, QString *refusal)
{
    TerminalSession *target = workspace.selectedSession();
    // Without a tab, refusal keeps whatever the caller put there.
    if (!target)
        return false;
    if (const std::optional<TerminalTypingRefusal> refused = target->typeForUser(text)) {
        if (refusal)
            *refusal = localizedDescription(*refused);
        return false;
    }
    return true;
}

}  // namespace PanelCommandStaging
