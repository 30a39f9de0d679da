#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "ssh/TerminalEnvironmentKind.h"

#include <QLabel>

class QPainter;

// The coloured label of an environment (local, DEV, STAGE, PROD): its short name in small
// bold type on a tint of its colour, readable on it in the skin, with the environment's full
// name as help.
class EnvironmentBadge : public QLabel
{
    Q_OBJECT

public:
    EnvironmentBadge(TerminalEnvironmentKind environment, TerminalVisualSkin skin, QWidget *parent = nullptr);

    TerminalEnvironmentKind environment() const { return m_environment; }
    void setEnvironment(TerminalEnvironmentKind environment);
    void setSkin(TerminalVisualSkin skin);

    // The text and fill colours of an environment.
    static QColor foreground(TerminalEnvironmentKind environment, const QPalette &palette);
    static QColor background(TerminalEnvironmentKind environment, const QPalette &palette);

    // The same badge drawn without a widget (in rows a list draws), its type made from `base`
    // as the label's is from its own, and its text readable on its fill in the skin.
    static QSize paintedSize(TerminalEnvironmentKind environment, const QFont &base);
    static void paint(QPainter &painter, const QRect &rect, TerminalEnvironmentKind environment,
                      TerminalVisualSkin skin, const QFont &base);

private:
    void applyColours();

    TerminalEnvironmentKind m_environment;
    TerminalVisualSkin m_skin;
};
