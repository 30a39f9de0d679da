#pragma once

#include "app/views/TabRowBase.h"

class ElidedLabel;
class EnvironmentBadge;
class QLabel;
class QToolButton;
class ShellBadge;

// A tab in the expanded sidebar: status dot, title with its selection key, a detail line with
// the shell badge and the folder or host, the environment badge of an SSH profile, and a
// close button that shows only while the pointer is over the row.
class TabRowView : public TabRowBase
{
    Q_OBJECT

public:
    TabRowView(TerminalSession &tab, TerminalVisualSkin skin, QWidget *parent = nullptr);

    bool isHovering() const { return m_isHovering; }
    ElidedLabel *titleLabel() const { return m_title; }
    QLabel *shortcutLabel() const { return m_shortcut; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    ShellBadge *shellBadge() const { return m_shellBadge; }
    EnvironmentBadge *environmentBadge() const { return m_environment; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void refresh() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    bool m_isHovering = false;
    ElidedLabel *m_title = nullptr;
    QLabel *m_shortcut = nullptr;
    QWidget *m_detailLine = nullptr;
    ShellBadge *m_shellBadge = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    EnvironmentBadge *m_environment = nullptr;
    QToolButton *m_close = nullptr;
};
