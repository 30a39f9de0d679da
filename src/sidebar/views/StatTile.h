#pragma once

#include "sidebar/views/TaskPanelCard.h"

class QLabel;

// One statistic of the task panel: the value large, its caption small below it.
class StatTile : public TaskPanelCard
{
    Q_OBJECT

public:
    StatTile(const QString &titleKey, const QString &value, TerminalVisualSkin skin, QWidget *parent = nullptr);

    QString value() const;
    QString title() const;

private:
    QLabel *m_value = nullptr;
    QLabel *m_title = nullptr;
};
