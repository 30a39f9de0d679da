/*
 * Fades a single mask widget in and out over the terminal as the followed tab's status changes.
 * setTab moves the status connection to the new tab and calls refresh, which decides whether the
 * mask shows and starts a fade only when that answer changes. The mask is kept hidden between uses
 * and not rebuilt.
 */
#include "tunnel/views/SessionTunnelMaskContainer.h"

#include "tunnel/SessionTunnelTab.h"
#include "tunnel/views/SessionTunnelMaskView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace {
constexpr int fadeMilliseconds = 180;
}

SessionTunnelMaskContainer::SessionTunnelMaskContainer(TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("SessionTunnelMaskContainer"));
    m_mask = new SessionTunnelMaskView(SessionTunnelStatus(), skin, this);
    m_opacity = new QGraphicsOpacityEffect(m_mask);
    m_opacity->setOpacity(0);
    m_mask->setGraphicsEffect(m_opacity);
    m_mask->hide();
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(fadeMilliseconds);
    // Runs at the end of a fade in as well, so it hides the mask only if it is meant to be gone.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_showing)
            m_mask->hide();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SessionTunnelMaskContainer::setTab(SessionTunnelTab *tab)
{
    if (tab == m_tab)
        return;
    disconnect(m_statusConnection);
    m_tab = tab;
    if (tab)
        m_statusConnection =
            connect(tab, &SessionTunnelTab::sessionTunnelStatusChanged, this, &SessionTunnelMaskContainer::refresh);
    refresh();
}

void SessionTunnelMaskContainer::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    m_mask->setSkin(skin);
}

void SessionTunnelMaskContainer::refresh()
{
    const std::optional<SessionTunnelStatus> status = m_tab ? m_tab->sessionTunnelStatus() : std::nullopt;
    const bool shows = status && status->occupiesTerminal();
    // Skipped when the mask is leaving, so it keeps its last status while it fades out.
    if (shows)
        m_mask->setStatus(*status);
    // Only the mask takes events; the container itself never does.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shows);
    if (shows == m_showing)
        return;
    m_showing = shows;
    m_fade->stop();
    // Starts from the present opacity, so a fade in broken off at 0.4 goes from 0.4 back to 0
    // without a jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(shows ? 1.0 : 0.0);
    if (shows) {
        m_mask->setGeometry(rect());
        m_mask->show();
        m_mask->raise();
    }
    m_fade->start();
}

void SessionTunnelMaskContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_mask->setGeometry(rect());
}
