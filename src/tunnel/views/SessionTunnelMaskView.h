#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QWidget>

class QLabel;

// Covers a tab's terminal while a tunnel holds it: the phase with a coloured dot and a summary,
// over the terminal's background. It takes every click, drag and scroll over it.
class SessionTunnelMaskView : public QWidget
{
    Q_OBJECT

public:
    SessionTunnelMaskView(const SessionTunnelStatus &status, TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setStatus(const SessionTunnelStatus &status);
    void setSkin(TerminalVisualSkin skin);
    QString phaseTitle() const;
    static QString phaseTitleKey(SessionTunnelPhase phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void refresh();

    SessionTunnelStatus m_status;
    TerminalVisualSkin m_skin;
    QLabel *m_symbol = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    // What the tunnel wants the user to know meanwhile (the remote side is still busy), and
    // what the tab says about the typing it keeps.
    QLabel *m_notice = nullptr;
};
