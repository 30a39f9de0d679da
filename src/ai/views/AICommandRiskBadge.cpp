/*
 * Shows a risk level as a translated word on a tinted capsule. The level picks one colour at
 * construction, used in full for the text and at 12 percent for the fill.
 */
#include "ai/views/AICommandRiskBadge.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

AICommandRiskBadge::AICommandRiskBadge(const TerminalCommandRiskProfile &profile, QWidget *parent)
    : QLabel(parent)
    , m_color(color(profile.level))
{
    setObjectName(QStringLiteral("AICommandRiskBadge"));
    // The key is built from the level's raw value, so each level needs a translation under that
    // name.
    const QString key = QStringLiteral("ai_command.risk.") + rawValue(profile.level);
    setText(L10n::string(key));
    setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    setContentsMargins(6, 3, 6, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A style sheet, so the colour holds inside the rows' styled buttons too.
    setStyleSheet(QStringLiteral("color: %1;").arg(m_color.name()));
}

QColor AICommandRiskBadge::color(TerminalCommandRiskLevel level)
{
    switch (level) {
    case TerminalCommandRiskLevel::readOnly: return QColor(0x2e, 0xa0, 0x43);
    case TerminalCommandRiskLevel::mutating: return QColor(0xe0, 0x80, 0x10);
    case TerminalCommandRiskLevel::dangerous: return QColor(0xd9, 0x30, 0x25);
    case TerminalCommandRiskLevel::unknown: break;
    }
    // Reached for unknown, and for a value that matches no case.
    return QColor(0xc9, 0xa2, 0x00);
}

void AICommandRiskBadge::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.12);
    QPainterPath capsule;
    const QRectF box = rect();
    // Half the height as radius makes the ends round: a badge 20 high gets 10.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fill);
    // The base class opens its own painter on this widget to draw the text over the fill, so this
    // one must end first.
    painter.end();
    QLabel::paintEvent(event);
}
