#pragma once

#include "sidebar/LocalListeningPort.h"
#include "sidebar/PanelCommandStaging.h"
#include "sidebar/SessionCommandStats.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class ListeningPortListView;
class LocalListeningPortListModel;
class LocalServiceScanner;
class PersistentCommandStatsStore;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class RunningCommandRow;
class TaskPanelCard;
class TerminalPreferences;
class TerminalSession;
class TerminalWorkspace;

// The panel at the main window's right edge that shows what runs: statistics of the commands
// of all open tabs with their achievements, today's counters, the commands still running in
// any tab, tools that type diagnostic commands into the selected tab without running them,
// and the local TCP listening ports with a filter and per-port actions. It owns its port
// scanner and today's statistics store for as long as it exists; the ports are scanned when
// it comes into view and on its refresh button, today's statistics recorded then and every
// 2 s while it is shown. It persists nothing of its own.
class TaskPortPanelView : public QWidget
{
    Q_OBJECT

public:
    using PIDCommandKind = PanelCommandStaging::PIDCommandKind;

    static constexpr int panelWidth = 340;
    static constexpr std::chrono::milliseconds statsRefreshInterval{2000};

    // `lsofProgram` replaces the scanner's lsof (tests); empty means the system's.
    TaskPortPanelView(TerminalWorkspace &workspace, TerminalPreferences &preferences, QWidget *parent = nullptr,
                      const QString &lsofProgram = QString());
    ~TaskPortPanelView() override;

    LocalServiceScanner &scanner() const { return *m_scanner; }
    PersistentCommandStatsStore &dailyStatsStore() const { return *m_dailyStatsStore; }
    QString message() const { return m_message; }
    QToolButton *refreshButton() const { return m_refreshButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    QToolButton *portScanButton() const { return m_portScanButton; }
    QToolButton *processListButton() const { return m_processListButton; }
    QToolButton *pidButton(PIDCommandKind kind) const;
    QLineEdit *pidField() const { return m_pidField; }
    QLineEdit *portSearchField() const { return m_portSearchField; }
    QList<RunningCommandRow *> runningRows() const;
    // The ports the filter lets through, in the scanner's order, one row each.
    ListeningPortListView *portList() const { return m_portList; }
    // The visible lines of the status card, top to bottom; empty while it is hidden.
    QStringList statusLines() const;
    // The texts the sections show instead of rows, when they do.
    QString runningNote() const;
    QString toolsNote() const;
    QString portsNote() const;
    // Titles and values of the statistics tiles, the badges and the extra lines of both cards.
    QStringList sessionStatsTexts() const;
    QStringList todayStatsTexts() const;
    // The counts beside the section titles: session statistics, today, running commands,
    // session tools, local ports.
    QStringList sectionCounts() const;

    // Derived values, computed afresh on every call.
    QList<TerminalCommandBlock> allCommandBlocks() const;
    struct RunningCommand {
        TerminalSession *tab = nullptr;
        TerminalCommandBlock block;
    };
    QList<RunningCommand> runningCommands() const;
    const QList<LocalListeningPort> &filteredPorts() const;
    SessionCommandStats sessionStats() const;

    // What the controls do.
    void openLocalURL(const LocalListeningPort &port);
    void copyEndpoint(const LocalListeningPort &port);
    void stageLocalKill(qint32 pid);
    void stagePortScan();
    void stageProcessList();
    void stagePIDCommand(PIDCommandKind kind);

signals:
    // The close button: the window hides the panel.
    void closeRequested();
    // Escape in the port filter or the PID field emptied it: the keys go back to the terminal.
    void fieldDismissed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeTools();
    void applySkin();
    void setMessage(const QString &message);
    void recordToday();
    void watchTabs();
    void refreshStatus();
    void refreshStats();
    void refreshRunning();
    void refreshTools();
    // The ports shown changed: the count and the notes follow.
    void refreshPorts();
    QLabel *sectionHeader(QVBoxLayout *section, const QString &key);
    void setSectionCount(QLabel *header, qsizetype count);

    QPointer<TerminalWorkspace> m_workspace;
    QPointer<TerminalPreferences> m_preferences;
    LocalServiceScanner *m_scanner = nullptr;
    PersistentCommandStatsStore *m_dailyStatsStore = nullptr;
    QString m_message;
    QTimer m_statsRefreshTimer;
    // Block changes of the tabs arrive in bursts while output flows; the lists follow them
    // at most this often.
    QTimer m_blocksSettle;
    QList<QMetaObject::Connection> m_tabConnections;

    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    TaskPanelCard *m_statusCard = nullptr;
    QLabel *m_scanningLine = nullptr;
    QLabel *m_updatedLine = nullptr;
    QLabel *m_errorLine = nullptr;
    QLabel *m_messageLine = nullptr;
    QVBoxLayout *m_sessionStats = nullptr;
    QVBoxLayout *m_todayStats = nullptr;
    QLabel *m_sessionStatsHeader = nullptr;
    QLabel *m_todayStatsHeader = nullptr;
    QLabel *m_runningHeader = nullptr;
    QVBoxLayout *m_runningRows = nullptr;
    QLabel *m_runningNote = nullptr;
    QHash<QUuid, RunningCommandRow *> m_runningRowsByBlock;
    QLabel *m_toolsHeader = nullptr;
    QWidget *m_tools = nullptr;
    QLabel *m_toolsTarget = nullptr;
    QLabel *m_toolsNote = nullptr;
    QToolButton *m_portScanButton = nullptr;
    QToolButton *m_processListButton = nullptr;
    QToolButton *m_pidDetailsButton = nullptr;
    QToolButton *m_pidTermButton = nullptr;
    QToolButton *m_pidKillButton = nullptr;
    QLineEdit *m_pidField = nullptr;
    QLabel *m_portsHeader = nullptr;
    QLineEdit *m_portSearchField = nullptr;
    LocalListeningPortListModel *m_ports = nullptr;
    ListeningPortListView *m_portList = nullptr;
    QLabel *m_portsNote = nullptr;
};
