#pragma once

#include "ssh/TerminalEnvironmentKind.h"

#include <QLabel>

// The coloured label of an environment (local, DEV, STAGE, PROD): its short name in small
// bold type on a tint of its colour, with the environment's full name as help.
class EnvironmentBadge : public QLabel
{
    Q_OBJECT

public:
    explicit EnvironmentBadge(TerminalEnvironmentKind environment, QWidget *parent = nullptr);

    TerminalEnvironmentKind environment() const { return m_environment; }
    void setEnvironment(TerminalEnvironmentKind environment);

    // The text and fill colours of an environment.
    static QColor foreground(TerminalEnvironmentKind environment, const QPalette &palette);
    static QColor background(TerminalEnvironmentKind environment, const QPalette &palette);

private:
    TerminalEnvironmentKind m_environment;
};
