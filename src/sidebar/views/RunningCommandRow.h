#pragma once

#include "records/TerminalCommandBlock.h"
#include "sidebar/views/TaskPanelCard.h"

#include <QPointer>

class ClampedLabel;
class QLabel;
class TerminalSession;

// A command that still runs in some tab: the tab's title and the start time, the command (at
// most three lines, selectable), the folder it started in and how much it has printed. The
// title follows the tab.
class RunningCommandRow : public TaskPanelCard
{
    Q_OBJECT

public:
    RunningCommandRow(TerminalSession &tab, const TerminalCommandBlock &block, TerminalVisualSkin skin,
                      QWidget *parent = nullptr);

    const TerminalCommandBlock &block() const { return m_block; }
    // The block as it is now (its output grows while it runs).
    void updateBlock(const TerminalCommandBlock &block);
    QString tabTitle() const;
    QString startTime() const;
    ClampedLabel *commandLabel() const { return m_command; }
    // The folder's last component; empty when the block has no folder.
    QString folderText() const;
    QString outputCountText() const;

    // "HH:mm:ss" in local time.
    static QString formatStartTime(const QDateTime &startedAt);

private:
    void refreshTitle();

    QPointer<TerminalSession> m_tab;
    TerminalCommandBlock m_block;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    ClampedLabel *m_command = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_output = nullptr;
};
