#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class SessionTunnelMaskView;
class SessionTunnelTab;

// Lies over the selected tab's terminal and shows the tunnel mask while the tab's tunnel holds
// the terminal (starting, running or stopping), fading it in and out; otherwise it is empty
// and lets every event through.
class SessionTunnelMaskContainer : public QWidget
{
    Q_OBJECT

public:
    explicit SessionTunnelMaskContainer(TerminalVisualSkin skin, QWidget *parent = nullptr);

    void setTab(SessionTunnelTab *tab);
    void setSkin(TerminalVisualSkin skin);
    // The mask while it is meant to show (also during its fade in).
    SessionTunnelMaskView *mask() const { return m_showing ? m_mask : nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<SessionTunnelTab> m_tab;
    QMetaObject::Connection m_statusConnection;
    TerminalVisualSkin m_skin;
    SessionTunnelMaskView *m_mask = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_showing = false;
};
