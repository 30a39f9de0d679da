/*
 * Fills one compact row for a terminal tab, a status dot beside a title that is cut with an
 * ellipsis at the right, and rewrites the title, colour, tooltip and accessible name on every
 * refresh.
 */
#include "app/views/CompactTabRowView.h"

#include "platform/L10n.h"

#include "preferences/views/ElidedLabel.h"
#include "app/views/TabStatusDot.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>

CompactTabRowView::CompactTabRowView(TerminalSession &tab, TerminalVisualSkin skin, QWidget *parent)
    : TabRowBase(tab, skin, 7, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 5, 7, 5);
    row->setSpacing(5);
    m_dot = new TabStatusDot(6, 4);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_title = new ElidedLabel(Qt::ElideRight);
    m_title->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    row->addWidget(m_title, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because refresh() writes to the title label, which has to exist by then.
    refresh();
}

void CompactTabRowView::refresh()
{
    if (!m_tab)
        return;
    refreshStatusDot();
    const QString title = m_tab->tabTitle();
    m_title->setFullText(title);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, TerminalSkinPalette::text(skin()));
    m_title->setPalette(palette);
    // A detached tab shows the detached mark instead of its key. Title "logs" with hint "K3" gives
    // "logs K3"; an empty mark leaves just "logs", without a trailing space.
    const QString mark = isDetached() ? L10n::string(QStringLiteral("tab.detached")) : shortcutHint();
    setToolTip(OutsideText::toolTip(mark.isEmpty() ? title : title + QLatin1Char(' ') + mark));
    setAccessibleName(title);
}
