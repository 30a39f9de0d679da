/*
 * Draws a see-through cover with a centred symbol, dot, title, summary and optional notices. The
 * constructor builds the labels once and leaves whatever depends on phase or skin to refresh(),
 * which setStatus() and setSkin() also call after storing their new value. Painting reads the
 * stored skin directly, so refresh() ends by asking for a repaint. The mouse and wheel handlers
 * accept their events, which ends delivery at this widget.
 */
#include "tunnel/views/SessionTunnelMaskView.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QPixmap dot(const QColor &color)
{
    QPixmap pixmap(20, 20);
    // The 20 by 20 pixels count as 10 by 10 logical units at ratio 2, so the 10-unit ellipse below
    // fills the pixmap edge to edge and stays sharp on dense screens.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    return pixmap;
}

}  // namespace

SessionTunnelMaskView::SessionTunnelMaskView(const SessionTunnelStatus &status, TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("sessionTunnelMask"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(9);
    m_symbol = new QLabel;
    m_dot = new QLabel;
    m_title = new QLabel;
    m_title->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    row->addStretch(1);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    content->addLayout(row);
    m_summary = new QLabel(L10n::string(QStringLiteral("session_tunnel.mask.summary")));
    m_summary->setFont(TextStyles::font(TextStyle::callout));
    m_summary->setAlignment(Qt::AlignHCenter);
    m_summary->setWordWrap(true);
    content->addWidget(m_summary);
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("sessionTunnelMaskNotice"));
    m_notice->setFont(TextStyles::font(TextStyle::callout));
    m_notice->setAlignment(Qt::AlignHCenter);
    m_notice->setWordWrap(true);
    // Plain text keeps QLabel from guessing rich text, so a notice with angle brackets shows as
    // written.
    m_notice->setTextFormat(Qt::PlainText);
    content->addWidget(m_notice);
    outer->addLayout(content);
    outer->addStretch(1);
    // The summary text is fixed from here on, so the description is set once, while refresh()
    // renews the accessible name with the phase.
    setAccessibleDescription(m_summary->text());
    // Runs last because it uses all five labels through their pointers.
    refresh();
}

QString SessionTunnelMaskView::phaseTitleKey(SessionTunnelPhase phase)
{
    return QStringLiteral("session_tunnel.mask.") + rawValue(phase);
}

QString SessionTunnelMaskView::phaseTitle() const { return m_title->text(); }

void SessionTunnelMaskView::setStatus(const SessionTunnelStatus &status)
{
    m_status = status;
    refresh();
}

void SessionTunnelMaskView::setSkin(TerminalVisualSkin skin)
{
    m_skin = skin;
    refresh();
}

void SessionTunnelMaskView::refresh()
{
    setPalette(TerminalSkinPalette::palette(m_skin));
    // The copy is taken after setPalette(), so the summary gets the new skin's palette with just
    // its text colour replaced. The title and notice inherit the widget's palette as it is.
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(m_skin));
    m_summary->setPalette(secondary);
    const int symbolSize = QFontMetrics(TextStyles::font(TextStyle::title2)).height();
    m_symbol->setPixmap(Icons::icon(QStringLiteral("link"), TerminalSkinPalette::text(m_skin)).pixmap(symbolSize, symbolSize));
    const bool failed = m_status.phase == SessionTunnelPhase::failed;
    m_dot->setPixmap(dot(failed ? QColor(0xd7, 0x3a, 0x31) : QColor(0x28, 0xa7, 0x45)));
    m_title->setText(L10n::string(phaseTitleKey(m_status.phase)));
    QStringList notices;
    // An absent notice adds nothing, and two present ones are joined by a blank line, the status
    // notice first. With neither, the label is hidden and its row closes up.
    for (const std::optional<QString> &notice : {m_status.notice, m_status.inputNotice})
        if (notice)
            notices.append(*notice);
    m_notice->setText(notices.join(QStringLiteral("\n\n")));
    m_notice->setVisible(!notices.isEmpty());
    setAccessibleName(m_title->text());
    update();
}

void SessionTunnelMaskView::paintEvent(QPaintEvent *)
{
    QColor background = TerminalSkin::terminalBackground(m_skin);
    // At 0.82 opacity about 18 percent of what lies beneath shows through.
    background.setAlphaF(0.82f);
    QPainter(this).fillRect(rect(), background);
}

// Nothing reaches the terminal below while the mask is over it.
void SessionTunnelMaskView::mousePressEvent(QMouseEvent *event) { event->accept(); }
void SessionTunnelMaskView::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void SessionTunnelMaskView::mouseMoveEvent(QMouseEvent *event) { event->accept(); }
void SessionTunnelMaskView::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void SessionTunnelMaskView::wheelEvent(QWheelEvent *event) { event->accept(); }
