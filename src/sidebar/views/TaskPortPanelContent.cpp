// The task panel's content: the values it derives from the tabs, the scanner and today's
// store, and the sections that show them.

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/PersistentCommandStatsStore.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/OutsideText.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/LocalListeningPortListModel.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/FlowBadgeRow.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/StatTile.h"
#include "sidebar/views/TaskPanelCard.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Empties a layout, nested layouts included. takeAt hands the item over to the caller, so it is
// deleted here; a layout does not own its widgets, so they have to be deleted separately.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater waits for the event loop, and until then the widget would stay on screen
            // at its old place, over the new content.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own layout item, so the delete below frees it once it has
            // been emptied.
            clear(inner);
        }
        delete item;
    }
}

// The widgets just put under a layout, shown now rather than on the layout's next turn (the
// one widgets added to a shown parent wait for): the statistics are rebuilt every few
// seconds, and a layout pass between the old ones going and the new ones showing would fold
// the section up, move the panel's content and clamp its scroll, so the ports a person had
// scrolled to would jump away from under the pointer.
void showMade(QLayout *layout)
{
    // A widget that was shown or hidden explicitly is left as it is, so something hidden on
    // purpose does not reappear.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout())
            showMade(inner);
        else if (QWidget *widget = item->widget(); widget && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    }
}

// A line of secondary caption-2 text led by a symbol, at most three lines, selectable.
QWidget *symbolLine(const QString &symbol, const QString &text, TerminalVisualSkin skin, const QString &objectName)
{
    // Made without a parent: the layout it is added to gives it one.
    auto *line = new QWidget;
    line->setObjectName(objectName);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::icon(symbol, secondary).pixmap(QSize(10, 10)));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new ClampedLabel(3);
    // collectTexts finds a symbol line by this name, so the two have to change together.
    label->setObjectName(QStringLiteral("symbolLineText"));
    label->setFont(TextStyles::font(TextStyle::caption2));
    SidebarStyle::setTextColor(label, secondary);
    label->setFullText(text);
    row->addWidget(label, 1);
    return line;
}

QLabel *emptyNote(const QString &key, TerminalVisualSkin skin)
{
    auto *label = new QLabel(L10n::string(key));
    label->setObjectName(QStringLiteral("statsEmpty"));
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setWordWrap(true);
    label->setContentsMargins(0, 4, 0, 4);
    SidebarStyle::setTextColor(label, TerminalSkinPalette::secondaryText(skin));
    return label;
}

QGridLayout *statGrid(const QList<std::pair<QString, qint64>> &tiles, TerminalVisualSkin skin)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Tiles fill two columns row by row: index 2 goes to row 1, column 0, and index 3 to row 1,
    // column 1. The grid and its tiles get their parent when the caller adds the grid to a
    // section's layout.
    for (qsizetype i = 0; i < tiles.size(); ++i)
        grid->addWidget(new StatTile(tiles[i].first, QString::number(tiles[i].second), skin), int(i / 2), int(i % 2));
    return grid;
}

// The texts of the statistics widgets under a layout, in order: tile titles with values,
// badges, and the symbol lines.
void collectTexts(QLayout *layout, QStringList &texts)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout()) {
            collectTexts(inner, texts);
            continue;
        }
        QWidget *widget = item->widget();
        // Widgets just made are hidden until the layout shows them; only those hidden on
        // purpose (an empty badge row) are left out.
        if (!widget || (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        // A symbol line is a bare widget, recognised by its named child, and its full text is
        // taken rather than the clamped one. The plain label comes last and picks up the note for
        // empty statistics.
        if (auto *tile = qobject_cast<StatTile *>(widget))
            texts.append(tile->title() + QStringLiteral(": ") + tile->value());
        else if (auto *badges = qobject_cast<FlowBadgeRow *>(widget))
            texts.append(badges->achievements());
        else if (auto *label = widget->findChild<ClampedLabel *>(QStringLiteral("symbolLineText")))
            texts.append(label->fullText());
        else if (auto *plain = qobject_cast<QLabel *>(widget))
            texts.append(plain->text());
    }
}

}  // namespace

// Blocks come in tab order, and within a tab in the order the tab gives them. Without a workspace
// the list is empty, so the statistics are still computed, with no commands.
QList<TerminalCommandBlock> TaskPortPanelView::allCommandBlocks() const
{
    QList<TerminalCommandBlock> blocks;
    if (!m_workspace)
        return blocks;
    for (const TerminalSession *tab : m_workspace->tabs())
        blocks.append(tab->commandBlocks());
    return blocks;
}

QList<TaskPortPanelView::RunningCommand> TaskPortPanelView::runningCommands() const
{
    QList<RunningCommand> running;
    if (!m_workspace)
        return running;
    for (TerminalSession *tab : m_workspace->tabs()) {
        for (const TerminalCommandBlock &block : tab->commandBlocks()) {
            // A block without an end time counts as still running. The tab goes along with it
            // because the row is built from both.
            if (!block.endedAt)
                running.append({tab, block});
        }
    }
    return running;
}

const QList<LocalListeningPort> &TaskPortPanelView::filteredPorts() const { return m_ports->ports(); }

// The port count comes from the scanner and not from the list model behind filteredPorts, so
// narrowing the list does not change the statistic.
SessionCommandStats TaskPortPanelView::sessionStats() const
{
    return SessionCommandStats::fromCommandBlocks(allCommandBlocks(), m_scanner->ports().size());
}

void TaskPortPanelView::refreshStatus()
{
    const bool scanning = m_scanner->isScanning();
    m_scanningLine->setVisible(scanning);
    const std::optional<QDateTime> updated = m_scanner->updatedAt();
    // During a new scan the time of the last one gives way to the scanning line, and it returns
    // when the scan is over.
    m_updatedLine->setVisible(updated && !scanning);
    if (updated)
        m_updatedLine->setText(L10n::format(QStringLiteral("task_panel.updated"), updated->toString(QStringLiteral("HH:mm:ss"))));
    m_errorLine->setText(m_scanner->errorMessage());
    m_errorLine->setVisible(!m_scanner->errorMessage().isEmpty());
    m_messageLine->setText(m_message);
    m_messageLine->setVisible(!m_message.isEmpty());
    // The card shows while at least one of the four lines has something to say, so no empty plate
    // is left behind.
    m_statusCard->setVisible(scanning || updated || !m_scanner->errorMessage().isEmpty() || !m_message.isEmpty());
    m_refreshButton->setEnabled(!scanning);
}

QStringList TaskPortPanelView::statusLines() const
{
    QStringList lines;
    // isHidden reports the widget's own hidden flag, so this also works while the panel as a whole
    // is not on screen. isVisible would be false there for each line.
    if (m_statusCard->isHidden())
        return lines;
    for (QLabel *line : {m_scanningLine, m_updatedLine, m_errorLine, m_messageLine}) {
        if (!line->isHidden())
            lines.append(line->text());
    }
    return lines;
}

// Rebuilds both statistics sections from scratch: the old widgets are cleared, new ones are added,
// and showMade shows them at the end. Without preferences there is no skin to build with, so it
// returns before clearing and the old content stays.
void TaskPortPanelView::refreshStats()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    const SessionCommandStats stats = sessionStats();
    clear(m_sessionStats);
    setSectionCount(m_sessionStatsHeader, stats.commandCount);
    // Open ports alone are enough for the tiles: with no commands and 3 ports the grid shows 0
    // commands and 3 ports instead of the empty note.
    if (stats.commandCount != 0 || stats.portCount != 0) {
        m_sessionStats->addLayout(statGrid({{QStringLiteral("stats.commands"), stats.commandCount},
                                            {QStringLiteral("stats.failures"), stats.failureCount},
                                            {QStringLiteral("stats.running"), stats.runningCount},
                                            {QStringLiteral("stats.ports"), stats.portCount}},
                                           skin));
        if (stats.longestDurationMilliseconds)
            m_sessionStats->addWidget(symbolLine(QStringLiteral("timer"),
                                                 L10n::format(QStringLiteral("stats.longest_duration"),
                                                              formatDurationMilliseconds(*stats.longestDurationMilliseconds)),
                                                 skin, QStringLiteral("longestRun")));
        if (stats.recentFailureDiagnostic)
            m_sessionStats->addWidget(symbolLine(QStringLiteral("exclamationmark.triangle.fill"),
                                                 L10n::format(QStringLiteral("stats.recent_failure"), *stats.recentFailureDiagnostic),
                                                 skin, QStringLiteral("recentFailure")));
        if (stats.repeatedFailureDiagnostic)
            m_sessionStats->addWidget(symbolLine(QStringLiteral("repeat"),
                                                 L10n::format(QStringLiteral("stats.repeated_failure"),
                                                              stats.repeatedFailureDiagnostic->count,
                                                              stats.repeatedFailureDiagnostic->diagnostic),
                                                 skin, QStringLiteral("repeatedFailure")));
        const QStringList achievements = stats.achievements();
        if (!achievements.isEmpty())
            m_sessionStats->addWidget(new FlowBadgeRow(achievements, skin));
    } else {
        m_sessionStats->addWidget(emptyNote(QStringLiteral("stats.empty"), skin));
    }

    const PersistentCommandStatsSnapshot &today = m_dailyStatsStore->today();
    clear(m_todayStats);
    setSectionCount(m_todayStatsHeader, today.commandCount);
    // Today's numbers come from the store and have no ports or running commands, so the command
    // count alone decides between the tiles and the note.
    if (today.commandCount != 0) {
        m_todayStats->addLayout(statGrid({{QStringLiteral("stats.commands"), today.commandCount},
                                          {QStringLiteral("stats.failures"), today.failureCount}},
                                         skin));
        if (today.longestDurationMilliseconds)
            m_todayStats->addWidget(symbolLine(QStringLiteral("timer"),
                                               L10n::format(QStringLiteral("stats.longest_duration"),
                                                            formatDurationMilliseconds(*today.longestDurationMilliseconds)),
                                               skin, QStringLiteral("longestRun")));
    } else {
        m_todayStats->addWidget(emptyNote(QStringLiteral("stats.today_empty"), skin));
    }
    // This has to follow the last addition to both layouts, since it shows what is in them at this
    // moment.
    showMade(m_sessionStats);
    showMade(m_todayStats);
}

// Reads the texts back from the widgets, so the result is what the section displays and not a
// fresh calculation.
QStringList TaskPortPanelView::sessionStatsTexts() const
{
    QStringList texts;
    collectTexts(m_sessionStats, texts);
    return texts;
}

QStringList TaskPortPanelView::todayStatsTexts() const
{
    QStringList texts;
    collectTexts(m_todayStats, texts);
    return texts;
}

QStringList TaskPortPanelView::sectionCounts() const
{
    QStringList counts;
    // The order is fixed: session statistics, today's statistics, running commands, tools, ports.
    // Callers tell the counts apart by position.
    for (QLabel *count : {m_sessionStatsHeader, m_todayStatsHeader, m_runningHeader, m_toolsHeader, m_portsHeader})
        counts.append(count->text());
    return counts;
}

// Brings the rows in line with the running commands while keeping the row of a command that is
// still running. With rows for A and B and now B and C running, B is updated, C gets a new row and
// A is removed.
void TaskPortPanelView::refreshRunning()
{
    if (!m_preferences)
        return;
    const QList<RunningCommand> running = runningCommands();
    setSectionCount(m_runningHeader, running.size());
    QHash<QUuid, RunningCommandRow *> kept;
    for (const RunningCommand &command : running) {
        // take removes the entry from the old map and gives null for an unknown block. What is
        // left in the map after the loop therefore belongs to no running command.
        RunningCommandRow *row = m_runningRowsByBlock.take(command.block.id);
        if (row)
            row->updateBlock(command.block);
        else
            row = new RunningCommandRow(*command.tab, command.block, m_preferences->skin());
        kept.insert(command.block.id, row);
    }
    // Rows of commands that ended, or of closed tabs.
    for (RunningCommandRow *row : std::as_const(m_runningRowsByBlock)) {
        // The row leaves the layout at once, while the widget itself lives on until the event loop
        // deletes it.
        m_runningRows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Done after the leftover rows are dropped, so the map holds no pointer to a row that is about
    // to be deleted.
    m_runningRowsByBlock = kept;
    // Inserting a widget that is already in the layout moves it, so going from the front puts kept
    // and new rows in the order of the running list.
    for (qsizetype i = 0; i < running.size(); ++i)
        m_runningRows->insertWidget(int(i), kept.value(running[i].block.id));
    m_runningNote->setVisible(running.isEmpty());
}

QList<RunningCommandRow *> TaskPortPanelView::runningRows() const
{
    QList<RunningCommandRow *> rows;
    // Goes through the layout and not the hash, which has no order, so the rows come back as they
    // are displayed. Items that are not command rows are skipped.
    for (int i = 0; i < m_runningRows->count(); ++i) {
        if (auto *row = qobject_cast<RunningCommandRow *>(m_runningRows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

QString TaskPortPanelView::runningNote() const { return m_runningNote->isHidden() ? QString() : m_runningNote->text(); }

void TaskPortPanelView::refreshTools()
{
    TerminalSession *selected = m_workspace ? m_workspace->selectedSession() : nullptr;
    // The count is 1 or 0 because the tools act on the selected tab alone. The tools and the note
    // exclude each other.
    setSectionCount(m_toolsHeader, selected ? 1 : 0);
    m_tools->setVisible(selected);
    m_toolsNote->setVisible(!selected);
    if (selected) {
        const QString target = L10n::format(QStringLiteral("task_panel.session_tools_target"), selected->tabTitle());
        // The line is cut to the panel's width less 24, and the tool tip carries the target in
        // full.
        m_toolsTarget->setText(m_toolsTarget->fontMetrics().elidedText(target, Qt::ElideRight, panelWidth - 24));
        m_toolsTarget->setToolTip(OutsideText::toolTip(target));
    }
}

// With a tab selected the note is hidden and the target is returned instead, from the tool tip
// because the label's own text may be elided.
QString TaskPortPanelView::toolsNote() const { return m_toolsNote->isHidden() ? m_toolsTarget->toolTip() : m_toolsNote->text(); }

void TaskPortPanelView::refreshPorts()
{
    const qsizetype shown = m_ports->ports().size();
    setSectionCount(m_portsHeader, shown);
    // An idle scanner with no ports means there is nothing to list, whatever the filter. While a
    // scan runs this is not claimed, since its result is still to come.
    if (m_scanner->ports().isEmpty() && !m_scanner->isScanning()) {
        m_portsNote->setText(L10n::string(QStringLiteral("task_panel.no_ports")));
        m_portsNote->show();
    } else if (shown != 0 || m_scanner->isScanning()) {
        m_portsNote->hide();
    } else {
        // Reached when the scanner is idle and has ports but the list shows none: 5 found and 0
        // shown gives this note.
        m_portsNote->setText(L10n::string(QStringLiteral("task_panel.no_matching_ports")));
        m_portsNote->show();
    }
}

// An empty string means that no note is on display; the label may still hold the text of an
// earlier one.
QString TaskPortPanelView::portsNote() const { return m_portsNote->isHidden() ? QString() : m_portsNote->text(); }
