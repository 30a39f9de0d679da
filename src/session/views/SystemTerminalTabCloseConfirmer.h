#pragma once

#include "session/TerminalTabCloseConfirming.h"

#include <QString>

class QWidget;
class UserDefaults;

// Asks in a modal warning before a tab with a running process closes, with a "do not ask
// again" box whose choice is kept in the user defaults. Tabs whose process has ended, or
// never started, close without a question.
class SystemTerminalTabCloseConfirmer : public TerminalTabCloseConfirming
{
public:
    static inline const QString skipKey = QStringLiteral("terminal.skipRunningTabCloseConfirmation");

    explicit SystemTerminalTabCloseConfirmer(UserDefaults &defaults, QWidget *parent = nullptr);

    bool confirmClose(TerminalSession &session) override;

private:
    UserDefaults &m_defaults;
    QWidget *m_parent;
};
