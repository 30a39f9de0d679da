#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TerminalPreferences;
class SessionTunnelTab;

// The right-edge panel of the main window for the selected tab's tunnel: its phase, name,
// route, uptime, traffic, connections and last error, with Stop while the tunnel holds the
// terminal and Close once it has failed. It asks to be dismissed when the tab's tunnel status
// goes away.
class SessionTunnelInspectorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 324;

    SessionTunnelInspectorView(SessionTunnelTab *tab, TerminalPreferences &preferences, std::function<void()> onDismiss,
                               QWidget *parent = nullptr);

    SessionTunnelTab *tab() const { return m_tab; }
    // What the panel shows now, for its users and tests.
    QString uptimeText() const;
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *closeButton() const { return m_close; }
    void copyLocalEndpoint();
    void closeFailedTunnel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void refreshUptime();
    void statusChanged();
    QWidget *phaseSection();
    QWidget *routeSection();
    QWidget *statisticsSection();
    QWidget *connectionsSection();

    QPointer<SessionTunnelTab> m_tab;
    QPointer<TerminalPreferences> m_preferences;
    std::function<void()> m_onDismiss;
    bool m_hadStatus = false;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_uptime = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_close = nullptr;
    QTimer m_uptimeTicker;
};
