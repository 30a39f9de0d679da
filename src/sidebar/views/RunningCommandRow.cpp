/*
 * Builds a card that shows one running command, filled from a TerminalCommandBlock when it is
 * constructed. After that two things change: signals of the tab's session make the title be read
 * again, and updateBlock() brings in a newer output count. The start time, command and folder keep
 * the text they were first given. The text getters read the labels themselves, so they report what
 * is on display rather than what the block holds.
 */
#include "sidebar/views/RunningCommandRow.h"

#include "platform/Icons.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "records/TerminalPathText.h"
#include "session/TerminalSession.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The label is created without a parent; the layout it is added to hands it to the card, which
// then owns it.
QLabel *symbol(const QString &name, const QColor &color, int side)
{
    auto *label = new QLabel;
    label->setPixmap(Icons::icon(name, color).pixmap(QSize(side, side)));
    return label;
}

}  // namespace

RunningCommandRow::RunningCommandRow(TerminalSession &tab, const TerminalCommandBlock &block, TerminalVisualSkin skin,
                                     QWidget *parent)
    : TaskPanelCard(skin, 9, 6, parent)
    , m_tab(&tab)
    , m_block(block)
{
    setObjectName(QStringLiteral("RunningCommandRow"));
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    QPixmap dot(6, 6);
    // A new pixmap has undefined pixels, so it is cleared first; otherwise the corners around the
    // circle could show garbage.
    dot.fill(Qt::transparent);
    {
        // The braces end the painter before the pixmap is handed to the label; a pixmap should not
        // be copied while it is still being painted on.
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TerminalSkin::accent(skin));
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }
    auto *marker = new QLabel;
    marker->setPixmap(dot);
    header->addWidget(marker);
    m_title = new QLabel;
    // Titles are shown literally. With QLabel's automatic format, a title such as "<b>x</b>" would
    // be rendered as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("runningTabTitle"));
    m_title->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    SidebarStyle::setTextColor(m_title, TerminalSkinPalette::text(skin));
    header->addWidget(m_title, 1);
    m_time = new QLabel(formatStartTime(block.startedAt));
    m_time->setObjectName(QStringLiteral("runningStartTime"));
    m_time->setFont(TextStyles::font(TextStyle::caption2));
    SidebarStyle::setTextColor(m_time, secondary);
    header->addWidget(m_time);
    column()->addLayout(header);

    m_command = new ClampedLabel(3);
    m_command->setObjectName(QStringLiteral("runningCommand"));
    m_command->setFont(TextStyles::monospacedFont(TextStyle::caption));
    SidebarStyle::setTextColor(m_command, TerminalSkinPalette::text(skin));
    m_command->setFullText(block.command);
    column()->addWidget(m_command);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    const QFont small = TextStyles::font(TextStyle::caption2);
    // A missing directory and an empty one are treated alike: no folder group is built and
    // m_folder stays null, which folderText() has to allow for.
    if (block.workingDirectory && !block.workingDirectory->isEmpty()) {
        auto *folder = new QHBoxLayout;
        folder->setSpacing(3);
        folder->addWidget(symbol(QStringLiteral("folder"), secondary, 9));
        m_folder = new QLabel(TerminalPathText::lastPathComponent(*block.workingDirectory));
        m_folder->setTextFormat(Qt::PlainText);
        m_folder->setObjectName(QStringLiteral("runningFolder"));
        m_folder->setFont(small);
        SidebarStyle::setTextColor(m_folder, secondary);
        folder->addWidget(m_folder);
        footer->addLayout(folder);
    }
    auto *output = new QHBoxLayout;
    output->setSpacing(3);
    output->addWidget(symbol(QStringLiteral("text.alignleft"), secondary, 9));
    m_output = new QLabel(QString::number(block.outputCharacterCount));
    m_output->setObjectName(QStringLiteral("runningOutputCount"));
    m_output->setFont(small);
    SidebarStyle::setTextColor(m_output, secondary);
    output->addWidget(m_output);
    footer->addLayout(output);
    footer->addStretch(1);
    column()->addLayout(footer);

    // Both signals lead to the same full re-read of the tab's title. They report only later
    // changes, so the direct call below supplies the first title.
    connect(&tab, &TerminalSession::titleChanged, this, &RunningCommandRow::refreshTitle);
    connect(&tab, &TerminalSession::currentDirectoryChanged, this, &RunningCommandRow::refreshTitle);
    refreshTitle();
}

void RunningCommandRow::refreshTitle()
{
    // The QPointer turns null when the session is destroyed; the row then keeps the last title it
    // showed.
    if (m_tab)
        m_title->setText(m_tab->tabTitle());
}

void RunningCommandRow::updateBlock(const TerminalCommandBlock &block)
{
    // The whole block is stored but only the count is redrawn, so pass a newer state of the same
    // command, not a different command.
    m_block = block;
    m_output->setText(QString::number(block.outputCharacterCount));
}

QString RunningCommandRow::tabTitle() const { return m_title->text(); }
QString RunningCommandRow::startTime() const { return m_time->text(); }
QString RunningCommandRow::folderText() const { return m_folder ? m_folder->text() : QString(); }
QString RunningCommandRow::outputCountText() const { return m_output->text(); }

QString RunningCommandRow::formatStartTime(const QDateTime &startedAt)
{
    // The conversion comes before formatting: 14:05:09 UTC reads "16:05:09" on a machine at UTC+2.
    // An invalid time gives an empty string.
    return startedAt.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}
