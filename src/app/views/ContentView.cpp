/*
 * Builds the main window's content and ties its models, panels and window-level events together.
 * The constructor creates the models, then the widgets, then the signal connections; setting up
 * the top-level window waits for the first showEvent. Requests arrive as notifications,
 * keyboard-bridge callbacks or view signals and end in a few entry points for the palette, the
 * right panel, the assistant and the tunnel, several of which close the others first. When
 * something closes, the keyboard usually goes back to the selected terminal. m_configuredWindow is
 * null until the view is shown, and the methods that style or title the window skip it until then.
 */
#include "app/views/ContentView.h"

#include "ai/AICommandAssistantModel.h"
#include "app/CommandPaletteCatalog.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalPaneView.h"
#include "app/views/TerminalWorkspaceFocusedKey.h"
#include "automation/TerminalToolBridge.h"
#include "automation/TidewellScriptingRegistry.h"
#include "host/TerminalHostController.h"
#include "host/views/TerminalShortcutBridge.h"
#include "host/views/TerminalHostView.h"
#include "platform/AppIdentity.h"
#include "platform/AppNotifications.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/VisualEffectBackdrop.h"
#include "session/TerminalNotificationCoordinator.h"
#include "session/TerminalWorkspace.h"
#include "session/views/SystemTerminalTabCloseConfirmer.h"
#include "session/views/WindowConfigurator.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "ssh/SSHConnectionStore.h"
#include "ssh/SSHSharedConnections.h"
#include "tunnel/SessionTunnelBridge.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"
#include "tunnel/views/SessionTunnelInspectorView.h"

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QMessageBox>

namespace {

// The open tab (other than `asking`) whose running ssh forwards the local port: its own
// connection binds the port, or the shared one it runs on.
std::optional<TerminalHostController::PortHoldingTab> portHoldingTab(const TerminalWorkspace &workspace, quint16 port,
                                                                     const QUuid &asking)
{
    // The index is kept because the result carries the tab's position counted from one: a match at
    // index 2 is reported as tab 3, together with its title.
    const QList<TerminalSession *> tabs = workspace.tabs();
    for (qsizetype index = 0; index < tabs.size(); ++index) {
        const TerminalSession *tab = tabs.at(index);
        const SSHConnectionProfile *profile = tab->launchConfiguration().sshProfile();
        // The asking tab is left out so that it never conflicts with itself. Tabs without an ssh
        // profile or without a running process hold no forwarded port.
        if (tab->id() == asking || !profile || !tab->isProcessRunning())
            continue;
        for (const SSHPortForward &forward : profile->normalized().portForwards) {
            // Both the profile and each forward are normalized before the comparison. Remote
            // forwards are passed over because ssh opens their listening port on the server, so
            // they cannot occupy the local one.
            const SSHPortForward clean = forward.normalized();
            if (clean.isUsable() && clean.kind != SSHPortForwardKind::remote && clean.bindPort == port)
                return TerminalHostController::PortHoldingTab{int(index + 1), tab->tabTitle()};
        }
    }
    return std::nullopt;
}

}  // namespace

ContentView::ContentView(TerminalPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_profileStore(TerminalProfileStore::shared())
    , m_notificationCoordinator(TerminalNotificationCoordinator::shared())
{
    setObjectName(QStringLiteral("ContentView"));
    // The window's models, made once in this order: creating the workspace loads the
    // per-user lists and opens the first tab.
    // Tabs launch their ssh profiles as saved; the store is made below, and may go first.
    const auto sshStore = std::make_shared<QPointer<SSHConnectionStore>>();
    // These holders are shared with the lambdas below, which outlive this constructor. Each starts
    // with a null QPointer that is filled in once its object exists, and the QPointer turns null
    // again when that object is destroyed, so a late lookup gets nullopt instead of a dangling
    // pointer.
    const auto workspace = std::make_shared<QPointer<TerminalWorkspace>>();
    m_workspace = std::make_unique<TerminalWorkspace>(
        TerminalHostController::factory(SessionTunnelBridge::factory(),
                                        [sshStore](const QUuid &id) -> std::optional<SSHConnectionProfile> {
                                            // Looked up on each call, so a launch gets the profile
                                            // as it is stored at that moment. While the workspace
                                            // constructor is still running, the store does not
                                            // exist yet and the answer is nullopt.
                                            return *sshStore ? (*sshStore)->storedProfile(id) : std::nullopt;
                                        },
                                        [workspace](quint16 port, const QUuid &asking) {
                                            return *workspace ? portHoldingTab(**workspace, port, asking) : std::nullopt;
                                        }),
        std::make_unique<SystemTerminalTabCloseConfirmer>(UserDefaults::standard(), this), &m_profileStore, true,
        TerminalWorkspace::ListReading::onWorker);
    *workspace = m_workspace.get();
    m_sshStore = std::make_unique<SSHConnectionStore>(UserDefaults::standard(), SSHConnectionStore::Reading::onWorker);
    *sshStore = m_sshStore.get();
    // A master opened before a profile's connection settings changed (or for a profile that
    // was deleted) would keep the old settings' forwarded ports from the profile's next tab.
    connect(m_sshStore.get(), &SSHConnectionStore::profileSaved, this, [this](const QUuid &id) {
        SSHSharedConnections::stopOutdated(id, m_sshStore->storedProfile(id));
    });
    m_commandPaletteCatalog = std::make_unique<CommandPaletteCatalog>(*m_workspace, *m_sshStore);
    m_aiCommandAssistant = std::make_unique<AICommandAssistantModel>();

    // The backdrop stays out of the layout and is lowered beneath its siblings; resizeEvent()
    // gives it its size.
    m_glassBackdrop = new VisualEffectBackdrop(this);
    m_glassBackdrop->setObjectName(QStringLiteral("GlassBackdrop"));
    m_glassBackdrop->lower();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SidebarView(*m_workspace, *m_sshStore, m_profileStore, preferences);
    m_pane = new TerminalPaneView(*m_workspace, preferences, *m_aiCommandAssistant);
    row->addWidget(m_sidebar);
    // Only the pane has a stretch factor, so it takes the spare width. setRightPanel() later
    // appends its panel to this same row, which puts the panel to the right of the pane.
    row->addWidget(m_pane, 1);
    connect(m_sidebar->sshSection(), &SSHProfilesSection::searchDismissed, this, &ContentView::focusSelectedTerminal);

    m_windowConfigurator = new WindowConfigurator(m_workspace.get(), this);
    // The window's own keys for its tabs, its palette and the AI assistant.
    m_shortcutBridge = new TerminalShortcutBridge(this, this);
    m_shortcutBridge->setWorkspace(m_workspace.get());
    m_shortcutBridge->setPreferences(&preferences);
    // The bridge asks through these callbacks each time instead of holding a copy of the state, so
    // palette and assistant state have one source, here in this view.
    m_shortcutBridge->isCommandPaletteActive = [this] { return m_commandPalettePresentation.isPresented; };
    m_shortcutBridge->onAICommandTrigger = [this] { openAICommandAssistant(); };
    m_shortcutBridge->isAICommandActive = [this] { return m_aiCommandAssistant->isActive(); };
    m_shortcutBridge->onAICommandDismiss = [this] { m_aiCommandAssistant->close(true); };
    connect(m_shortcutBridge, &TerminalShortcutBridge::commandPaletteKeyboardAction, this,
            [this](CommandPaletteKeyboardAction action) {
                if (m_commandPalette)
                    m_commandPalette->handleKeyboardAction(action);
            });
    connect(&AppNotifications::shared(), &AppNotifications::posted, this, &ContentView::handleNotification);
    connect(m_workspace.get(), &TerminalWorkspace::selectedIDChanged, this,
            [this] { m_aiCommandAssistant->selectedTabDidChange(m_workspace->selectedID()); });
    // The tunnel panel shows the selected tab's tunnel: another tab shows its own, or none.
    connect(m_workspace.get(), &TerminalWorkspace::selectedIDChanged, this, [this] {
        if (m_rightPanel != TerminalRightPanel::sessionTunnel)
            return;
        // Closing first is needed: setRightPanel() returns at once when asked for the panel
        // already shown, so without this step the inspector built for the previous tab would stay.
        setRightPanel(std::nullopt);
        if (TerminalSession *selected = m_workspace->selectedSession(); selected && selected->sessionTunnelStatus())
            setRightPanel(TerminalRightPanel::sessionTunnel);
    });
    connect(m_workspace.get(), &TerminalWorkspace::learnedCommandFailed, this, &ContentView::reportLearnedCommandFailure);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &ContentView::applySkin);
    // skinChanged is connected to applySkin() as well as here, because the glass tint is computed
    // from the skin too.
    for (const auto changed : {&TerminalPreferences::skinChanged, &TerminalPreferences::glassEnabledChanged,
                               &TerminalPreferences::glassMaterialChanged, &TerminalPreferences::glassOpacityChanged})
        connect(&preferences, changed, this, &ContentView::applyGlass);
    connect(m_workspace.get(), &TerminalWorkspace::selectedIDChanged, this, &ContentView::refreshWindowTitle);
    connect(m_workspace.get(), &TerminalWorkspace::tabsChanged, this, &ContentView::refreshWindowTitle);
    // A tab put back from a detached panel, or a command given in one, comes forward with the
    // window, which it brings back when the window closed with its last tab meanwhile.
    const auto bringForward = [this](TerminalWorkspace *workspace) {
        // The manager is shared and names the workspace it means, so a signal about another
        // workspace must not raise this window.
        if (workspace == m_workspace.get())
            bringWindowForward();
    };
    connect(&DetachedTerminalPanelManager::shared(), &DetachedTerminalPanelManager::reattached, this, bringForward);
    connect(&DetachedTerminalPanelManager::shared(), &DetachedTerminalPanelManager::workspaceWindowWanted, this,
            bringForward);
    // A click on a tab's notification selects the tab; the window comes forward with it.
    connect(&m_notificationCoordinator, &TerminalNotificationCoordinator::tabActivated, this, [this] {
        if (QWidget *window = this->window()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    });
    // No window is configured yet, so this colours only the view itself; configureWindow() calls
    // it again for the window.
    applySkin();
    applyGlass();
}

// The deletes are explicit because child widgets would otherwise live until the QWidget base
// destructor, which runs after this class's members, and so the models the views refer to, are
// gone. Deleting a null pointer here is harmless, so panels that are not open need no check.
ContentView::~ContentView()
{
    // The views observe the workspace and the assistant: they go first, then the tabs with
    // their processes.
    delete m_commandPalette;
    delete m_commandInspector;
    delete m_taskPanel;
    delete m_tunnelInspector;
    delete m_tunnelSheet;
    delete m_pane;
    delete m_sidebar;
    m_aiCommandAssistant.reset();
    m_workspace.reset();
}

void ContentView::openAICommandAssistant()
{
    if (m_aiCommandAssistant->isActive())
        return;
    TerminalSession *selected = m_workspace->selectedSession();
    if (!selected)
        return;
    // Typed suggestions could not reach a terminal a tunnel holds.
    if (const std::optional<SessionTunnelStatus> tunnel = selected->sessionTunnelStatus(); tunnel && tunnel->occupiesTerminal())
        return;
    // Closing the panel or the palette can move the focus to the terminal, so both are done before
    // the assistant opens.
    setRightPanel(std::nullopt);
    dismissCommandPalette();
    m_aiCommandAssistant->open(selected);
}

// Runs at every showing, not just the first. configureWindow() returns early for a window it
// already knows, but wireServices() repeats all its calls, so anything added there has to stand
// being called again.
void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    configureWindow();
    wireServices();
}

bool ContentView::event(QEvent *event)
{
    // Catches dialogs whose parent is this view; eventFilter() does the same for dialogs whose
    // parent is the top-level window. ChildPolished is used because ChildAdded can arrive while
    // the child is still being constructed, when a cast to QDialog would fail.
    if (event->type() == QEvent::ChildPolished)
        adoptSkin(static_cast<QChildEvent *>(event)->child());
    return QWidget::event(event);
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_configuredWindow && event->type() == QEvent::ChildPolished)
        adoptSkin(static_cast<QChildEvent *>(event)->child());
    return QWidget::eventFilter(watched, event);
}

void ContentView::adoptSkin(QObject *child)
{
    auto *dialog = qobject_cast<QDialog *>(child);
    // Windows do not take their parent's palette unless asked to.
    if (!dialog || dialog->testAttribute(Qt::WA_WindowPropagation))
        return;
    // Also serves as the mark that the dialog was handled: a later ChildPolished for it stops at
    // the test above.
    dialog->setAttribute(Qt::WA_WindowPropagation);
    if (!dialog->testAttribute(Qt::WA_SetPalette))
        dialog->setPalette(QPalette());
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_glassBackdrop->setGeometry(rect());
    if (m_commandPalette)
        m_commandPalette->setGeometry(rect());
}

void ContentView::handleNotification(const QString &name)
{
    // Posted without a window: the window whose workspace has the focus answers.
    if (TerminalWorkspaceFocusedKey::focusedWorkspace() != m_workspace.get())
        return;
    if (name == AppNotifications::showCommandPalette)
        presentCommandPalette();
    else if (name == AppNotifications::toggleCommandInspector)
        toggleRightPanel(TerminalRightPanel::commandInspector);
    else if (name == AppNotifications::showAICommandAssistant)
        openAICommandAssistant();
    else if (name == AppNotifications::toggleTaskPortPanel)
        toggleRightPanel(TerminalRightPanel::tasks);
    else if (name == AppNotifications::showSessionTunnel)
        showSessionTunnel();
}

// Takes one of two paths: a tab with a tunnel status goes straight to the inspector, any other tab
// gets the sheet, whose start callback opens the inspector once the tunnel has started.
void ContentView::showSessionTunnel()
{
    TerminalSession *selected = m_workspace->selectedSession();
    if (!selected || m_tunnelSheet)
        return;
    if (selected->sessionTunnelStatus()) {
        m_aiCommandAssistant->close(false);
        setRightPanel(TerminalRightPanel::sessionTunnel);
        return;
    }
    // The sheet does not block the event loop, so the tab can close while it is open. The QPointer
    // then reads null and the callback reports that the process is unavailable.
    const QPointer<TerminalSession> tab(selected);
    // Returns the error text to show, or nullopt when the tunnel started.
    const auto start = [this, tab](const SessionTunnelConfiguration &configuration) -> std::optional<QString> {
        if (!tab)
            return localizedDescription(SessionTunnelStartError::processUnavailable);
        m_aiCommandAssistant->close(false);
        TerminalToolError toolError;
        std::optional<SessionTunnelStartFailure> failure;
        // The tab is named by its UUID in upper case without braces, so {ab12...} is passed as
        // AB12... with the hyphens kept.
        if (!m_workspace->startSessionTunnelOnTab(configuration, tab->id().toString(QUuid::WithoutBraces).toUpper(),
                                                  &toolError, &failure))
            return failure ? localizedDescription(*failure) : toolError.localizedDescription();
        // The right panel shows the selected tab's tunnel, so it opens only if the user has not
        // moved to another tab in the meantime.
        if (m_workspace->selectedSession() == tab)
            setRightPanel(TerminalRightPanel::sessionTunnel);
        return std::nullopt;
    };
    m_tunnelSheet = new SessionTunnelCreateSheet(selected, m_workspace->sessionTunnelPresets(), start, this);
    // Closing deletes the sheet, which turns the QPointer m_tunnelSheet null and lets the guard at
    // the top of this method admit a new one.
    m_tunnelSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_tunnelSheet, &QDialog::finished, this, [this] { focusSelectedTerminal(); });
    m_tunnelSheet->open();
}

SessionTunnelInspectorView *ContentView::sessionTunnelInspector() const { return m_tunnelInspector; }
SessionTunnelCreateSheet *ContentView::sessionTunnelSheet() const { return m_tunnelSheet; }

CommandPaletteView *ContentView::commandPalette() const { return m_commandPalette; }

// Picks the parent and the way of showing from the window that has the keyboard. With a palette
// already open it only marks the state as presented and keeps the existing view with its query.
void ContentView::presentCommandPalette()
{
    m_aiCommandAssistant->close(false);
    m_commandPalettePresentation.present();
    if (m_commandPalette)
        return;
    // It opens where its key was pressed: over this window, or over the detached panel (of a
    // tab of this workspace) that has the keyboard.
    QWidget *pressedIn = TerminalWorkspaceFocusedKey::focusedWindow();
    const bool overOtherWindow = pressedIn && pressedIn != window();
    auto *palette = new CommandPaletteView(*m_workspace, *m_sshStore, *m_commandPaletteCatalog, m_preferences,
                                           overOtherWindow ? pressedIn : this);
    m_commandPalette = palette;
    connect(palette, &CommandPaletteView::closeRequested, this, &ContentView::dismissCommandPalette);
    // Gone with the window it was over: it is no longer presented.
    connect(palette, &QObject::destroyed, this, [this, palette] {
        // A dismissed palette is deleted later, and a new one may be open by then, so the old
        // one's end must not clear the new pointer. The captured pointer is only compared, never
        // dereferenced. When the palette dies without a dismissal, m_commandPalette already reads
        // null here and the state is put right.
        if (m_commandPalette.data() == palette || !m_commandPalette) {
            m_commandPalette = nullptr;
            m_commandPalettePresentation.dismiss();
        }
    });
    if (overOtherWindow) {
        palette->presentOver(pressedIn);
        return;
    }
    // Inside this window the palette is a plain child outside the layout, so it is sized to cover
    // the whole view and raised above its siblings.
    palette->setGeometry(rect());
    palette->raise();
    palette->show();
}

// Ends in one of three ways. A palette inside this window gives the focus to the selected
// terminal. One over another window gives the keyboard back to that window. One over another
// window that ran a row acting on the workspace's window brings this window forward and then
// focuses the terminal.
void ContentView::dismissCommandPalette()
{
    m_commandPalettePresentation.dismiss();
    if (!m_commandPalette)
        return;
    CommandPaletteView *palette = m_commandPalette;
    // Cleared before hiding, so that a second closeRequested raised while the palette goes away
    // finds nothing left to close.
    m_commandPalette = nullptr;
    const QPointer<QWidget> over = palette->isWindow() ? palette->parentWidget() : nullptr;
    // Read before hide(), because hiding the palette changes which window is active.
    const bool hadKeyboard = QApplication::activeWindow() == palette;
    // Later: the palette may be running the row that closed it.
    palette->hide();
    palette->deleteLater();
    if (over && !palette->ranRowOfWorkspaceWindow()) {
        // The keyboard goes back to the window the palette was over, unless the user went elsewhere.
        if (hadKeyboard) {
            over->raise();
            over->activateWindow();
        }
        return;
    }
    if (over)
        bringWindowForward();
    focusSelectedTerminal();
}

CommandInspectorView *ContentView::commandInspector() const { return m_commandInspector; }
TaskPortPanelView *ContentView::taskPanel() const { return m_taskPanel; }

void ContentView::toggleRightPanel(TerminalRightPanel panel)
{
    m_aiCommandAssistant->close(false);
    // With the tasks panel shown, asking for tasks gives nullopt and closes it, while asking for
    // the command inspector replaces it.
    setRightPanel(m_rightPanel == panel ? std::nullopt : std::optional<TerminalRightPanel>(panel));
}

// The one place that changes the right panel: it removes whatever is shown, then builds the new
// panel or, for nullopt, returns the focus to the terminal. m_rightPanel and the panel pointers
// have to change together, so other code should go through here.
void ContentView::setRightPanel(std::optional<TerminalRightPanel> panel)
{
    if (panel == m_rightPanel)
        return;
    m_rightPanel = panel;
    // A panel's state lives as long as it is shown: closing drops it, opening starts afresh.
    for (QWidget *shown : {static_cast<QWidget *>(m_commandInspector), static_cast<QWidget *>(m_taskPanel),
                           static_cast<QWidget *>(m_tunnelInspector)}) {
        if (shown) {
            shown->hide();
            // Deleted later because the request to close often comes from a signal of the panel
            // itself, whose code is still running. Hiding it first takes it out of the row at
            // once.
            shown->deleteLater();
        }
    }
    // The QPointers would keep pointing at the old panels until the deferred deletion, so they are
    // cleared by hand to make the accessors return null right away.
    m_commandInspector = nullptr;
    m_taskPanel = nullptr;
    m_tunnelInspector = nullptr;
    TerminalSession *selected = m_workspace->selectedSession();
    if (panel == TerminalRightPanel::sessionTunnel && !selected) {
        // Without a selected tab there is nothing for the inspector to show, so the request ends
        // with no panel open.
        m_rightPanel = std::nullopt;
        focusSelectedTerminal();
        return;
    }
    if (panel == TerminalRightPanel::commandInspector) {
        m_commandInspector = new CommandInspectorView(*m_workspace, m_preferences);
        connect(m_commandInspector, &CommandInspectorView::closeRequested, this, [this] { setRightPanel(std::nullopt); });
        connect(m_commandInspector, &CommandInspectorView::searchDismissed, this, &ContentView::focusSelectedTerminal);
        // The cast holds because the constructor installs a QHBoxLayout on this view; a different
        // layout type there would break it here and in the branches below.
        static_cast<QHBoxLayout *>(layout())->addWidget(m_commandInspector);
        m_commandInspector->focusSearch();
    } else if (panel == TerminalRightPanel::tasks) {
        m_taskPanel = new TaskPortPanelView(*m_workspace, m_preferences);
        connect(m_taskPanel, &TaskPortPanelView::closeRequested, this, [this] { setRightPanel(std::nullopt); });
        connect(m_taskPanel, &TaskPortPanelView::fieldDismissed, this, &ContentView::focusSelectedTerminal);
        static_cast<QHBoxLayout *>(layout())->addWidget(m_taskPanel);
    } else if (panel == TerminalRightPanel::sessionTunnel) {
        // The panel goes when the tab's tunnel status does (after Close, or a normal end).
        m_tunnelInspector = new SessionTunnelInspectorView(selected, m_preferences, [this] {
            // Queued so that the inspector is not torn down inside its own callback. By the time
            // the call runs the user may have opened another panel, hence the second look at
            // m_rightPanel.
            QMetaObject::invokeMethod(this, [this] {
                if (m_rightPanel == TerminalRightPanel::sessionTunnel)
                    setRightPanel(std::nullopt);
            }, Qt::QueuedConnection);
        });
        static_cast<QHBoxLayout *>(layout())->addWidget(m_tunnelInspector);
    } else {
        focusSelectedTerminal();
    }
}

// The section counts as in sight only when it is both visible and expanded; a collapsed section
// would hide the message, so that case goes to the alert.
void ContentView::reportLearnedCommandFailure(const QString &message)
{
    LearnedCommandSidebarSection *section = m_sidebar->learnedCommandSection();
    if (section->isVisible() && section->isExpanded()) {
        section->showFailure(message);
        return;
    }
    QApplication::beep();
    auto *box = new QMessageBox(QMessageBox::Warning, L10n::string(QStringLiteral("learned_command.error.title")),
                                L10n::string(QStringLiteral("learned_command.error.title")), QMessageBox::NoButton, this);
    box->setInformativeText(message);
    OutsideText::showPlain(*box);
    box->addButton(L10n::string(QStringLiteral("action.ok")), QMessageBox::AcceptRole);
    // Shown without blocking, so the box outlives this method and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal over the user's typing: the window stays usable while it shows.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void ContentView::bringWindowForward()
{
    // Null before the first showing and after the window is destroyed; there is nothing to raise
    // then.
    if (!m_configuredWindow)
        return;
    m_configuredWindow->show();
    m_configuredWindow->raise();
    m_configuredWindow->activateWindow();
}

void ContentView::focusSelectedTerminal()
{
    // Does nothing when the selected tab has no host view or the view has no controller, so
    // callers need not check for a selected tab.
    if (TerminalHostView *view = m_pane->hostView(m_workspace->selectedSession()); view && view->controller())
        view->controller()->focusTerminal();
}

void ContentView::configureWindow()
{
    QWidget *window = this->window();
    if (window == m_configuredWindow)
        return;
    // Set before the calls at the end of this method: applySkin() and refreshWindowTitle() leave
    // the window alone while this pointer is null.
    m_configuredWindow = window;
    // Needed to see ChildPolished for dialogs parented to the window itself and not to this view.
    window->installEventFilter(this);
    m_windowConfigurator->configureWindow(window);
    TerminalWorkspaceFocusedKey::publish(window, m_workspace.get());
    window->setMinimumSize(minimumWidth, minimumHeight);
    applySkin();
    refreshWindowTitle();
}

// Hands this window's workspace, preferences and ssh store to the services. They receive plain
// pointers, and this view keeps ownership of the workspace and the store.
void ContentView::wireServices()
{
    m_workspace->setProfileStore(&m_profileStore);
    m_workspace->setPreferences(&m_preferences);
    TerminalToolBridge::shared().start(m_workspace.get(), m_sshStore.get());
    m_notificationCoordinator.attach(m_workspace.get(), &m_preferences);
    TidewellScriptingRegistry &scripting = TidewellScriptingRegistry::shared();
    scripting.publish(AppIdentity::bundleIdentifierString());
    scripting.registerServices(m_workspace.get(), &m_preferences, m_sshStore.get());
}

void ContentView::applySkin()
{
    const QPalette palette = TerminalSkinPalette::palette(m_preferences.skin());
    setPalette(palette);
    // The window gets the palette as well, so that dialogs parented to it, which adoptSkin() makes
    // follow their parent, change with the skin.
    if (m_configuredWindow)
        m_configuredWindow->setPalette(palette);
}

void ContentView::applyGlass()
{
    m_glassBackdrop->setVisible(m_preferences.glassEnabled());
    // The tint is set even while the glass is off, so the backdrop already has the right colour
    // when it is turned on.
    m_glassBackdrop->setTint(TerminalSkin::clampedAlpha(
        VisualEffectBackdrop::materialTint(m_preferences.skin(), m_preferences.glassMaterial()), m_preferences.glassOpacity()));
}

// Does two jobs: it follows the selected tab's signals and writes the title. It is also the slot
// for those signals, so it runs again whenever the tab's title or directory changes.
void ContentView::refreshWindowTitle()
{
    TerminalSession *selected = m_workspace->selectedSession();
    // Connections are replaced only when the selection really changed. Reconnecting on every call
    // would pile up duplicates, since this method is called by the very signals it connects.
    if (selected != m_titledTab) {
        disconnect(m_titleConnection);
        m_titledTab = selected;
        disconnect(m_directoryConnection);
        if (selected) {
            m_titleConnection =
                connect(selected, &TerminalSession::titleChanged, this, &ContentView::refreshWindowTitle);
            m_directoryConnection =
                connect(selected, &TerminalSession::currentDirectoryChanged, this, &ContentView::refreshWindowTitle);
        }
    }
    // Checked after the connections are made, so the tab is followed even before the first
    // showing; configureWindow() then calls this again to set the title.
    if (!m_configuredWindow)
        return;
    const QString product = QString::fromLatin1(AppIdentity::productName);
    // A tab whose window title is "build" gives "build — " followed by the product name; with no
    // tab selected the product name stands alone.
    m_configuredWindow->setWindowTitle(selected ? selected->windowTitle() + QStringLiteral(" — ") + product : product);
}
