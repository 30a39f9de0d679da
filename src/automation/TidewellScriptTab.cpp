/*
 * Answers bus calls about one tab from its live session, keeping only the identifier, a weak
 * session pointer and the registry. Reads of the session check that pointer first and fall back to
 * defaults. Position, selection and closing also need the registry's current workspace, where tabs
 * are matched by identifier. The screen, history and size getters each take a fresh snapshot
 * through `terminal()`, while the command records are built from the session's block list.
 */
#include "automation/TidewellScriptTab.h"

#include "automation/TidewellScriptError.h"
#include "automation/TidewellScriptingRegistry.h"
#include "session/TerminalHostControlling.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "text/RunbookSensitiveRedactor.h"
#include "text/SensitiveTextTail.h"

#include <QDateTime>

namespace {

// A D-Bus string cannot hold NUL. Replacing one character with one blank keeps the length and the
// screen columns as they were.
QString cleaned(QString text) { return text.replace(QChar(0), QLatin1Char(' ')); }

// note: masked-scripting. Whatever a tab's texts hand a caller on the bus is masked as the tool
// state is: any program of the session can ask.
QString masked(const QString &text) { return RunbookSensitiveRedactor::redact(text); }

// Converting to UTC first makes the text independent of the local zone: 14:30 at +02:00 is written
// as 12:30:00.000Z.
QString isoDate(const QDateTime &date) { return date.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

TidewellScriptTab::TidewellScriptTab(TidewellScriptingRegistry &registry, const QUuid &sessionID,
                                     TerminalSession *session)
    : m_registry(registry)
    , m_sessionID(sessionID)
    , m_session(session)
{
}

// Derived from the stored identifier alone, so the registry can still take the object off the bus
// by this path after the session has ended.
QString TidewellScriptTab::path() const { return TidewellScriptingRegistry::tabPath(m_sessionID); }

QString TidewellScriptTab::uniqueID() const { return m_sessionID.toString(QUuid::WithoutBraces).toUpper(); }

int TidewellScriptTab::orderedIndex() const
{
    const TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return 0;
    // Detached tabs count on after the docked ones, in the order `allScriptTabs()` uses: with
    // three docked tabs, the first detached one has index 4.
    const QList<TerminalSession *> tabs = workspace->tabs() + workspace->detachedTabs();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i)->id() == m_sessionID)
            return int(i + 1);
    }
    return 0;
}

QString TidewellScriptTab::title() const { return m_session ? masked(m_session->tabTitle()) : QString(); }

QString TidewellScriptTab::currentDirectory() const
{
    return m_session ? masked(m_session->currentDirectory().value_or(QString())) : QString();
}

QString TidewellScriptTab::shellName() const { return m_session ? m_session->shellName().value_or(QString()) : QString(); }

bool TidewellScriptTab::busy() const { return m_session && m_session->isProcessRunning(); }

QString TidewellScriptTab::stateText() const { return m_session ? m_session->stateText() : QStringLiteral("unknown"); }

bool TidewellScriptTab::selected() const
{
    const TerminalWorkspace *workspace = m_registry.workspace();
    const TerminalSession *selectedTab = workspace ? workspace->selectedSession() : nullptr;
    return selectedTab && selectedTab->id() == m_sessionID;
}

void TidewellScriptTab::setSelected(bool selected)
{
    if (selected)
        Select();
}

TidewellScriptTab::Terminal TidewellScriptTab::terminal() const
{
    if (!m_session)
        return {};
    // Reading a tab that was never shown makes its terminal host (its process is not started).
    TerminalHostControlling *host = m_session->controller();
    if (!host)
        return {};
    // Every getter built on this pays for a full snapshot, history included, even when it wants
    // one number. Two property reads come from two snapshots, so a resize in between can give
    // columns and rows that do not belong together.
    const TerminalToolTabSnapshot snapshot = host->toolTabSnapshot(0, false, maxHistoryCharacters);
    return {snapshot.screen, snapshot.history, int(snapshot.columns), int(snapshot.rows)};
}

// Masked before NUL characters become blanks, which would part a secret that holds one.
QString TidewellScriptTab::screenContents() const { return cleaned(terminal().screen.maskedText()); }

QString TidewellScriptTab::historyContents() const
{
    return masked(cleaned(SensitiveTextTail::of(terminal().history, maxHistoryCharacters)));
}

int TidewellScriptTab::columns() const { return terminal().columns; }

int TidewellScriptTab::rows() const { return terminal().rows; }

QVariantMap TidewellScriptTab::commandRecord(const TerminalCommandBlock &block)
{
    QVariantMap record;
    record.insert(QStringLiteral("uniqueID"), block.id.toString(QUuid::WithoutBraces).toUpper());
    record.insert(QStringLiteral("commandText"), masked(block.command));
    record.insert(QStringLiteral("exitCodeNumber"), int(block.exitCode.value_or(-1)));
    record.insert(QStringLiteral("running"), !block.endedAt.has_value());
    record.insert(QStringLiteral("outputTail"), masked(block.outputTail));
    const std::optional<qint64> duration = block.durationMilliseconds();
    // Milliseconds become fractional seconds, 1500 giving 1.5. Without a duration the value is
    // -1.0, which keeps the entry a double in either case.
    record.insert(QStringLiteral("durationSeconds"), duration ? double(*duration) / 1000.0 : -1.0);
    // The key is left out when the folder is unknown, because an invalid QVariant cannot be sent
    // over D-Bus. The same holds for "endedAt" below.
    if (block.workingDirectory)
        record.insert(QStringLiteral("workingDirectory"), masked(*block.workingDirectory));
    record.insert(QStringLiteral("startedAt"), isoDate(block.startedAt));
    if (block.endedAt)
        record.insert(QStringLiteral("endedAt"), isoDate(*block.endedAt));
    return record;
}

TidewellScriptCommandRecords TidewellScriptTab::commandRecords() const
{
    TidewellScriptCommandRecords records;
    if (!m_session)
        return records;
    const QList<TerminalCommandBlock> &blocks = m_session->commandBlocks();
    // Starts at the newest 50: of 120 blocks it takes indexes 70 to 119. With 30 blocks the
    // difference is -20, which the lower bound turns into 0.
    for (qsizetype i = std::max<qsizetype>(0, blocks.size() - maxCommandRecords); i < blocks.size(); ++i)
        records.append(commandRecord(blocks.at(i)));
    return records;
}

// The error replies go through QDBusContext, which has a message to answer only during a call from
// the bus, so this slot is not meant for direct calls from C++ code.
void TidewellScriptTab::Close()
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace || !m_session) {
        // `uniqueID()` reads the stored identifier, so the message can name the tab even though
        // its session is gone.
        const TidewellScriptError error = TidewellScriptError::make(TidewellScriptError::Code::tabNotFound, uniqueID());
        sendErrorReply(error.errorName(), error.text());
        return;
    }
    if (!workspace->closeTab(m_session, false)) {
        const TidewellScriptError error = TidewellScriptError::make(TidewellScriptError::Code::closeCancelled);
        sendErrorReply(error.errorName(), error.text());
    }
}

// Without a workspace, or when no tab has the identifier, the call succeeds without effect. A
// script that must be sure reads the Selected property afterwards.
void TidewellScriptTab::Select()
{
    TerminalWorkspace *workspace = m_registry.workspace();
    if (!workspace)
        return;
    for (TerminalSession *tab : workspace->tabs()) {
        if (tab->id() == m_sessionID) {
            // Returning right after the change means the loop never goes on over a tab list that
            // the selection may have touched.
            workspace->setSelectedID(m_sessionID);
            return;
        }
    }
    // A detached tab's panel comes forward.
    for (TerminalSession *tab : workspace->detachedTabs()) {
        if (tab->id() == m_sessionID)
            workspace->select(tab);
    }
}

QVariantMap TidewellScriptTab::CommandRecord(const QString &uniqueID)
{
    // Builds up to 50 masked records for each lookup. The identifiers in them are upper-case
    // without braces, so a lower-case spelling of the same identifier finds nothing.
    for (const QVariantMap &record : commandRecords()) {
        if (record.value(QStringLiteral("uniqueID")).toString() == uniqueID)
            return record;
    }
    return {};
}
