/*
 * Builds a fixed-width side panel: a header over a scrolling column with a status card and five
 * sections for statistics, running commands, session tools and local ports. The constructor
 * creates the widgets first, then connects the sources of change, and finally calls watchTabs and
 * applySkin, which subscribe to the open tabs and fill every section for the first time. After
 * that each signal from the scanner, the statistics store, the workspace, a tab or the preferences
 * calls just the refresh methods it concerns. Widgets that are not kept in members are found again
 * by object name, so those names are part of how the code works.
 */
#include "sidebar/views/TaskPortPanelView.h"

#include "intelligence/PersistentCommandStatsStore.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/SearchFieldEscape.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/LocalListeningPortListModel.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/ListeningPortListView.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/TaskPanelCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a button without an icon: it only notes the symbol's name, and applySkin draws the icon in
// the skin's text colour. The button has no parent until the caller adds it to a layout that
// belongs to a widget.
QToolButton *iconButton(const QString &symbol, const QString &helpKey, QSize frame, const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    // applySkin reads this property back to tell these buttons from other tool buttons below the
    // panel, whose icons it leaves alone.
    button->setProperty("symbol", symbol);
    button->setFixedSize(frame);
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(L10n::string(helpKey));
    // The button shows no text, so assistive tools need the name spelled out here.
    button->setAccessibleName(L10n::string(helpKey));
    return button;
}

// Makes the small text a section can show in place of rows. It wraps, so a long translation grows
// downwards and does not press against the panel's fixed width.
QLabel *note(const QString &key)
{
    auto *label = new QLabel(L10n::string(key));
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setWordWrap(true);
    label->setContentsMargins(0, 4, 0, 4);
    return label;
}

}  // namespace

// Both the scanner and the statistics store become children of the panel and are destroyed with
// it. The workspace and the preferences are only observed, through QPointers that turn null if
// either goes first.
TaskPortPanelView::TaskPortPanelView(TerminalWorkspace &workspace, TerminalPreferences &preferences, QWidget *parent,
                                     const QString &lsofProgram)
    : QWidget(parent)
    , m_workspace(&workspace)
    , m_preferences(&preferences)
    , m_scanner(new LocalServiceScanner(lsofProgram, this))
    , m_dailyStatsStore(new PersistentCommandStatsStore({}, this))
{
    setObjectName(QStringLiteral("TaskPortPanelView"));
    setFixedWidth(panelWidth);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // makeHeader also sets m_refreshButton and m_closeButton, so it has to run before the
    // connections further down use them.
    root->addWidget(makeHeader());
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("taskPanelDivider"));
    divider->setFixedHeight(1);
    root->addWidget(divider);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so text wraps and nothing ends up out of reach
    // with the horizontal bar switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width steady; wrapped lines do not reflow
    // when rows come and go.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette clear = scroll->palette();
    // QScrollArea::setWidget turns on background filling for the widget it is given. With these
    // roles transparent that fill paints nothing, and the gradient from paintEvent stays visible
    // behind the sections.
    for (const auto role : {QPalette::Window, QPalette::Base})
        clear.setColor(role, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("taskPanelContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    const TerminalVisualSkin skin = preferences.skin();
    m_statusCard = new TaskPanelCard(skin, 8, 5);
    m_statusCard->setObjectName(QStringLiteral("taskPanelStatus"));
    m_scanningLine = new QLabel(L10n::string(QStringLiteral("task_panel.scanning")));
    m_updatedLine = new QLabel;
    m_errorLine = new QLabel;
    m_errorLine->setObjectName(QStringLiteral("taskPanelError"));
    m_messageLine = new QLabel;
    m_messageLine->setObjectName(QStringLiteral("taskPanelMessage"));
    for (QLabel *line : {m_scanningLine, m_updatedLine, m_errorLine, m_messageLine}) {
        line->setFont(TextStyles::font(TextStyle::caption2));
        line->setWordWrap(true);
        // QLabel guesses the format by default; plain text keeps a message that contains angle
        // brackets from being read as markup.
        line->setTextFormat(Qt::PlainText);
    }
    m_statusCard->column()->addWidget(m_scanningLine);
    m_statusCard->column()->addWidget(m_updatedLine);
    m_statusCard->column()->addWidget(m_errorLine);
    m_statusCard->column()->addWidget(m_messageLine);
    column->addWidget(m_statusCard);

    // Adds an empty stack to the column at once and returns it, so the order of the calls is the
    // order of the sections on screen. Widgets within a section are 8 px apart, the sections
    // themselves 12 px.
    const auto section = [column] {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(8);
        column->addLayout(stack);
        return stack;
    };
    QVBoxLayout *sessionSection = section();
    // The header members hold the count label beside the title, not the title, because that is
    // what sectionHeader returns.
    m_sessionStatsHeader = sectionHeader(sessionSection, QStringLiteral("stats.title"));
    // The tiles get a layout of their own, so they can be replaced without touching the header
    // above them.
    m_sessionStats = new QVBoxLayout;
    m_sessionStats->setSpacing(8);
    sessionSection->addLayout(m_sessionStats);
    QVBoxLayout *todaySection = section();
    m_todayStatsHeader = sectionHeader(todaySection, QStringLiteral("stats.today_title"));
    m_todayStats = new QVBoxLayout;
    m_todayStats->setSpacing(8);
    todaySection->addLayout(m_todayStats);

    QVBoxLayout *runningSection = section();
    m_runningHeader = sectionHeader(runningSection, QStringLiteral("task_panel.running_commands"));
    // The rows have a nested layout too, which keeps them between the header and the note whatever
    // their number.
    m_runningRows = new QVBoxLayout;
    m_runningRows->setSpacing(8);
    runningSection->addLayout(m_runningRows);
    m_runningNote = note(QStringLiteral("task_panel.no_running_commands"));
    runningSection->addWidget(m_runningNote);

    QVBoxLayout *toolsSection = section();
    m_toolsHeader = sectionHeader(toolsSection, QStringLiteral("task_panel.session_tools"));
    // makeTools connects its own buttons and sets m_toolsTarget, which applySkin later recolours
    // without a null check.
    m_tools = makeTools();
    toolsSection->addWidget(m_tools);
    m_toolsNote = note(QStringLiteral("task_panel.no_session_tools_target"));
    toolsSection->addWidget(m_toolsNote);

    QVBoxLayout *portsSection = section();
    m_portsHeader = sectionHeader(portsSection, QStringLiteral("task_panel.local_ports"));
    m_portSearchField = new QLineEdit;
    m_portSearchField->setObjectName(QStringLiteral("portSearchField"));
    m_portSearchField->setPlaceholderText(L10n::string(QStringLiteral("task_panel.port_search_placeholder")));
    m_portSearchField->setToolTip(L10n::string(QStringLiteral("task_panel.port_search_help")));
    m_portSearchField->setFont(TextStyles::font(TextStyle::caption));
    m_portSearchField->setClearButtonEnabled(true);
    // One signal is chained to the other: a dismissal in this field leaves the panel as
    // fieldDismissed, as does one in the PID field.
    connect(new SearchFieldEscape(m_portSearchField), &SearchFieldEscape::dismissed, this,
            &TaskPortPanelView::fieldDismissed);
    portsSection->addWidget(m_portSearchField);
    // The model reads from the scanner and the view from the model, so they are created in that
    // order.
    m_ports = new LocalListeningPortListModel(*m_scanner, this);
    m_portList = new ListeningPortListView(*m_ports, preferences.skin());
    portsSection->addWidget(m_portList);
    m_portsNote = note(QStringLiteral("task_panel.no_ports"));
    portsSection->addWidget(m_portsNote);
    // Takes up the spare height when the sections are short, so they stay at the top instead of
    // spreading out.
    column->addStretch(1);
    // The content already has its layout here, as QScrollArea requires of a widget it is to show
    // and resize.
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    m_statsRefreshTimer.setInterval(statsRefreshInterval);
    // Qt's default coarse timer may be off by 5 percent, which at 2000 ms means anything from 1900
    // to 2100 ms; the precise type keeps to about a millisecond. The timer is started in
    // showEvent, not here.
    m_statsRefreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_statsRefreshTimer, &QTimer::timeout, this, &TaskPortPanelView::recordToday);
    // Single shot, so the timer falls idle after each refresh until watchTabs' handler starts it
    // for the next block change.
    m_blocksSettle.setSingleShot(true);
    m_blocksSettle.setInterval(200);
    connect(&m_blocksSettle, &QTimer::timeout, this, [this] {
        refreshRunning();
        refreshStats();
    });

    connect(m_refreshButton, &QToolButton::clicked, m_scanner, &LocalServiceScanner::refresh);
    connect(m_closeButton, &QToolButton::clicked, this, &TaskPortPanelView::closeRequested);
    connect(m_portSearchField, &QLineEdit::textChanged, m_ports, &LocalListeningPortListModel::setSearchText);
    // The port count and note follow a reset of the model, while the list view gets its rows from
    // the model directly.
    connect(m_ports, &QAbstractItemModel::modelReset, this, &TaskPortPanelView::refreshPorts);
    // The view reports which button of which port was pressed and the panel decides what happens.
    // Opening and copying need the whole port, the kill button only the process ID.
    connect(m_portList, &ListeningPortListView::buttonClicked, this,
            [this](const LocalListeningPort &port, ListeningPortListView::Button button) {
                switch (button) {
                case ListeningPortListView::Button::open: openLocalURL(port); break;
                case ListeningPortListView::Button::copy: copyEndpoint(port); break;
                case ListeningPortListView::Button::kill: stageLocalKill(port.pid); break;
                }
            });
    connect(m_scanner, &LocalServiceScanner::changed, this, [this] {
        refreshStatus();
        refreshPorts();
        refreshStats();
    });
    connect(m_dailyStatsStore, &PersistentCommandStatsStore::todayChanged, this, &TaskPortPanelView::refreshStats);
    // The subscriptions are renewed before the refreshes, so a tab that has just been opened is
    // being watched by the time its contents are shown.
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, [this] {
        watchTabs();
        refreshRunning();
        refreshStats();
        refreshTools();
    });
    // Changing the selected tab concerns only the tools; the statistics and running commands cover
    // all tabs.
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &TaskPortPanelView::refreshTools);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &TaskPortPanelView::applySkin);

    // Tabs that were already open send no tabsChanged, so they are subscribed to directly.
    // applySkin comes last because it touches nearly all widgets created above and runs every
    // refresh method.
    watchTabs();
    applySkin();
}

// Connections with the panel as receiver last until its QObject base is destroyed, which is after
// the members are gone. Cutting them first keeps a tab's signal from reaching refreshTools in
// between.
TaskPortPanelView::~TaskPortPanelView()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
}

// Creates the header and leaves its two buttons unconnected; the constructor does that once the
// scanner's other users exist. The symbol label stays empty until applySkin gives it a pixmap.
QWidget *TaskPortPanelView::makeHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("taskPanelHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("taskPanelSymbol"));
    row->addWidget(symbol);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *title = new QLabel(L10n::string(QStringLiteral("task_panel.title")));
    title->setObjectName(QStringLiteral("taskPanelTitle"));
    title->setFont(TextStyles::font(TextStyle::headline));
    auto *subtitle = new QLabel(L10n::string(QStringLiteral("task_panel.subtitle")));
    subtitle->setObjectName(QStringLiteral("taskPanelSubtitle"));
    subtitle->setFont(TextStyles::font(TextStyle::caption2));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // The titles take all the spare width, which pushes both buttons to the right edge.
    row->addLayout(titles, 1);
    m_refreshButton = iconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("task_panel.refresh"), QSize(28, 28),
                                 QStringLiteral("taskPanelRefresh"));
    m_closeButton = iconButton(QStringLiteral("xmark"), QStringLiteral("action.close"), QSize(28, 28),
                               QStringLiteral("taskPanelClose"));
    row->addWidget(m_refreshButton);
    row->addWidget(m_closeButton);
    return header;
}

// Builds the tools as one widget and, unlike makeHeader, connects the buttons itself, since they
// all lead to methods of the panel.
QWidget *TaskPortPanelView::makeTools()
{
    auto *tools = new QWidget;
    auto *column = new QVBoxLayout(tools);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_toolsTarget = new QLabel;
    // The text is shown literally, even if it looks like markup.
    m_toolsTarget->setTextFormat(Qt::PlainText);
    m_toolsTarget->setObjectName(QStringLiteral("toolsTarget"));
    m_toolsTarget->setFont(TextStyles::font(TextStyle::caption2));
    column->addWidget(m_toolsTarget);
    auto *commands = new QHBoxLayout;
    commands->setSpacing(8);
    m_portScanButton = iconButton(QStringLiteral("network"), QStringLiteral("task_panel.stage_port_scan"), QSize(26, 24),
                                  QStringLiteral("stagePortScan"));
    m_processListButton = iconButton(QStringLiteral("list.bullet.rectangle"), QStringLiteral("task_panel.stage_process_list"),
                                     QSize(26, 24), QStringLiteral("stageProcessList"));
    commands->addWidget(m_portScanButton);
    commands->addWidget(m_processListButton);
    commands->addStretch(1);
    column->addLayout(commands);
    auto *pid = new QHBoxLayout;
    pid->setSpacing(8);
    m_pidField = new QLineEdit;
    m_pidField->setObjectName(QStringLiteral("pidField"));
    m_pidField->setPlaceholderText(L10n::string(QStringLiteral("task_panel.pid_placeholder")));
    QFont digits = TextStyles::font(TextStyle::caption);
    m_pidField->setFont(digits);
    connect(new SearchFieldEscape(m_pidField), &SearchFieldEscape::dismissed, this, &TaskPortPanelView::fieldDismissed);
    pid->addWidget(m_pidField, 1);
    m_pidDetailsButton = iconButton(QStringLiteral("info.circle"), QStringLiteral("task_panel.stage_pid_details"), QSize(26, 24),
                                    QStringLiteral("stagePIDDetails"));
    m_pidTermButton = iconButton(QStringLiteral("xmark.circle"), QStringLiteral("task_panel.stage_pid_term"), QSize(26, 24),
                                 QStringLiteral("stagePIDTerm"));
    m_pidKillButton = iconButton(QStringLiteral("xmark.octagon"), QStringLiteral("task_panel.stage_pid_kill"), QSize(26, 24),
                                 QStringLiteral("stagePIDKill"));
    for (QToolButton *button : {m_pidDetailsButton, m_pidTermButton, m_pidKillButton})
        pid->addWidget(button);
    column->addLayout(pid);

    connect(m_portScanButton, &QToolButton::clicked, this, &TaskPortPanelView::stagePortScan);
    connect(m_processListButton, &QToolButton::clicked, this, &TaskPortPanelView::stageProcessList);
    // The three PID buttons share one method and differ only in the kind they pass.
    connect(m_pidDetailsButton, &QToolButton::clicked, this, [this] { stagePIDCommand(PIDCommandKind::details); });
    connect(m_pidTermButton, &QToolButton::clicked, this, [this] { stagePIDCommand(PIDCommandKind::terminate); });
    connect(m_pidKillButton, &QToolButton::clicked, this, [this] { stagePIDCommand(PIDCommandKind::forceKill); });
    return tools;
}

// There is no default case, so a compiler can warn when a new kind is not handled. A value outside
// the enumeration gives null.
QToolButton *TaskPortPanelView::pidButton(PIDCommandKind kind) const
{
    switch (kind) {
    case PIDCommandKind::details:
        return m_pidDetailsButton;
    case PIDCommandKind::terminate:
        return m_pidTermButton;
    case PIDCommandKind::forceKill:
        return m_pidKillButton;
    }
    return nullptr;
}

// Adds a title and a count to the section and returns only the count, which starts at 0 until
// setSectionCount changes it. All five counts share one object name, by which applySkin finds and
// colours them together.
QLabel *TaskPortPanelView::sectionHeader(QVBoxLayout *section, const QString &key)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *title = new QLabel(L10n::string(key));
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    auto *count = new QLabel(QStringLiteral("0"));
    count->setObjectName(QStringLiteral("sectionCount"));
    QFont digits = TextStyles::font(TextStyle::caption2);
    count->setFont(digits);
    row->addWidget(title);
    row->addWidget(count);
    row->addStretch(1);
    section->addLayout(row);
    return count;
}

void TaskPortPanelView::setSectionCount(QLabel *header, qsizetype count) { header->setText(QString::number(count)); }

// Recolours the panel and then rebuilds what it shows. It runs at the end of construction and on
// every skin change, and does nothing once the preferences are gone.
void TaskPortPanelView::applySkin()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    setPalette(TerminalSkinPalette::palette(skin));
    const QColor ink = TerminalSkinPalette::text(skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    if (auto *symbol = findChild<QLabel *>(QStringLiteral("taskPanelSymbol")))
        symbol->setPixmap(Icons::icon(QStringLiteral("server.rack"), TerminalSkin::accent(skin)).pixmap(QSize(16, 16)));
    // The search covers all levels below the panel, so buttons inside other widgets turn up as
    // well; those without a symbol name are passed over.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QString symbol = button->property("symbol").toString();
        if (!symbol.isEmpty())
            button->setIcon(Icons::icon(symbol, ink));
    }
    if (auto *divider = findChild<QFrame *>(QStringLiteral("taskPanelDivider")))
        divider->setStyleSheet(QStringLiteral("background: %1;")
                                   .arg(SidebarStyle::rgba(SidebarStyle::withOpacity(TerminalSkin::hairline(skin), 0.45))));
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("sectionCount")))
        SidebarStyle::setTextColor(label, secondary);
    for (QLabel *label : {m_scanningLine, m_updatedLine, m_messageLine, m_runningNote, m_toolsNote, m_portsNote, m_toolsTarget})
        SidebarStyle::setTextColor(label, secondary);
    if (auto *subtitle = findChild<QLabel *>(QStringLiteral("taskPanelSubtitle")))
        SidebarStyle::setTextColor(subtitle, secondary);
    // The error colour is the same red in every skin, at 88 percent opacity.
    SidebarStyle::setTextColor(m_errorLine, SidebarStyle::withOpacity(QColor(Qt::red), 0.88));
    m_statusCard->setSkin(skin);
    // Rows take the skin when they are made. Their types are complete here: a row deleted
    // through a bare declaration is freed without its destructor and stays among the list's
    // children, which the next hide of the list then walks into.
    qDeleteAll(m_runningRowsByBlock);
    // The hash still holds the addresses of the deleted rows. It has to be emptied before
    // refreshRunning is called below.
    m_runningRowsByBlock.clear();
    m_portList->setSkin(skin);
    // All sections are refreshed after the colours are set and the old rows are gone, so whatever
    // is created now takes the new skin.
    refreshStatus();
    refreshStats();
    refreshRunning();
    refreshTools();
    refreshPorts();
    // paintEvent asks the preferences for the skin each time, so a repaint is all the background
    // needs.
    update();
}

// Scans the ports and records today's statistics at once, so the panel does not wait for the first
// tick, which comes 2 s later. The timer repeats only the recording, not the scan.
void TaskPortPanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_scanner->refresh();
    recordToday();
    m_statsRefreshTimer.start();
}

// Stops the periodic recording while nobody sees the panel; showEvent catches up when it returns.
void TaskPortPanelView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_statsRefreshTimer.stop();
}

// Paints two layers over the whole panel, the backdrop first and the gradient on top of it, so the
// order matters.
void TaskPortPanelView::paintEvent(QPaintEvent *)
{
    if (!m_preferences)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), TerminalSkinPalette::backdrop(m_preferences->skin()));
    painter.fillRect(rect(), TerminalSkin::sidebarGradient(m_preferences->skin()));
}

// Drops every tab connection and makes them anew, three for each tab. With two tabs open there are
// six; when a third opens, those six go and nine are made. Without the first step the two older
// tabs would be connected twice and each title change would refresh the tools twice.
void TaskPortPanelView::watchTabs()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
    m_tabConnections.clear();
    // Checked after the old connections are dropped, so a vanished workspace leaves none behind.
    if (!m_workspace)
        return;
    for (TerminalSession *tab : m_workspace->tabs()) {
        m_tabConnections.append(connect(tab, &TerminalSession::commandBlocksChanged, &m_blocksSettle,
                                        [this] {
                                            // A running timer is not restarted, so steady output
                                            // cannot put the refresh off forever. Changes at 0, 50
                                            // and 150 ms lead to one refresh at 200 ms; a change
                                            // at 250 ms starts the next wait, which ends at 450
                                            // ms.
                                            if (!m_blocksSettle.isActive())
                                                m_blocksSettle.start();
                                        }));
        m_tabConnections.append(connect(tab, &TerminalSession::titleChanged, this, &TaskPortPanelView::refreshTools));
        m_tabConnections.append(connect(tab, &TerminalSession::currentDirectoryChanged, this, &TaskPortPanelView::refreshTools));
    }
}

// Hands over the blocks of all tabs each time, not just the new ones, so the store sees the same
// block on many ticks. Its todayChanged signal then leads back to refreshStats.
void TaskPortPanelView::recordToday()
{
    m_dailyStatsStore->record(allCommandBlocks());
}

// The text is stored before the refresh, so the status card is brought up to date with the new
// message.
void TaskPortPanelView::setMessage(const QString &message)
{
    m_message = message;
    refreshStatus();
}
