#pragma once

#include <QString>

#include <optional>

class TerminalWorkspace;

// The diagnostic commands the task panel types into a tab without running them: the user
// reads the text on the shell's command line and runs it with Return, or deletes it.
namespace PanelCommandStaging {

// Which command the PID field types.
enum class PIDCommandKind { details, terminate, forceKill };

// Lists the listening TCP ports with lsof, else ss, else netstat.
QString portScanCommand();
// The first 40 lines of the process list, its header included.
QString processListCommand();
QString pidCommand(PIDCommandKind kind, qint64 pid);
// The port row's kill: "kill <pid>".
QString localKillCommand(qint32 pid);
// The PID field's number: blanks around it ignored, an optional sign, ASCII digits only, in
// 64 bits and above 0; none otherwise.
std::optional<qint64> parsePID(const QString &text);

// Types `text` into the selected tab (else the first tab) as typed input, with no line end,
// asking the tab to start its process first. False when there is no tab, and when the tab
// refuses the text (it holds control characters, or a program other than the shell has the
// terminal): then `refusal` says why, for the user.
bool stage(TerminalWorkspace &workspace, const QString &text, QString *refusal = nullptr);

}  // namespace PanelCommandStaging
