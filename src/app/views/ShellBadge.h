#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QLabel>

// The small capsule with a tab's shell name ("zsh"), in the skin's accent colour; it keeps
// its full width when the row is narrow.
class ShellBadge : public QLabel
{
    Q_OBJECT

public:
    ShellBadge(const QString &shellName, TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setShellName(const QString &shellName);
    void setSkin(TerminalVisualSkin skin);

private:
    TerminalVisualSkin m_skin;
};
