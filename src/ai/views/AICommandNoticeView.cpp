/*
 * Builds a one-row note of a symbol and a text from a notice. Two static functions map the notice
 * to its text key and its symbol, and the constructor picks the matching colour; nothing changes
 * after construction.
 */
#include "ai/views/AICommandNoticeView.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>

AICommandNoticeView::AICommandNoticeView(const AICommandAssistantNotice &notice, TerminalVisualSkin skin,
                                         QWidget *parent)
    : AIRoundedSurface(8, parent)
{
    setObjectName(QStringLiteral("AICommandNoticeView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setColors(TerminalSkinPalette::opaque(skin, TerminalSkin::panelFill(skin)), TerminalSkin::hairline(skin));
    setShadow(0.12, 10, 4);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    // Both conditions must hold: a command filled into a production tab turns the symbol orange,
    // while an ended notice keeps the accent even if its production flag is set.
    const bool warns = notice.kind == AICommandAssistantNotice::Kind::filled && notice.production;
    const QColor ink = warns ? QColor(0xe0, 0x80, 0x10) : TerminalSkin::accent(skin);
    auto *symbol = new QLabel;
    symbol->setPixmap(Icons::icon(symbolName(notice), ink).pixmap(14, 14));
    row->addWidget(symbol);
    m_text = new QLabel(L10n::string(textKey(notice)));
    m_text->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    QPalette text = m_text->palette();
    text.setColor(QPalette::WindowText, TerminalSkinPalette::text(skin));
    m_text->setPalette(text);
    row->addWidget(m_text);
}

// The ended kind is tested first, so the production flag matters only for a filled command.
QString AICommandNoticeView::textKey(const AICommandAssistantNotice &notice)
{
    if (notice.kind == AICommandAssistantNotice::Kind::ended)
        return QStringLiteral("ai_command.notice.ended");
    return notice.production ? QStringLiteral("ai_command.notice.filled_production")
                             : QStringLiteral("ai_command.notice.filled");
}

// Tests the same condition as the constructor's warns; the two must stay alike, or the triangle
// would appear without its orange.
QString AICommandNoticeView::symbolName(const AICommandAssistantNotice &notice)
{
    if (notice.kind == AICommandAssistantNotice::Kind::filled && notice.production)
        return QStringLiteral("exclamationmark.triangle.fill");
    return QStringLiteral("checkmark.circle.fill");
}

QString AICommandNoticeView::text() const { return m_text->text(); }
