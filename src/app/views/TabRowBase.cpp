/*
 * Keeps a tab row in step with its session and draws the selection behind it. Session signals and
 * the setters, when a value really changes, both end in the virtual refresh(), where a subclass
 * updates its child widgets and can call refreshStatusDot() for the shared dot. The selection
 * shape is painted here instead, so changes that affect it also call update(). The constructor
 * leaves m_dot null and doesn't call refresh(); a subclass must create the dot before its first
 * refresh.
 */
#include "app/views/TabRowBase.h"

#include "app/views/TabStatusDot.h"
#include "platform/Icons.h"
#include "platform/KeyMapping.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "session/TerminalSession.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

TabRowBase::TabRowBase(TerminalSession &tab, TerminalVisualSkin skin, int cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_tab(&tab)
    , m_skin(skin)
    , m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_Hover);
    // Some of these signals are declared by the session's tunnel interface, so the list names its type.
    using Signal = void (TerminalSession::*)();
    // Connecting to the pure virtual refresh() is fine here, because the override is looked up
    // when a signal fires, not when it is connected.
    for (const Signal signal : std::initializer_list<Signal>{
             &TerminalSession::titleChanged, &TerminalSession::currentDirectoryChanged, &TerminalSession::shellNameChanged,
             &TerminalSession::stateChanged, &TerminalSession::hasUnreadAttentionChanged,
             &TerminalSession::executionContextChanged})
        connect(&tab, signal, this, &TabRowBase::refresh);
}

void TabRowBase::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    // refresh() comes after the new value is stored because the unread badge depends on it;
    // update() then repaints the fill and border drawn in paintEvent().
    refresh();
    update();
}

void TabRowBase::setShortcutNumber(std::optional<int> number)
{
    if (number == m_shortcutNumber)
        return;
    m_shortcutNumber = number;
    refresh();
}

void TabRowBase::setDetached(bool detached)
{
    if (detached == m_isDetached)
        return;
    m_isDetached = detached;
    refresh();
}

void TabRowBase::setSkin(TerminalVisualSkin skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    refresh();
    update();
}

QString TabRowBase::shortcutHint() const
{
    if (!m_shortcutNumber)
        return {};
    return KeyMapping::displayText(KeyMapping::optionFlag, QStringLiteral("char:%1").arg(*m_shortcutNumber));
}

void TabRowBase::refreshStatusDot()
{
    // m_tab is a QPointer, so it turns null if the session is destroyed before the row.
    if (!m_tab)
        return;
    QColor ended = TerminalSkinPalette::secondaryText(m_skin);
    ended.setAlphaF(0.55f);
    m_dot->setDotColor(m_tab->state().exited ? ended : TerminalSkin::accent(m_skin));
    // A selected row hides the badge even while the session still reports unread attention.
    m_dot->setShowsUnreadBadge(m_tab->hasUnreadAttention() && !m_isSelected);
    // The unread mark in red, as dark as it takes to read on the row in the skin.
    m_dot->setBadgeColor(TerminalSkinPalette::readable(m_skin, QColor(0xff, 0x3b, 0x30)));
}

void TabRowBase::runClose()
{
    if (m_closeAction)
        m_closeAction();
}

QMenu *TabRowBase::makeContextMenu()
{
    auto *menu = new QMenu;
    if (m_detachAction) {
        // Passing this as context drops the connection if the row is destroyed while the menu is
        // open.
        menu->addAction(Icons::icon(QStringLiteral("rectangle.on.rectangle.slash")),
                        L10n::string(QStringLiteral("action.detach_tab")), this, [this] { m_detachAction(); });
        menu->addSeparator();
    }
    if (m_closeAction)
        menu->addAction(Icons::icon(QStringLiteral("xmark")), L10n::string(QStringLiteral("action.close_tab")), this,
                        [this] { runClose(); });
    return menu;
}

void TabRowBase::paintEvent(QPaintEvent *)
{
    if (!m_isSelected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the whole border
    // inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, TerminalSkin::tabSelectionFill(m_skin));
    painter.setPen(QPen(TerminalSkin::tabSelectionBorder(m_skin), 1));
    painter.drawPath(shape);
}

void TabRowBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

void TabRowBase::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu();
    // The menu has no parent and popup() returns at once, so it must delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
