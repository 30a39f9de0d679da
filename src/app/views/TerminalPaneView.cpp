#include "app/views/TerminalPaneView.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/views/AICommandAssistantLayer.h"
#include "app/views/SSHReconnectOverlay.h"
#include "host/TerminalHostController.h"
#include "host/views/TerminalHostView.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "tunnel/views/SessionTunnelMaskContainer.h"

#include <QApplication>
#include <QPainter>

TerminalPaneView::TerminalPaneView(TerminalWorkspace &workspace, TerminalPreferences &preferences,
                                   AICommandAssistantModel &aiCommandAssistant, QWidget *parent)
    : QWidget(parent)
    , m_workspace(&workspace)
    , m_preferences(&preferences)
{
    setObjectName(QStringLiteral("TerminalPaneView"));
    m_reconnect = new SSHReconnectOverlay(preferences.skin(), this);
    m_reconnect->hide();
    m_tunnelMask = new SessionTunnelMaskContainer(preferences.skin(), this);
    m_aiLayer = new AICommandAssistantLayer(aiCommandAssistant, workspace, preferences, this);
    // When the assistant closes, the keys go back to the terminal it was over.
    connect(&aiCommandAssistant, &AICommandAssistantModel::phaseChanged, this, [this, &aiCommandAssistant] {
        if (aiCommandAssistant.isActive() || !m_workspace)
            return;
        if (TerminalHostView *view = hostView(m_workspace->selectedSession()); view && view->controller())
            view->controller()->focusTerminal();
    });
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &TerminalPaneView::syncHostViews);
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &TerminalPaneView::applySelection);
    connect(&preferences, &TerminalPreferences::skinChanged, this, [this] {
        if (m_preferences)
            m_reconnect->setSkin(m_preferences->skin());
        if (m_preferences)
            m_tunnelMask->setSkin(m_preferences->skin());
        update();
    });
    syncHostViews();
}

TerminalHostView *TerminalPaneView::hostView(const TerminalSession *tab) const
{
    return tab ? m_hostViews.value(tab->id()) : nullptr;
}

void TerminalPaneView::syncHostViews()
{
    if (!m_workspace)
        return;
    QSet<QUuid> open;
    for (TerminalSession *tab : m_workspace->tabs()) {
        open.insert(tab->id());
        if (!m_hostViews.contains(tab->id())) {
            // Made inactive; the selection decides which one shows.
            auto *view = new TerminalHostView(tab, m_preferences, false, this);
            m_hostViews.insert(tab->id(), view);
            view->show();
        }
    }
    for (auto it = m_hostViews.begin(); it != m_hostViews.end();) {
        if (open.contains(it.key())) {
            ++it;
            continue;
        }
        // A closed tab's view goes; a detached tab's terminal lives on in its panel.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_hostViews.erase(it);
    }
    placeChildren();
    applySelection();
}

void TerminalPaneView::applySelection()
{
    if (!m_workspace)
        return;
    const std::optional<QUuid> selected = m_workspace->selectedID();
    TerminalHostView *active = nullptr;
    // Hide the others first, so the focus never lands on a tab that is going out of sight.
    for (auto it = m_hostViews.cbegin(); it != m_hostViews.cend(); ++it) {
        if (selected == it.key())
            active = it.value();
        else
            it.value()->setActive(false);
    }
    if (active) {
        active->raise();
        active->setActive(true);
    }
    refreshReconnectOverlay();
}

void TerminalPaneView::refreshReconnectOverlay()
{
    TerminalSession *selected = m_workspace ? m_workspace->selectedSession() : nullptr;
    if (selected != m_followedTab) {
        disconnect(m_followedTabState);
        m_followedTab = selected;
        if (selected)
            m_followedTabState =
                connect(selected, &TerminalSession::stateChanged, this, &TerminalPaneView::refreshReconnectOverlay);
    }
    m_tunnelMask->setTab(selected);
    m_tunnelMask->raise();
    m_reconnect->setTab(selected);
    const bool shows = selected && selected->canReconnectSSH();
    // Reached from the keyboard, the banner's button has the keys when it reconnects: they go
    // back to the tab's terminal rather than on to the next control of the window.
    const bool hadKeys = !shows && m_reconnect->isAncestorOf(QApplication::focusWidget());
    m_reconnect->setVisible(shows);
    if (hadKeys) {
        if (TerminalHostView *view = hostView(selected); view && view->controller())
            view->controller()->focusTerminal();
    }
    placeChildren();
    if (shows)
        m_reconnect->raise();
    m_aiLayer->raise();
}

void TerminalPaneView::placeChildren()
{
    const int bannerWidth = std::max(0, width() - 2 * overlayMargin);
    const int bannerHeight = m_reconnect->sizeHint().height();
    const QRect banner(overlayMargin, height() - overlayBottomMargin - bannerHeight, bannerWidth, bannerHeight);
    m_reconnect->setGeometry(banner);
    // The banner's tab gives it the pane's foot, so the last lines its connection printed (why
    // it ended) stay in sight above it. The other tabs keep their size: their programs run on.
    const std::optional<QUuid> bannerTab =
        m_reconnect->isHidden() || !m_reconnect->tab() ? std::nullopt : std::optional<QUuid>(m_reconnect->tab()->id());
    const QRect aboveBanner(0, 0, width(), std::max(0, banner.top() - bannerGap));
    for (auto it = m_hostViews.cbegin(); it != m_hostViews.cend(); ++it)
        it.value()->setGeometry(bannerTab == it.key() ? aboveBanner : rect());
    m_tunnelMask->setGeometry(rect());
    m_aiLayer->layout();
}

void TerminalPaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void TerminalPaneView::paintEvent(QPaintEvent *)
{
    // Behind the terminals (seen only before the first one has laid itself out); a see-through
    // window shows its glass there.
    if (!m_preferences || window()->testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter(this).fillRect(rect(), TerminalSkin::terminalBackground(m_preferences->skin()));
}
