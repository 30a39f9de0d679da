#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class TerminalSession;

// The banner at the bottom of the terminal pane over an SSH tab whose connection has ended (or
// could not be made): what happened, and a button that connects again.
class SSHReconnectOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit SSHReconnectOverlay(TerminalVisualSkin skin, QWidget *parent = nullptr);

    TerminalSession *tab() const { return m_tab; }
    // Follows the tab; its texts say whether its last connection came up.
    void setTab(TerminalSession *tab);
    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; }
    void setSkin(TerminalVisualSkin skin);
    QPushButton *reconnectButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TerminalSession> m_tab;
    TerminalVisualSkin m_skin;
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_button = nullptr;
};
