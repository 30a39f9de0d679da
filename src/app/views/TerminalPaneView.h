#pragma once

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class AICommandAssistantLayer;
class AICommandAssistantModel;
class SSHReconnectOverlay;
class SessionTunnelMaskContainer;
class TerminalHostView;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The main window's centre column. It keeps a terminal host view for every open tab, not only
// the selected one, so switching tabs never tears a terminal down or restarts its process: the
// selected tab's view is on top, shown, focused and reachable; the others are hidden behind it.
// Over them, the session tunnel's mask while a tunnel holds the selected tab's terminal and
// above that the AI command assistant's layer. The reconnect banner of a selected SSH tab whose
// connection ended sits at the foot of the pane, below that tab's terminal, never over it.
class TerminalPaneView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int overlayMargin = 20;
    static constexpr int overlayBottomMargin = 18;
    // Between the terminal of a tab showing the reconnect banner and the banner below it.
    static constexpr int bannerGap = 8;

    TerminalPaneView(TerminalWorkspace &workspace, TerminalPreferences &preferences,
                     AICommandAssistantModel &aiCommandAssistant, QWidget *parent = nullptr);

    // The host view of a tab, or null for a tab that is not open here.
    TerminalHostView *hostView(const TerminalSession *tab) const;
    SSHReconnectOverlay *reconnectOverlay() const { return m_reconnect; }
    SessionTunnelMaskContainer *sessionTunnelMask() const { return m_tunnelMask; }
    AICommandAssistantLayer *aiCommandAssistantLayer() const { return m_aiLayer; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncHostViews();
    void applySelection();
    void refreshReconnectOverlay();
    void placeChildren();

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    QHash<QUuid, TerminalHostView *> m_hostViews;
    QPointer<TerminalSession> m_followedTab;
    QMetaObject::Connection m_followedTabState;
    SSHReconnectOverlay *m_reconnect = nullptr;
    SessionTunnelMaskContainer *m_tunnelMask = nullptr;
    AICommandAssistantLayer *m_aiLayer = nullptr;
};
