/*
 * Builds one clickable row from a copy of a learned command and hands the user's choices to the
 * callbacks it was given. The row changes nothing itself: a click or a menu entry calls the
 * matching callback with the row's record, and an empty callback is skipped. Colours and symbol
 * are fixed in the constructor, so a changed record or skin needs a new row.
 */
#include "app/views/LearnedCommandRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/ElidedLabel.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarRowButton.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Makes one text line of the row. Cutting in the middle keeps both the start and the end of a
// command or path in sight.
ElidedLabel *line(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new ElidedLabel(Qt::ElideMiddle);
    label->setFont(font);
    label->setFullText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

LearnedCommandRow::LearnedCommandRow(const LearnedCommandRecord &record, TerminalVisualSkin skin, Actions actions,
                                     QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_skin(skin)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("LearnedCommandRow"));
    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(8, 6, 8, 6);
    m_button = new SidebarRowButton;
    const QString shown = record.shownCommand();
    // The line may be cut, so the full command is also given as hover help and as accessible name.
    m_button->setToolTip(OutsideText::toolTip(shown));
    m_button->setAccessibleName(shown);
    m_button->rowLayout()->setSpacing(7);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("learnedCommandSymbol"));
    icon->setFixedWidth(14);
    icon->setAlignment(Qt::AlignCenter);
    // symbolName reads m_record, which the initializer list has already filled.
    icon->setPixmap(Icons::icon(symbolName(), TerminalSkin::accent(skin)).pixmap(QSize(10, 10)));
    m_button->addToFace(icon);
    auto *texts = new QWidget;
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(line(shown, TextStyles::monospacedFont(TextStyle::caption2, QFont::DemiBold),
                          TerminalSkinPalette::text(skin)));
    QFont small = TextStyles::font(TextStyle::caption2);
    // Slightly smaller than the command's line above: a 10 point caption becomes 9 points.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    lines->addWidget(line(record.context.summaryText(), small, TerminalSkinPalette::secondaryText(skin)));
    // The stretch gives the texts all the spare width, which keeps the play mark at the right
    // edge.
    m_button->addToFace(texts, 1);
    m_button->rowLayout()->addSpacing(2);
    auto *play = new QLabel;
    play->setPixmap(Icons::icon(QStringLiteral("play.fill"), TerminalSkinPalette::secondaryText(skin)).pixmap(QSize(8, 8)));
    m_button->addToFace(play);
    frame->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_actions.run)
            m_actions.run(m_record);
    });
}

QString LearnedCommandRow::symbolName() const
{
    // The pin takes precedence over the category's symbol, so a pinned command doesn't show its
    // category.
    return m_record.isPinned ? QStringLiteral("pin.fill") : LearnedCommandCategories::systemImage(m_record.category);
}

QMenu *LearnedCommandRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Wraps a callback for a menu entry. The callback is copied into the entry, while the record
    // is read from the row when the entry is chosen. Each entry is connected with the row as its
    // context, so it can't fire once the row is gone, even if the menu has another parent.
    const auto act = [this](const std::function<void(const LearnedCommandRecord &)> &action) {
        return [this, action] {
            if (action)
                action(m_record);
        };
    };
    // Symbol and label name what the entry will do, not the present state: a pinned command offers
    // to unpin.
    menu->addAction(Icons::icon(m_record.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin")),
                    L10n::string(m_record.isPinned ? QStringLiteral("learned_command.unpin")
                                                   : QStringLiteral("learned_command.pin")),
                    this, act(m_actions.togglePin));
    menu->addAction(Icons::icon(QStringLiteral("eye.slash")), L10n::string(QStringLiteral("learned_command.dismiss")),
                    this, act(m_actions.dismiss));
    menu->addSeparator();
    // The destructive entries in red, as the platform's destructive role shows them.
    const QColor destructive(0xd7, 0x3a, 0x2f);
    menu->addAction(Icons::icon(QStringLiteral("trash"), destructive), L10n::string(QStringLiteral("learned_command.delete")),
                    this, act(m_actions.forget));
    menu->addAction(Icons::icon(QStringLiteral("nosign"), destructive),
                    L10n::string(QStringLiteral("learned_command.blacklist")), this, act(m_actions.blacklist));
    return menu;
}

void LearnedCommandRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    // popup returns at once, so the menu can't be deleted here; it deletes itself on closing. As
    // the row's child it also goes if the row is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void LearnedCommandRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    // The plate is drawn by the row itself, behind the button, which the frame's margins keep 8
    // pixels in from the sides and 6 from top and bottom.
    painter.fillPath(plate, TerminalSkin::controlFill(m_skin));
}
