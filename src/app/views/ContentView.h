#pragma once

#include "app/CommandPalettePresentationState.h"
#include "app/TerminalRightPanel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AICommandAssistantModel;
class CommandInspectorView;
class CommandPaletteCatalog;
class CommandPaletteView;
class SidebarView;
class SSHConnectionStore;
class TerminalNotificationCoordinator;
class TerminalPaneView;
class TerminalPreferences;
class TerminalProfileStore;
class TerminalSession;
class TaskPortPanelView;
class SessionTunnelCreateSheet;
class SessionTunnelInspectorView;
class TerminalShortcutBridge;
class TerminalWorkspace;
class VisualEffectBackdrop;
class WindowConfigurator;

// The root of the main window: it owns the window's models (the workspace of tabs, which opens
// the first tab at once, the SSH store and the AI command assistant), uses the shared profile store and notification
// coordinator, and lays out the sidebar, the terminal pane and the right panel (the command
// inspector, the tasks and ports panel or the selected tab's tunnel), with the command palette over them. When it is first shown in a
// window it puts that window under the close coordination, publishes its workspace to the menu
// commands, wires the services to the workspace, and keeps the window's title and colours
// with the selected tab and the skin. The window may not get smaller than 920 by 560.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumWidth = 920;
    static constexpr int minimumHeight = 560;

    explicit ContentView(TerminalPreferences &preferences, QWidget *parent = nullptr);
    ~ContentView() override;

    TerminalWorkspace &workspace() const { return *m_workspace; }
    SSHConnectionStore &sshStore() const { return *m_sshStore; }
    AICommandAssistantModel &aiCommandAssistant() const { return *m_aiCommandAssistant; }
    SidebarView *sidebar() const { return m_sidebar; }
    TerminalPaneView *terminalPane() const { return m_pane; }
    // The command palette while it is shown, else null.
    CommandPaletteView *commandPalette() const;
    const CommandPalettePresentationState &commandPalettePresentation() const { return m_commandPalettePresentation; }

    void presentCommandPalette();
    void dismissCommandPalette();

    std::optional<TerminalRightPanel> rightPanel() const { return m_rightPanel; }
    // Shows the panel, or hides it when it is the one shown.
    void toggleRightPanel(TerminalRightPanel panel);
    void setRightPanel(std::optional<TerminalRightPanel> panel);
    // The command inspector while it is shown, else null.
    CommandInspectorView *commandInspector() const;
    // The tasks and ports panel while it is shown, else null.
    TaskPortPanelView *taskPanel() const;
    // The selected tab's tunnel: its inspector when the tab has a tunnel status, else the sheet
    // that starts one (nothing while a sheet is open or no tab is selected).
    void showSessionTunnel();
    // The tunnel inspector while it is shown, else null.
    SessionTunnelInspectorView *sessionTunnelInspector() const;
    // The tunnel create sheet while it is open, else null.
    SessionTunnelCreateSheet *sessionTunnelSheet() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void wireServices();
    void configureWindow();
    void applySkin();
    // A sheet or alert opened over the window takes the window's skin and follows its changes,
    // unless it chose its own colours.
    static void adoptSkin(QObject *child);
    // The window's glass, behind the sidebar, the terminals and the panels.
    void applyGlass();
    void refreshWindowTitle();
    // Opens the AI command assistant on the selected tab, unless it is open or no tab is selected.
    void openAICommandAssistant();
    // Window-wide requests of the menus, the keyboard bridge, the palette and the sidebar;
    // only the window whose workspace has the focus answers them.
    void handleNotification(const QString &name);
    void focusSelectedTerminal();
    // Shows the window in front with the keyboard (again, when it closed with its last tab).
    void bringWindowForward();
    // A learned command dropped in its tab before it ran: the learned-command section says
    // why, or an alert when the section is out of sight.
    void reportLearnedCommandFailure(const QString &message);

    TerminalPreferences &m_preferences;
    std::unique_ptr<TerminalWorkspace> m_workspace;
    std::unique_ptr<SSHConnectionStore> m_sshStore;
    std::unique_ptr<CommandPaletteCatalog> m_commandPaletteCatalog;
    std::unique_ptr<AICommandAssistantModel> m_aiCommandAssistant;
    TerminalProfileStore &m_profileStore;
    TerminalNotificationCoordinator &m_notificationCoordinator;

    VisualEffectBackdrop *m_glassBackdrop = nullptr;
    SidebarView *m_sidebar = nullptr;
    TerminalPaneView *m_pane = nullptr;
    WindowConfigurator *m_windowConfigurator = nullptr;
    TerminalShortcutBridge *m_shortcutBridge = nullptr;
    CommandPalettePresentationState m_commandPalettePresentation;
    QPointer<CommandPaletteView> m_commandPalette;
    std::optional<TerminalRightPanel> m_rightPanel;
    QPointer<CommandInspectorView> m_commandInspector;
    QPointer<TaskPortPanelView> m_taskPanel;
    QPointer<SessionTunnelInspectorView> m_tunnelInspector;
    QPointer<SessionTunnelCreateSheet> m_tunnelSheet;
    QPointer<QWidget> m_configuredWindow;
    QPointer<TerminalSession> m_titledTab;
    QMetaObject::Connection m_titleConnection;
    QMetaObject::Connection m_directoryConnection;
};
