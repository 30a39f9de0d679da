#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QKeyEvent;

// Moving the shell's cursor to the start or end of the command line, by sending the control
// byte the line editors know (Ctrl-A, Ctrl-E).
enum class TerminalLineNavigationAction { lineStart, lineEnd };

QByteArray inputBytes(TerminalLineNavigationAction action);

// Line start is tried first; texts that do not parse never match.
std::optional<TerminalLineNavigationAction> matchingLineNavigation(quint64 eventModifiers,
                                                                    const std::optional<QString> &keyWord,
                                                                    const QString &lineStartBinding,
                                                                    const QString &lineEndBinding);
// The same for a key press.
std::optional<TerminalLineNavigationAction> matchingLineNavigation(const QKeyEvent &event,
                                                                    const QString &lineStartBinding,
                                                                    const QString &lineEndBinding);
