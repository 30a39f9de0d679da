#include "app/views/SSHReconnectOverlay.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

SSHReconnectOverlay::SSHReconnectOverlay(TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("SSHReconnectOverlay"));
    auto *banner = new QHBoxLayout(this);
    banner->setContentsMargins(12, 10, 12, 10);
    banner->setSpacing(8);
    m_symbol = new QLabel;
    banner->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel;
    m_title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_summary = new QLabel;
    m_summary->setFont(TextStyles::font(TextStyle::caption2));
    m_summary->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    banner->addLayout(texts, 1);
    m_button = new QPushButton(L10n::string(QStringLiteral("ssh.reconnect.manual_button")));
    m_button->setDefault(true);
    // A click leaves the keys with the terminal: the banner goes away under a focused button,
    // and Qt would hand the focus on to whatever comes next in the window (a button that a
    // blank typed next would press).
    m_button->setFocusPolicy(Qt::TabFocus);
    banner->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The session checks again whether the tab still qualifies.
        if (m_tab)
            m_tab->reconnectSSH();
    });
    setTab(nullptr);
    setSkin(skin);
}

void SSHReconnectOverlay::setTab(TerminalSession *tab)
{
    m_tab = tab;
    // A session that was open and could not be brought back is no connection that was never
    // made.
    const bool cameUp = !tab || tab->didSSHSessionComeUp();
    const bool lost = !cameUp && tab->didEarlierSSHSessionComeUp();
    m_title->setText(L10n::string(cameUp ? QStringLiteral("ssh.reconnect.manual_title")
                                  : lost ? QStringLiteral("ssh.reconnect.lost_title")
                                         : QStringLiteral("ssh.reconnect.not_connected_title")));
    m_summary->setText(L10n::string(cameUp ? QStringLiteral("ssh.reconnect.manual_summary")
                                    : lost ? QStringLiteral("ssh.reconnect.lost_summary")
                                           : QStringLiteral("ssh.reconnect.not_connected_summary")));
}

void SSHReconnectOverlay::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    setPalette(TerminalSkinPalette::palette(skin));
    m_symbol->setPixmap(Icons::icon(QStringLiteral("arrow.clockwise.circle.fill"), TerminalSkin::accent(skin)).pixmap(18, 18));
    m_button->setIcon(Icons::icon(QStringLiteral("arrow.clockwise"), QColor(Qt::white)));
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    m_summary->setPalette(secondary);
    update();
}

void SSHReconnectOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkinPalette::opaque(m_skin, TerminalSkin::panelFill(m_skin)),
                             TerminalSkin::hairline(m_skin));
}
