/*
 * Keeps a strip in step with the session's notice and reports when it should come or go. A change
 * in the session leads to the follow step, which copies the text and derives the wanted state; the
 * close button clears that same state directly. The widget hides itself once and from then on only
 * signals, so showing and placing it is left to whoever listens.
 */
#include "host/views/ShellIntegrationNoticeBanner.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <utility>

ShellIntegrationNoticeBanner::ShellIntegrationNoticeBanner(TerminalSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("ShellIntegrationNoticeBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    m_symbol = new QLabel;
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text = new QLabel;
    m_text->setFont(TextStyles::font(TextStyle::caption));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setToolTip(L10n::string(QStringLiteral("action.close")));
    m_close->setAccessibleName(m_close->toolTip());
    // A click leaves the keys with the terminal.
    m_close->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, [this] { setWanted(false); });
    if (m_session)
        connect(m_session, &TerminalSession::shellIntegrationNoticeChanged, this, &ShellIntegrationNoticeBanner::follow);
    // Must come after the symbol and the close button are made, because it sets a picture on both.
    setSkin(m_skin);
    hide();
    // Picks up a notice that was there before the connection. Nobody can be connected to this
    // banner's signal yet, so the owner has to read the wanted state itself after construction.
    follow();
}

void ShellIntegrationNoticeBanner::follow()
{
    // A session that is gone counts as one without a notice.
    const std::optional<QString> notice = m_session ? m_session->shellIntegrationNotice() : std::nullopt;
    m_text->setText(notice.value_or(QString()));
    setWanted(notice.has_value());
}

void ShellIntegrationNoticeBanner::setWanted(bool wanted)
{
    // Stores the new state and compares the old one, so the signal marks real changes only. A
    // second notice while the first is up changes the text silently; one that comes after a close
    // goes from false to true and signals again.
    if (std::exchange(m_wanted, wanted) == wanted)
        return;
    emit wantedChanged();
}

void ShellIntegrationNoticeBanner::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    setPalette(TerminalSkinPalette::palette(skin));
    m_symbol->setPixmap(Icons::icon(QStringLiteral("info.circle.fill"), TerminalSkin::accent(skin)).pixmap(16, 16));
    m_close->setIcon(Icons::icon(QStringLiteral("xmark"), TerminalSkinPalette::secondaryText(skin)));
    update();
}

void ShellIntegrationNoticeBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), 6, TerminalSkinPalette::opaque(m_skin, TerminalSkin::panelFill(m_skin)),
                             TerminalSkin::hairline(m_skin));
}
