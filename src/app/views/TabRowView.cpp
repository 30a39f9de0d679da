/*
 * Builds the full-width tab row and fills it from the session. The constructor lays out the dot, a
 * title line above a detail line, the environment badge and the close button, then calls refresh()
 * for the first time. From then on refresh() rereads everything from the session and the base
 * class's state, so it can run at any time and in any order with the setters. Hovering is handled
 * apart from it and only toggles the close button.
 */
#include "app/views/TabRowView.h"

#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "app/views/ShellBadge.h"
#include "app/views/TabStatusDot.h"
#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"
#include "ssh/views/EnvironmentBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TabRowView::TabRowView(TerminalSession &tab, TerminalVisualSkin skin, QWidget *parent)
    : TabRowBase(tab, skin, 8, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 9, 4);
    row->setSpacing(8);
    // The base class's refreshStatusDot() dereferences m_dot unchecked, so it has to exist before
    // refresh() runs. Like the other widgets here it is created without a parent and becomes the
    // row's child through the layout.
    m_dot = new TabStatusDot(7, 5);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(5);
    m_title = new ElidedLabel(Qt::ElideRight);
    m_title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    m_shortcut = new QLabel;
    m_shortcut->setFont(TextStyles::font(TextStyle::caption2));
    // The title takes all spare width and elides when short of it, while the shortcut label keeps
    // its natural size.
    titleLine->addWidget(m_title, 1);
    titleLine->addWidget(m_shortcut, 0);
    texts->addLayout(titleLine);

    m_detailLine = new QWidget;
    auto *detail = new QHBoxLayout(m_detailLine);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(5);
    m_shellBadge = new ShellBadge(QString(), skin);
    // Eliding in the middle keeps both the start and the end of a long subtitle readable.
    m_subtitle = new ElidedLabel(Qt::ElideMiddle);
    m_subtitle->setFont(TextStyles::font(TextStyle::caption2));
    detail->addWidget(m_shellBadge, 0);
    detail->addWidget(m_subtitle, 1);
    texts->addWidget(m_detailLine);
    row->addLayout(texts, 1);
    row->addSpacing(4);

    m_environment = new EnvironmentBadge(tab.environmentKind(), skin);
    row->addWidget(m_environment, 0, Qt::AlignVCenter);

    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(10, 10));
    m_close->setToolTip(L10n::string(QStringLiteral("action.close_tab")));
    m_close->setAccessibleName(L10n::string(QStringLiteral("action.close_tab")));
    m_close->setFocusPolicy(Qt::NoFocus);
    // Out of sight, out of reach and out of the accessibility tree until the pointer is here;
    // the row keeps its room so nothing moves when it appears.
    QSizePolicy keepRoom = m_close->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_close->setSizePolicy(keepRoom);
    m_close->setVisible(false);
    connect(m_close, &QToolButton::clicked, this, &TabRowView::runClose);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    // This must stay last: refresh() uses every child widget created above.
    refresh();
}

void TabRowView::refresh()
{
    if (!m_tab)
        return;
    const TerminalVisualSkin theSkin = skin();
    refreshStatusDot();
    m_title->setFullText(m_tab->tabTitle());
    TextStyles::setColor(m_title, TerminalSkinPalette::text(theSkin));
    // Detached takes precedence over a number: a detached row numbered 3 shows the detached text,
    // not the hint for 3.
    m_shortcut->setText(isDetached() ? L10n::string(QStringLiteral("tab.detached")) : shortcutHint());
    m_shortcut->setVisible(isDetached() || shortcutNumber().has_value());
    TextStyles::setColor(m_shortcut, TerminalSkinPalette::tertiaryText(theSkin));

    const std::optional<QString> shell = m_tab->shellName();
    const std::optional<QString> subtitle = m_tab->tabSubtitle();
    // Shell name and subtitle are optional independently of each other. Each widget hides when its
    // value is missing, and the whole detail line hides when both are, leaving just the title
    // line.
    m_shellBadge->setVisible(shell.has_value());
    if (shell)
        m_shellBadge->setShellName(*shell);
    m_shellBadge->setSkin(theSkin);
    m_subtitle->setFullText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
    TextStyles::setColor(m_subtitle, TerminalSkinPalette::secondaryText(theSkin));
    m_detailLine->setVisible(shell.has_value() || subtitle.has_value());

    m_environment->setEnvironment(m_tab->environmentKind());
    m_environment->setSkin(theSkin);
    m_environment->setVisible(m_tab->environmentKind() != TerminalEnvironmentKind::local);
    // The icon is created with its colour, so a skin change needs a new one.
    m_close->setIcon(Icons::icon(QStringLiteral("xmark"), TerminalSkinPalette::secondaryText(theSkin)));
    setAccessibleName(m_tab->tabTitle());
}

void TabRowView::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    // Visibility follows the pointer alone; refresh() leaves it untouched, so a session change
    // while hovering doesn't hide the button.
    m_close->setVisible(hovering);
}

void TabRowView::enterEvent(QEnterEvent *event)
{
    TabRowBase::enterEvent(event);
    setHovering(true);
}

void TabRowView::leaveEvent(QEvent *event)
{
    TabRowBase::leaveEvent(event);
    setHovering(false);
}
