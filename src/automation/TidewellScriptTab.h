#pragma once

#include "text/SoftWrappedRows.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>

class TerminalSession;
struct TerminalCommandBlock;
class TidewellScriptingRegistry;

using TidewellScriptCommandRecords = QList<QVariantMap>;

// One tab on the session bus (interface "app.tidewell.Tidewell.Tab"): what the tab shows and
// its newest command blocks, read afresh on every call. Its texts (title, directory, screen,
// history and the records' command, output and folder) are masked for secrets with the
// runbook redactor, as the tool state file is. Made only by the registry. Once its tab is
// closed it answers with the defaults (empty texts, 0, false, "unknown"), its identifier
// unchanged.
class TidewellScriptTab : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tidewell.Tidewell.Tab")
    Q_PROPERTY(QString UniqueID READ uniqueID)
    Q_PROPERTY(int OrderedIndex READ orderedIndex)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString CurrentDirectory READ currentDirectory)
    Q_PROPERTY(QString ShellName READ shellName)
    Q_PROPERTY(bool Busy READ busy)
    Q_PROPERTY(QString StateText READ stateText)
    Q_PROPERTY(bool Selected READ selected WRITE setSelected)
    Q_PROPERTY(QString ScreenContents READ screenContents)
    Q_PROPERTY(QString HistoryContents READ historyContents)
    Q_PROPERTY(int Columns READ columns)
    Q_PROPERTY(int Rows READ rows)
    Q_PROPERTY(TidewellScriptCommandRecords CommandRecords READ commandRecords)

public:
    static constexpr qsizetype maxHistoryCharacters = 240000;
    static constexpr qsizetype maxCommandRecords = 50;

    TidewellScriptTab(TidewellScriptingRegistry &registry, const QUuid &sessionID, TerminalSession *session);

    QUuid sessionID() const { return m_sessionID; }
    TerminalSession *session() const { return m_session; }
    QString path() const;

    // Upper-case identifier, also after the tab is gone.
    QString uniqueID() const;
    // From 1; 0 when the tab is not in the workspace.
    int orderedIndex() const;
    QString title() const;
    // Empty when unknown.
    QString currentDirectory() const;
    QString shellName() const;
    bool busy() const;
    QString stateText() const;
    bool selected() const;
    // True selects the tab; false does nothing.
    void setSelected(bool selected);
    // NUL characters read as spaces; the history is its newest 240 000 characters.
    QString screenContents() const;
    QString historyContents() const;
    int columns() const;
    int rows() const;
    // The newest 50 blocks, oldest first: "uniqueID", "commandText", "exitCodeNumber" (-1
    // without one), "running", "outputTail", "durationSeconds" (-1 while running),
    // "startedAt", and when known "workingDirectory" and "endedAt" (ISO 8601 UTC).
    TidewellScriptCommandRecords commandRecords() const;

    static QVariantMap commandRecord(const TerminalCommandBlock &block);

public slots:
    // Closes the tab, asking first when its process still runs; fails with -31001 when the
    // tab is gone and -31010 when it was not closed.
    void Close();
    void Select();
    // The record of the block with this identifier (exact text); empty when there is none
    // among the newest 50.
    QVariantMap CommandRecord(const QString &uniqueID);

private:
    struct Terminal {
        SoftWrappedRows screen;
        QString history;
        int columns = 0;
        int rows = 0;
    };
    Terminal terminal() const;

    TidewellScriptingRegistry &m_registry;
    QUuid m_sessionID;
    QPointer<TerminalSession> m_session;
};

