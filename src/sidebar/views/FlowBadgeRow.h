#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QStringList>
#include <QWidget>

// The achievement badges of the task panel: capsules that wrap onto further rows, 6 points
// apart. Without badges it takes no room.
class FlowBadgeRow : public QWidget
{
    Q_OBJECT

public:
    FlowBadgeRow(const QStringList &achievements, TerminalVisualSkin skin, QWidget *parent = nullptr);

    QStringList achievements() const { return m_achievements; }

private:
    QStringList m_achievements;
};
