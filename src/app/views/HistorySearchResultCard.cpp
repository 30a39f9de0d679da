/*
 * Builds the card as a header line, the excerpt and a footer with the copy button, then fills them
 * for one match at a time. The constructor sets texts and fonts only; the match and the skin's
 * colours both come through setResult, so a change of either goes that way. The card keeps the
 * result and skin it was given: painting reads the skin, and a listener to copySnippet can read
 * the result back.
 */
#include "app/views/HistorySearchResultCard.h"

#include "app/views/HistorySnippetView.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

HistorySearchResultCard::HistorySearchResultCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HistorySearchResultCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(7);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_icon = new QLabel;
    m_title = new QLabel(L10n::string(QStringLiteral("command_inspector.history_match")));
    m_title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_count = new QLabel;
    m_count->setFont(TextStyles::font(TextStyle::caption2));
    header->addWidget(m_icon);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_count);
    column->addLayout(header);

    m_snippet = new HistorySnippetView(maximumSnippetLines);
    m_snippet->setObjectName(QStringLiteral("snippetText"));
    m_snippet->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    column->addWidget(m_snippet);

    auto *footer = new QHBoxLayout;
    m_copy = new QToolButton;
    m_copy->setAutoRaise(true);
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copy->setText(L10n::string(QStringLiteral("command_inspector.copy_history")));
    m_copy->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_copy->setIconSize(QSize(12, 12));
    m_copy->setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard focus from the widget that has it.
    m_copy->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(m_copy);
    footer->addStretch(1);
    column->addLayout(footer);
    // The click is only passed on as the card's own signal; the copying is done by whoever
    // listens.
    connect(m_copy, &QToolButton::clicked, this, &HistorySearchResultCard::copySnippet);
}

void HistorySearchResultCard::setResult(const TerminalHistorySearchResult &result, TerminalVisualSkin skin)
{
    m_result = result;
    m_skin = skin;
    const QColor accent = TerminalSkin::accent(skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    m_icon->setPixmap(Icons::icon(QStringLiteral("scroll"), accent).pixmap(12, 12));
    // Colours set on the card reach the children that don't set the same role themselves, which is
    // how the copy button gets its text colour. The title and the count need other colours, so
    // each overrides WindowText on its own palette below.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::text(skin));
    palette.setColor(QPalette::ButtonText, secondary);
    setPalette(palette);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, accent);
    m_title->setPalette(title);
    QPalette count = m_count->palette();
    count.setColor(QPalette::WindowText, secondary);
    m_count->setPalette(count);
    m_count->setText(L10n::format(QStringLiteral("command_inspector.history_matches"), result.matchCount));
    QColor highlight = accent;
    highlight.setAlphaF(0.35f);
    m_snippet->setColors(TerminalSkinPalette::text(skin), highlight);
    m_snippet->setSnippet(result.snippet, result.matchStart, result.matchLength);
    m_copy->setIcon(Icons::icon(QStringLiteral("doc.on.doc"), secondary));
    // The new excerpt may wrap into a different number of lines, so the parent layout has to ask
    // for the height again.
    updateGeometry();
}

// The layout passes the width on to the wrapping excerpt and adds header, footer, spacing and
// margins. For a width of 320 the excerpt is measured at 302, after 9 on each side.
int HistorySearchResultCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void HistorySearchResultCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RoundedPanel::paintPlate(painter, rect(), 8, TerminalSkinPalette::opaque(m_skin, TerminalSkin::controlFill(m_skin)),
                             TerminalSkin::hairline(m_skin));
}
