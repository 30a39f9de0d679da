/*
 * Decides which command blocks of the selected tab the inspector lists, builds the card of each,
 * and hands the listed blocks on as AI context, runbook or replay script. A change in the tab's
 * blocks, the query or the failures switch drops the filtered list and emits contentChanged; the
 * list is built again when filteredBlocks() is next read. Cards and the searched history are
 * cached as well, but each read checks them against their inputs, so an outdated one is rebuilt
 * even without a signal. The exports take the same filtered list, turned oldest first.
 */
#include "app/CommandInspectorModel.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/RunbookMarkdownExporter.h"
#include "intelligence/TerminalCommandQuery.h"
#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "platform/L10n.h"
#include "session/TerminalWorkspace.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QTimer>

#include <algorithm>

CommandInspectorModel::CommandInspectorModel(TerminalWorkspace &workspace, TerminalPreferences &preferences,
                                             QObject *parent)
    : QObject(parent)
    , m_workspace(&workspace)
    , m_preferences(&preferences)
{
    connect(&workspace, &TerminalWorkspace::selectedIDChanged, this, &CommandInspectorModel::followSelectedTab);
    connect(&workspace, &TerminalWorkspace::tabsChanged, this, &CommandInspectorModel::followSelectedTab);
    // The panel emits changed for every streamed piece of text. Comparing the id passes on only
    // the start and end of a request, so the list does not repaint a card for each piece.
    connect(&m_explainPanel, &AIExplainPanelModel::changed, this, [this] {
        if (m_explainPanel.explainingBlockID() == m_explainingBlockID)
            return;
        m_explainingBlockID = m_explainPanel.explainingBlockID();
        emit explainingBlockChanged();
    });
    // Takes up the tab that is already selected, for which no signal will come.
    followSelectedTab();
}

// State.

void CommandInspectorModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit stateChanged();
    invalidateFilter();
}

// Returns whether the value changed. decidesLists is true only for a switch that selects blocks;
// for the others the filtered list stays valid and only stateChanged is sent.
bool CommandInspectorModel::setFlag(bool &field, bool value, bool decidesLists)
{
    if (field == value)
        return false;
    field = value;
    emit stateChanged();
    if (decidesLists)
        invalidateFilter();
    return true;
}

void CommandInspectorModel::setFailuresOnly(bool on) { setFlag(m_failuresOnly, on, true); }
// Masking changes every card and the history search, not which blocks are listed.
void CommandInspectorModel::setRedactSensitiveData(bool on)
{
    // Called even when the switch keeps its value, since the panel holds its own copy and compares
    // it itself. It comes before contentChanged, so whoever reacts to that finds the panel masked
    // in the same way as the cards.
    m_explainPanel.setMasksSecrets(on);
    if (setFlag(m_redact, on, false))
        emit contentChanged();
}
void CommandInspectorModel::setIncludeReplayScript(bool on) { setFlag(m_includeReplayScript, on, false); }
void CommandInspectorModel::setParameterizeReplayScript(bool on) { setFlag(m_parameterizeReplayScript, on, false); }
void CommandInspectorModel::setConfirmReplaySteps(bool on) { setFlag(m_confirmReplaySteps, on, false); }
void CommandInspectorModel::setShowsAdvancedControls(bool shown) { setFlag(m_showsAdvancedControls, shown, false); }

void CommandInspectorModel::setAiContextScope(AIExplainContextScope scope)
{
    if (scope == m_aiContextScope)
        return;
    m_aiContextScope = scope;
    emit stateChanged();
}

void CommandInspectorModel::setRunbookHomePath(const QString &path)
{
    if (path == m_runbookHomePath)
        return;
    m_runbookHomePath = path;
    emit stateChanged();
}

void CommandInspectorModel::setRunbookWorkingDirectory(const QString &path)
{
    if (path == m_runbookWorkingDirectory)
        return;
    m_runbookWorkingDirectory = path;
    emit stateChanged();
}

void CommandInspectorModel::setRunbookNote(const QString &note)
{
    if (note == m_runbookNote)
        return;
    m_runbookNote = note;
    emit stateChanged();
}

// Following the selected tab.

void CommandInspectorModel::followSelectedTab()
{
    TerminalSession *selected = selectedSession();
    // Without a selected tab there are no connections, so the call runs through to the end. The
    // constructor relies on this to set up the empty state.
    if (selected == m_followedTab && !m_tabConnections.isEmpty())
        return;
    // Without this, output in a tab that is no longer shown would go on invalidating the lists of
    // the new one.
    for (const QMetaObject::Connection &connection : std::as_const(m_tabConnections))
        disconnect(connection);
    m_tabConnections.clear();
    m_followedTab = selected;
    m_explainPanel.setShownTab(selected);
    if (selected) {
        m_tabConnections.append(
            connect(selected, &TerminalSession::commandBlocksChanged, this, &CommandInspectorModel::tabContentChanged));
        // A new history snapshot does not alter which blocks match, so it is passed on as
        // contentChanged without dropping the filtered list.
        m_tabConnections.append(connect(selected, &TerminalSession::historySearchSnapshotChanged, this,
                                        &CommandInspectorModel::contentChanged));
        m_tabConnections.append(connect(selected, &TerminalSession::titleChanged, this,
                                        &CommandInspectorModel::stateChanged));
    }
    // Lets go of the former tab's snapshot and the texts derived from it; the next search builds
    // them again.
    m_history.reset();
    // Must follow the assignment of m_followedTab, whose blocks it reads to decide which cards to
    // keep.
    tabContentChanged();
    emit stateChanged();
}

void CommandInspectorModel::tabContentChanged()
{
    // Cards of blocks that left the tab (or belong to another tab) are dropped now and then,
    // so the cache never outgrows the tab's blocks by much.
    const TerminalSession *tab = m_followedTab;
    const qsizetype blocks = tab ? tab->commandBlocks().size() : 0;
    // The slack avoids walking all blocks on every change: a tab with 10 blocks is swept only once
    // more than 36 cards are held. Without a tab the limit is 16, and a sweep then drops every
    // card.
    if (m_cards.size() > 2 * blocks + 16) {
        QSet<QUuid> kept;
        if (tab)
            for (const TerminalCommandBlock &block : tab->commandBlocks())
                kept.insert(block.id);
        for (auto it = m_cards.begin(); it != m_cards.end();)
            it = kept.contains(it.key()) ? std::next(it) : m_cards.erase(it);
    }
    invalidateFilter();
}

void CommandInspectorModel::invalidateFilter()
{
    // Dropped before the signal, because receivers such as the block list read filteredBlocks() at
    // once and would otherwise get the old list.
    m_filtered.reset();
    emit contentChanged();
}

// Derived lists.

TerminalSession *CommandInspectorModel::selectedSession() const
{
    return m_workspace ? m_workspace->selectedSession() : nullptr;
}

// The reference points into the cache, so it must not be kept across anything that invalidates the
// filter. A caller that wants another order or needs the list for longer takes a copy.
const QList<TerminalCommandBlock> &CommandInspectorModel::filteredBlocks() const
{
    if (m_filtered)
        return *m_filtered;
    QList<TerminalCommandBlock> kept;
    if (const TerminalSession *tab = selectedSession()) {
        const TerminalCommandQuery query = TerminalCommandQuery::parse(m_query.trimmed());
        const bool everyBlock = query.isEmpty();
        const QList<TerminalCommandBlock> &blocks = tab->commandBlocks();
        // Walked backwards because the tab keeps its newest block last, while the inspector lists
        // it first.
        for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
            // A block without an exit code, such as one still running, does not count as a
            // failure. Exit code 1 passes, while 0 and none are skipped.
            if (m_failuresOnly && (!it->exitCode || *it->exitCode == 0))
                continue;
            if (everyBlock || query.matches(*it))
                kept.append(*it);
        }
    }
    m_filtered = kept;
    return *m_filtered;
}

QList<TerminalCommandBlock> CommandInspectorModel::sensitiveOutputBlocks() const
{
    // Goes through the cached cards, so asking again does not scan unchanged outputs a second
    // time.
    QList<TerminalCommandBlock> sensitive;
    for (const TerminalCommandBlock &block : filteredBlocks())
        if (cardContent(block).hasSensitiveOutput)
            sensitive.append(block);
    return sensitive;
}

const CommandInspectorModel::CachedHistory &CommandInspectorModel::history() const
{
    // Needs a selected tab, which is not checked here; historySearchResult() makes sure of it
    // before calling.
    const QString snapshot = selectedSession()->historySearchSnapshot();
    // The same text object (not only equal text): the snapshot is replaced, never edited.
    const bool same = m_history && m_history->redacted == m_redact && m_history->snapshot.size() == snapshot.size()
                      && m_history->snapshot.constData() == snapshot.constData();
    if (!same) {
        CachedHistory fresh;
        fresh.snapshot = snapshot;
        fresh.redacted = m_redact;
        // Masked before the search rather than after it, so a phrase cannot match text that the
        // switch hides, and the result comes from the masked text.
        fresh.searched = m_redact ? RunbookSensitiveRedactor::redact(snapshot) : snapshot;
        fresh.folded = TextFolding::fold(fresh.searched);
        m_history = std::move(fresh);
    }
    return *m_history;
}

std::optional<TerminalHistorySearchResult> CommandInspectorModel::historySearchResult() const
{
    // The failures switch limits the list to blocks with a failing exit code, so the history is
    // left out altogether.
    if (!selectedSession() || m_failuresOnly)
        return std::nullopt;
    const std::optional<QString> phrase = TerminalCommandQuery::parse(m_query.trimmed()).joinedTextTerms();
    if (!phrase)
        return std::nullopt;
    const CachedHistory &searched = history();
    return TerminalHistorySearch::search(searched.searched, searched.folded, *phrase);
}

CommandInspectorModel::Content CommandInspectorModel::content() const
{
    if (!selectedSession())
        return Content::noTab;
    // The history is searched only when no block is listed. A query of blanks alone does not count
    // as a filter: with the failures switch off, an empty list then reads as empty, not as
    // filtered.
    if (filteredBlocks().isEmpty() && !historySearchResult())
        return !m_query.trimmed().isEmpty() || m_failuresOnly ? Content::emptyFiltered : Content::empty;
    return Content::list;
}

QString CommandInspectorModel::outputPreview(const TerminalCommandBlock &block, const QString &shownOutput)
{
    // note: cut-tail. A block keeps only the end of a long output, cut anywhere in a line: the
    // preview starts at its first whole line, below a line that says how much came before.
    if (block.outputCharacterCount <= block.outputTail.size())
        return shownOutput;
    // Length of the cut first line including its line break, or 0 when the tail has no line break,
    // in which case it is shown from its start.
    const qsizetype partial = block.outputTail.indexOf(QLatin1Char('\n')) + 1;
    // Measured separately in the shown text, since masking can change the length of the first
    // line.
    const qsizetype shownPartial = shownOutput.indexOf(QLatin1Char('\n')) + 1;
    // The skipped piece counts as missing too. With 1000 characters of output, a tail of 200 and
    // the first line break at index 14, partial is 15 and the line reports 815.
    const qint64 before = block.outputCharacterCount - block.outputTail.size() + partial;
    return L10n::format(QStringLiteral("command_inspector.output_cut"), before) + QLatin1Char('\n')
           + shownOutput.mid(shownPartial);
}

CommandBlockCardContent CommandInspectorModel::cardContent(const TerminalCommandBlock &block) const
{
    const auto found = m_cards.constFind(block.id);
    // The small fields are compared first, so a block that is still producing output is usually
    // told apart without comparing its whole text. The comparison of the full block comes last and
    // settles the rest.
    if (found != m_cards.constEnd() && found->redacted == m_redact
        && found->outputCharacterCount == block.outputCharacterCount && found->endedAt == block.endedAt
        && found->exitCode == block.exitCode && found->tailSize == block.outputTail.size()
        && found->content.block == block)
        return found->content;

    CommandBlockCardContent card;
    card.block = block;
    card.displayCommand = m_redact ? RunbookSensitiveRedactor::redact(block.command) : block.command;
    const QString directory = block.workingDirectory.value_or(QString());
    card.displayDirectory = m_redact ? RunbookSensitiveRedactor::redact(directory) : directory;
    card.displayOutput = m_redact ? RunbookSensitiveRedactor::redact(block.outputTail) : block.outputTail;
    // The redactor counts a text as sensitive exactly when masking changes it.
    card.hasSensitiveOutput = m_redact ? card.displayOutput != block.outputTail
                                       : RunbookSensitiveRedactor::containsSensitiveData(block.outputTail);
    if (block.outputSummary && !block.outputSummary->isEmpty()) {
        const QString prompt = block.outputSummary->promptText();
        card.displaySummary = m_redact ? RunbookSensitiveRedactor::redact(prompt) : prompt;
    } else {
        // Derived from the shown output, which is already masked when the switch is on, so unlike
        // the stored summary it needs no masking of its own.
        card.displaySummary = TerminalOutputInsightAnalyzer::insightText(card.displayOutput);
    }
    // The line the tab's diagnostics read as the failure, so the card and the diagnosis agree
    // (ssh's "Permission denied" rather than the first "debug1:" line that names a missing file).
    if (const std::optional<QString> line = CommandBlockDiagnostics::failureDiagnosticLine(block)) {
        // The line was found in the block as recorded, so it has to be masked here before it
        // reaches the card.
        const QString shown = m_redact ? RunbookSensitiveRedactor::redact(*line) : *line;
        if (!shown.isEmpty())
            card.diagnosticLine = shown;
    }
    card.outputPreview = outputPreview(block, card.displayOutput);
    if (block.outputSummary && !block.outputSummary->insightKinds.isEmpty()) {
        card.insightKinds = block.outputSummary->insightKinds;
    } else {
        // Several findings of one kind give a single chip, in order of first appearance: kinds A,
        // B, A become A, B.
        for (const TerminalOutputInsight &insight : TerminalOutputInsightAnalyzer::insights(card.displayOutput))
            if (!card.insightKinds.contains(insight.kind))
                card.insightKinds.append(insight.kind);
    }
    // Applies to stored and found kinds alike; the first ones stay, and a shorter list is left
    // whole.
    card.insightKinds = card.insightKinds.mid(0, maxInsightChips);
    // Stored under the block's id, so a rebuilt card replaces the outdated one instead of adding
    // to the cache. The values beside it are those the check at the top compares.
    m_cards.insert(block.id, {block.outputCharacterCount, block.endedAt, block.exitCode, block.outputTail.size(),
                              m_redact, card});
    return card;
}

QString CommandInspectorModel::outputSummaryText(const TerminalCommandBlock &block) const
{
    return cardContent(block).displaySummary;
}

QString CommandInspectorModel::aiContext(const TerminalCommandBlock &block) const
{
    // The block and the list go in as recorded, whatever the redaction switch says.
    return AIExplainContext::text(block, m_aiContextScope, filteredBlocks());
}

// Runbook export.

RunbookExportOptions CommandInspectorModel::exportOptions() const
{
    RunbookExportOptions options;
    options.query = m_query;
    options.failuresOnly = m_failuresOnly;
    options.note = m_runbookNote;
    options.redactSensitiveData = m_redact;
    options.includeReplayScript = m_includeReplayScript;
    options.parameterizeReplayScript = m_parameterizeReplayScript;
    options.confirmReplaySteps = m_confirmReplaySteps;
    // Filled by position, the home path first and then the working directory; the same order is
    // used wherever the overrides are passed on below.
    options.overrides = {m_runbookHomePath, m_runbookWorkingDirectory};
    return options;
}

namespace {

// Takes its own copy, so reversing it leaves the cached newest-first list untouched. Exports need
// the order in which the commands ran, because a replay repeats them in that order.
QList<TerminalCommandBlock> oldestFirst(QList<TerminalCommandBlock> blocks)
{
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

}  // namespace

QString CommandInspectorModel::runbookMarkdown() const
{
    const TerminalSession *tab = selectedSession();
    // The empty text tells callers that there is nothing to export: copyToPasteboard() ignores it
    // and saveRunbook() returns false without writing.
    if (!tab)
        return {};
    return RunbookMarkdownExporter::markdown(*tab, oldestFirst(filteredBlocks()), exportOptions());
}

QString CommandInspectorModel::replayScript() const
{
    // Needs no check for a tab, since the filtered list is simply empty without one.
    return RunbookMarkdownExporter::replayScript(oldestFirst(filteredBlocks()), m_redact, m_parameterizeReplayScript,
                                                 m_confirmReplaySteps,
                                                 {m_runbookHomePath, m_runbookWorkingDirectory});
}

RunbookReplayVariables CommandInspectorModel::replayVariables() const
{
    // Uses the same blocks, order and overrides as replayScript(), so the defaults shown to the
    // user belong to the script that would be copied.
    return RunbookMarkdownExporter::replayVariables(oldestFirst(filteredBlocks()),
                                                    {m_runbookHomePath, m_runbookWorkingDirectory});
}

QString CommandInspectorModel::replayDefaultsLine() const
{
    const RunbookReplayVariables variables = replayVariables();
    // The working directory may be unknown, in which case a localized phrase takes its place.
    return L10n::format(QStringLiteral("runbook.variable_defaults"), variables.shownHome(),
                        variables.workingDirectory.value_or(L10n::string(QStringLiteral("runbook.no_workdir"))));
}

QString CommandInspectorModel::suggestedRunbookFileName() const
{
    const TerminalSession *tab = selectedSession();
    return tab ? RunbookMarkdownExporter::suggestedFileName(*tab) : QString();
}
