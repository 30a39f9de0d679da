#pragma once

#include "intelligence/LearnedCommandRecord.h"
#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

#include <functional>

class QMenu;
class SidebarRowButton;

// One learned command in the sidebar: its symbol (a pin while pinned), the command and where
// it runs, each cut in the middle to fit, and a play mark, on a rounded plate. A click runs
// it; its context menu pins or unpins, hides, forgets or blacklists it.
class LearnedCommandRow : public QWidget
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const LearnedCommandRecord &)> run;
        std::function<void(const LearnedCommandRecord &)> togglePin;
        std::function<void(const LearnedCommandRecord &)> dismiss;
        std::function<void(const LearnedCommandRecord &)> forget;
        std::function<void(const LearnedCommandRecord &)> blacklist;
    };

    LearnedCommandRow(const LearnedCommandRecord &record, TerminalVisualSkin skin, Actions actions,
                      QWidget *parent = nullptr);

    const LearnedCommandRecord &record() const { return m_record; }
    SidebarRowButton *button() const { return m_button; }
    QString symbolName() const;
    // The context menu, built afresh for the record.
    QMenu *makeMenu(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    LearnedCommandRecord m_record;
    TerminalVisualSkin m_skin;
    Actions m_actions;
    SidebarRowButton *m_button = nullptr;
};
