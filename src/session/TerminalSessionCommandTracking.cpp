// Command tracking of TerminalSession: typed lines and shell reports become command blocks.

#include "platform/StrictUtf8.h"
#include "records/TerminalPathText.h"
#include "session/TerminalAttentionReporting.h"
#include "session/TerminalSession.h"
#include "text/RunbookSensitiveRedactor.h"
#include "text/SensitiveTextTail.h"

#include <QRegularExpression>

#include <algorithm>

#include <utility>

// The kept tail covers what the output summary reads.
static_assert(TerminalOutputTail::keptCharacters >= TerminalSession::maxOutputSummaryScanCharacters);

namespace {

// Where the text's line after `lineFeeds` line feeds starts; its end when it has fewer.
qsizetype lineStartAfter(const QString &text, qsizetype lineFeeds)
{
    qsizetype at = 0;
    for (; lineFeeds > 0; --lineFeeds) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), at);
        if (lineFeed < 0)
            return text.size();
        at = lineFeed + 1;
    }
    return at;
}

}  // namespace

void TerminalSession::trackInput(QByteArrayView bytes, bool echoEnabled)
{
    if (bytes.isEmpty())
        return;
    // What a shortcut types from here on is answered by what comes next.
    if (m_playback && m_typingOwnInput)
        noteShortcutStepTyped(bytes);
    if (!echoEnabled || m_typingProtectedInput) {
        // A hidden prompt, or a shortcut's password (the app knows it typed one, even where
        // the program shows it): nothing typed here may become a command or stay pending.
        m_typedLine.clear();
        if (!m_typingOwnInput)
            dropPendingContextAction(ContextActionDrop::inputFirst);
        return;
    }
    const TerminalTypedLineReader::Result result = m_typedLine.feed(bytes);
    if (result.keystroke && !m_typingOwnInput)
        dropPendingContextAction(ContextActionDrop::inputFirst);
    noteSubmittedLines(result.submitted);
    noteEchoedLines(result.steps);
    beginBlockChangeBatch();
    for (const TerminalTypedLineReader::Step &step : result.steps)
        takeTypedStep(step);
    endBlockChangeBatch();
}

void TerminalSession::commandBlocksDidChange()
{
    if (m_blockChangeBatchDepth > 0)
        m_blocksChangedInBatch = true;
    else
        emit commandBlocksChanged();
}

void TerminalSession::endBlockChangeBatch()
{
    if (--m_blockChangeBatchDepth == 0 && std::exchange(m_blocksChangedInBatch, false))
        emit commandBlocksChanged();
}

void TerminalSession::takeTypedStep(const TerminalTypedLineReader::Step &step)
{
    if (step.kind == TerminalTypedLineReader::Step::Kind::interrupted)
        interruptActiveCommand();
    else
        submitTypedLine(step.line, step.reliable);
}

void TerminalSession::interruptActiveCommand()
{
    m_interruptAwaitingReports = InterruptAwaitingReports{m_activeCommandBlockID};
    finishActiveCommandBlock(130, TerminalCommandCompletionSource::userInterrupt);
}

// A start report read after a Ctrl-C, before the shell's end report: the command the key
// interrupted. It opens no second block for the same command.
bool TerminalSession::takeLateStartReport(const QString &command)
{
    if (!m_interruptAwaitingReports)
        return false;
    const InterruptAwaitingReports interrupt = *m_interruptAwaitingReports;
    if (!interrupt.blockID) {
        // Nothing ran yet when the key came: the reported command is the one it ended.
        m_interruptAwaitingReports.reset();
        beginCommandBlock(command, true);
        m_interruptAwaitingReports = InterruptAwaitingReports{m_activeCommandBlockID};
        finishActiveCommandBlock(130, TerminalCommandCompletionSource::userInterrupt);
        return true;
    }
    for (qsizetype i = m_commandBlocks.size() - 1; i >= 0; --i) {
        TerminalCommandBlock &block = m_commandBlocks[i];
        if (block.id != *interrupt.blockID)
            continue;
        if (normalizedCommandText(block.command) != normalizedCommandText(command))
            break;
        block.command = command.trimmed().left(maxCommandCharacters);
        block.commandStartSource = TerminalCommandStartSource::shellIntegration;
        commandBlocksDidChange();
        return true;
    }
    m_interruptAwaitingReports.reset();
    return false;
}

void TerminalSession::submitTypedLine(const QByteArray &line, bool reliable)
{
    m_interruptAwaitingReports.reset();
    const std::optional<QString> decoded = strictUtf8(line);
    if (!decoded)
        return;
    const QString text = decoded->trimmed();
    const std::optional<qsizetype> active = activeCommandBlockIndex();
    // A line typed while a reported command runs is that program's input.
    if (active && m_commandBlocks.at(*active).commandStartSource == TerminalCommandStartSource::shellIntegration)
        return;
    if (!reliable) {
        // The shell runs a line the keys do not show (recalled or completed): the typed
        // command before it has ended, and the shell's own report names the new one.
        if (active)
            finishActiveCommandBlock(std::nullopt, TerminalCommandCompletionSource::superseded);
        return;
    }
    if (!text.isEmpty())
        beginCommandBlock(text, false);
}

void TerminalSession::receiveOutput(QByteArrayView bytes) { applyOutput(m_outputStream->read(bytes)); }

void TerminalSession::applyOutput(const QList<TerminalSessionOutputStream::Piece> &pieces)
{
    beginBlockChangeBatch();
    for (const TerminalSessionOutputStream::Piece &piece : pieces) {
        consumeOutput(piece);
        if (piece.report)
            applyReport(*piece.report);
    }
    endBlockChangeBatch();
}

void TerminalSession::applyReport(const TerminalShellIntegrationEvent &report)
{
    switch (report.kind) {
    case TerminalShellIntegrationEvent::Kind::commandStarted:
        m_lastReportWasPrompt = false;
        if (!takeLateStartReport(report.text))
            beginShellIntegrationCommand(report.text);
        break;
    case TerminalShellIntegrationEvent::Kind::commandFinished:
        m_lineSubmittedSincePrompt = false;
        m_lastReportWasPrompt = true;
        ++m_promptReports;
        m_pasteFrameRequestsAtPrompt = m_pasteFrameRequests;
        m_interruptAwaitingReports.reset();
        if (!std::exchange(m_endReportSeen, true) && activeBlockWasOnlyTyped())
            // The status of the startup files, sent before the shell read the line typed
            // while they ran: that line's own start and end reports follow.
            break;
        finishActiveCommandBlock(report.exitStatus, TerminalCommandCompletionSource::shellIntegration);
        break;
    case TerminalShellIntegrationEvent::Kind::shellDetected:
        updateShellName(report.text);
        break;
    case TerminalShellIntegrationEvent::Kind::executionContext:
        m_lineSubmittedSincePrompt = false;
        m_lastReportWasPrompt = true;
        ++m_promptReports;
        m_pasteFrameRequestsAtPrompt = m_pasteFrameRequests;
        ++m_contextReportCount;
        applyReportedContext(report.context);
        break;
    }
}

void TerminalSession::consumeOutput(const TerminalSessionOutputStream::Piece &piece)
{
    followScreen(piece.onAlternateScreen);
    if (std::exchange(m_alternateScreenRequests, piece.alternateScreenRequests) != piece.alternateScreenRequests
        && piece.onAlternateScreen) {
        // Asked for by a command the shell reported starting (before this output): that program
        // shows the screen. Output of a command nobody reported (a `printf` in a shell without
        // integration) tells of no program in front.
        const std::optional<qsizetype> active = activeCommandBlockIndex();
        if (active && m_commandBlocks.at(*active).commandStartSource == TerminalCommandStartSource::shellIntegration)
            m_fullScreenCommandID = m_commandBlocks.at(*active).id;
    }
    m_pasteFrameOn = piece.pasteFrame;
    m_pasteFrameRequests = piece.pasteFrameRequests;
    QList<TerminalTypedLineReader::Step> echoed;
    QList<qsizetype> echoEnds;
    if (!piece.text.isEmpty()) {
        if (m_playback)
            noteShortcutAnswer(piece.text);
        QList<TerminalTypedLineReader::Step> hidden;
        echoed = m_typedLine.observeOutput(piece.text, &hidden, &echoEnds);
        noteEchoedLines(echoed);
        protectHiddenLines(hidden);
    }
    // note: echo-in-output. Where a typed line's echo comes back with output after it (a remote
    // shell echoes the line and runs it before the next read), the output up to the echoed
    // line is the running block's and the rest is the new block's. The echo stands on the main
    // screen: its line is found there by the line feeds before it.
    qsizetype taken = 0;
    for (qsizetype i = 0; i < echoed.size(); ++i) {
        const qsizetype lineFeeds = QStringView(piece.text).first(echoEnds.at(i)).count(u'\n');
        const qsizetype echoLine = std::max(taken, lineStartAfter(piece.mainScreenText, lineFeeds));
        appendActiveOutput(piece, taken, echoLine);
        taken = echoLine;
        takeTypedStep(echoed.at(i));
    }
    appendActiveOutput(piece, taken, piece.mainScreenText.size());
}

void TerminalSession::appendActiveOutput(const TerminalSessionOutputStream::Piece &piece, qsizetype from, qsizetype to)
{
    if (!m_activeCommandBlockID || from >= to)
        return;
    if (m_outputStartsAfterLineFeed) {
        const qsizetype lineFeed = piece.mainScreenText.indexOf(QLatin1Char('\n'), from);
        if (lineFeed < 0 || lineFeed >= to)
            return;
        m_outputStartsAfterLineFeed = false;
        from = lineFeed + 1;
    }
    // The running block's output as a terminal shows it; the lines after the first line
    // feed of a whole piece were built where the output was read.
    if (from == 0 && to == piece.mainScreenText.size()) {
        m_activeOutput.append(piece.restOfLine());
        m_activeOutput.appendBuiltAfterLineFeed(piece.lines);
    } else {
        m_activeOutput.append(QStringView(piece.mainScreenText).sliced(from, to - from));
    }
    m_activeOutputChanged = true;
}

bool TerminalSession::publishActiveOutput(Publication publication)
{
    const std::optional<qsizetype> index = activeCommandBlockIndex();
    // The block that ends has the summary of all its output, also when the running one for
    // its last output has not come back yet.
    const bool summaryBehind = publication == Publication::final && m_outputSummaryRefresh.isBusy();
    if (!index || (!m_activeOutputChanged && !summaryBehind))
        return false;
    TerminalCommandBlock &block = m_commandBlocks[*index];
    block.outputTail = activeOutputTail(maxCommandOutputTailCharacters);
    block.outputCharacterCount = m_activeOutput.characters() + m_drawnScreen.size();
    // note: summary-off-thread. Masking and reading up to 64 KiB at every snapshot of every
    // tab that prints would hold the GUI thread; while the command runs its summary is worked
    // out on a pool thread. The block that ends gets its final summary here, before anything
    // (the completion handler, notifications) reads it.
    const QString scanText = activeOutputTail(maxOutputSummaryScanCharacters);
    if (publication == Publication::final) {
        m_outputSummaryRefresh.cancel();
        block.outputSummary = TerminalOutputSummaryRefresh::summaryOf(scanText);
    } else {
        m_outputSummaryRefresh.request(block.id, scanText);
    }
    m_activeOutputChanged = false;
    return true;
}

void TerminalSession::applyOutputSummary(const QUuid &blockID, const std::optional<TerminalOutputSummary> &summary)
{
    // Only the running block's own output: a block that ended has its final summary.
    const std::optional<qsizetype> index = activeCommandBlockIndex();
    if (!index || m_commandBlocks.at(*index).id != blockID || m_commandBlocks.at(*index).outputSummary == summary)
        return;
    m_commandBlocks[*index].outputSummary = summary;
    commandBlocksDidChange();
}

// note: drawn-screen. A full-screen program draws its screen by moving the cursor, so what it
// writes, read in order, is no text it showed (vim writes the letter at a wrapped line's end
// twice, and a secret's name comes out as "DB_PASSSWORD"). Its output is the screen it drew,
// as the snapshots see it, put into the running block's output where the program left it.
void TerminalSession::followScreen(bool alternate)
{
    if (std::exchange(m_outputOnAlternateScreen, alternate) == alternate || alternate)
        return;
    m_fullScreenCommandID.reset();
    if (m_activeCommandBlockID && !m_drawnScreen.isEmpty()) {
        const QString &written = m_activeOutput.text();
        const bool lineOpen = !written.isEmpty() && !written.endsWith(QLatin1Char('\n'));
        m_activeOutput.append((lineOpen ? QStringLiteral("\n") : QString()) + m_drawnScreen + QLatin1Char('\n'));
        m_activeOutputChanged = true;
    }
    m_drawnScreen.clear();
}

// The running block's output as it leaves the tab, with the passwords shortcuts typed masked
// before the cut: a cut inside one would leave a part that no longer reads as it.
QString TerminalSession::activeOutputTail(qsizetype count) const
{
    QString text = m_activeOutput.text();
    if (!m_drawnScreen.isEmpty()) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += m_drawnScreen;
    }
    return SensitiveTextTail::of(RunbookSensitiveRedactor::redactKnown(text, m_typedProtectedTexts), count);
}

void TerminalSession::resetActiveOutput()
{
    m_drawnScreen.clear();
    m_activeOutput.clear();
    m_activeOutputChanged = false;
    m_outputStartsAfterLineFeed = false;
    m_outputSummaryRefresh.cancel();
}

void TerminalSession::updateOutput(const QString &historyText)
{
    if (m_outputOnAlternateScreen && m_activeCommandBlockID && m_controller && m_controller->isShowingAlternateScreen()
        && historyText != m_drawnScreen) {
        m_drawnScreen = historyText;
        m_activeOutputChanged = true;
    }
    const QString snapshot = historyText.right(maxHistorySearchCharacters);
    if (snapshot != m_historySearchSnapshot) {
        m_historySearchSnapshot = snapshot;
        emit historySearchSnapshotChanged();
    }
    if (publishActiveOutput(Publication::snapshot))
        commandBlocksDidChange();
}

void TerminalSession::beginShellIntegrationCommand(const QString &command) { beginCommandBlock(command, true); }

void TerminalSession::beginCommandBlock(const QString &command, bool fromShellIntegration)
{
    const QString trimmed = command.trimmed();
    if (trimmed.isEmpty())
        return;
    if (m_activeCommandBlockID) {
        const std::optional<qsizetype> index = activeCommandBlockIndex();
        if (fromShellIntegration && index && !m_commandBlocks.at(*index).endedAt
            && normalizedCommandText(m_commandBlocks.at(*index).command) == normalizedCommandText(trimmed)) {
            // The shell reports the command that was typed: one block, with the shell's text,
            // whose output starts here.
            TerminalCommandBlock &block = m_commandBlocks[*index];
            block.command = trimmed.left(maxCommandCharacters);
            block.commandStartSource = TerminalCommandStartSource::shellIntegration;
            m_typedAndReportedBlockID = block.id;
            block.outputTail.clear();
            block.outputCharacterCount = 0;
            block.outputSummary.reset();
            resetActiveOutput();
            commandBlocksDidChange();
            return;
        }
        finishActiveCommandBlock(std::nullopt, TerminalCommandCompletionSource::superseded);
    }
    TerminalCommandBlock block;
    block.command = trimmed.left(maxCommandCharacters);
    block.workingDirectory = m_currentDirectory;
    block.startedAt = QDateTime::currentDateTimeUtc();
    block.commandStartSource =
        fromShellIntegration ? TerminalCommandStartSource::shellIntegration : TerminalCommandStartSource::userInput;
    block.executionContext = m_executionContext;
    m_commandBlocks.append(block);
    if (m_commandBlocks.size() > maxCommandBlocks)
        m_commandBlocks.remove(0, m_commandBlocks.size() - maxCommandBlocks);
    m_activeCommandBlockID = block.id;
    resetActiveOutput();
    m_outputStartsAfterLineFeed = !fromShellIntegration;
    commandBlocksDidChange();
    if (isContextSwitchCommand(trimmed)) {
        // Another user or host from here on: the launch is all that is known until the
        // shell reports again.
        m_latestReportedContext.reset();
        refreshExecutionContext();
    }
}

void TerminalSession::finishActiveCommandBlock(std::optional<qint32> exitCode, TerminalCommandCompletionSource source)
{
    publishActiveOutput(Publication::final);
    if (!m_activeCommandBlockID)
        return;
    const std::optional<qsizetype> index = activeCommandBlockIndex();
    m_activeCommandBlockID.reset();
    resetActiveOutput();
    if (!index)
        return;
    TerminalCommandBlock &block = m_commandBlocks[*index];
    block.endedAt = QDateTime::currentDateTimeUtc();
    block.exitCode = exitCode;
    block.completionSource = source;
    const TerminalCommandBlock completed = block;
    m_typedCommandJustEnded =
        wasTypedAndReported(completed) && source == TerminalCommandCompletionSource::shellIntegration;
    if (m_pendingContextAction && m_pendingContextAction->didRequestDirectory
        && normalizedCommandText(completed.command) == normalizedCommandText(m_pendingContextAction->directoryCommand))
        m_pendingContextAction->directoryChangeRan = true;
    commandBlocksDidChange();
    reportAttention(TerminalAttentionEventKind::commandFinished(completed));
    if (m_commandCompletionHandler)
        m_commandCompletionHandler(*this, completed);
}

bool TerminalSession::activeBlockWasOnlyTyped() const
{
    const std::optional<qsizetype> index = activeCommandBlockIndex();
    return index && m_commandBlocks.at(*index).commandStartSource == TerminalCommandStartSource::userInput;
}

std::optional<qsizetype> TerminalSession::activeCommandBlockIndex() const
{
    if (!m_activeCommandBlockID)
        return std::nullopt;
    for (qsizetype i = m_commandBlocks.size() - 1; i >= 0; --i) {
        if (m_commandBlocks.at(i).id == *m_activeCommandBlockID)
            return i;
    }
    return std::nullopt;
}

bool TerminalSession::lineEditorFramesPastes() const
{
    static const QStringList framingEditors{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
    return isAtReportedPrompt() && m_pasteFrameOn && m_pasteFrameRequests > m_pasteFrameRequestsAtPrompt && m_shellName
           && framingEditors.contains(*m_shellName);
}

std::optional<QUuid> TerminalSession::fullScreenCommand() const
{
    if (!m_outputOnAlternateScreen || !m_fullScreenCommandID || m_activeCommandBlockID != m_fullScreenCommandID)
        return std::nullopt;
    return m_fullScreenCommandID;
}

void TerminalSession::updateShellName(const std::optional<QString> &name)
{
    setShellName(normalizedShellName(name));
    refreshExecutionContext();
}

void TerminalSession::applyReportedContext(const TerminalShellReportedContext &context)
{
    if (context.isEmpty())
        return;
    m_latestReportedContext = context;
    const bool followsTypedCommand = std::exchange(m_typedCommandJustEnded, false);
    if (context.workingDirectory && !context.workingDirectory->trimmed().isEmpty())
        changeCurrentDirectory(context.workingDirectory->trimmed(), followsTypedCommand);
    if (context.shell)
        setShellName(normalizedShellName(context.shell));
    setExecutionContext(TerminalExecutionContext::fromLaunch(m_launchConfiguration, m_currentDirectory, m_shellName,
                                                             context, QDateTime::currentDateTimeUtc()));
    runPendingContextAction();
}

void TerminalSession::refreshExecutionContext()
{
    setExecutionContext(TerminalExecutionContext::fromLaunch(m_launchConfiguration, m_currentDirectory, m_shellName,
                                                             m_latestReportedContext, QDateTime::currentDateTimeUtc()));
}

QString TerminalSession::normalizedCommandText(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.trimmed().replace(whitespace, QStringLiteral(" "));
}

std::optional<QString> TerminalSession::normalizedShellName(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString name = text->trimmed();
    const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    while (!name.isEmpty() && isQuote(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && isQuote(name.back()))
        name.chop(1);
    if (name.contains(QLatin1Char('/')))
        name = TerminalPathText::lastPathComponent(name);
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    if (name.isEmpty())
        return std::nullopt;
    return name.toLower();
}

bool TerminalSession::isContextSwitchCommand(const QString &command)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList pieces = command.toLower().split(whitespace, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    const QString program = TerminalPathText::lastPathComponent(pieces.first());
    if (program == QLatin1String("ssh") || program == QLatin1String("mosh") || program == QLatin1String("su"))
        return true;
    if (program != QLatin1String("sudo"))
        return false;
    const QStringList shellOptions{QStringLiteral("-i"), QStringLiteral("--login"), QStringLiteral("-s"),
                                   QStringLiteral("--shell")};
    return std::any_of(pieces.begin() + 1, pieces.end(), [&](const QString &piece) { return shellOptions.contains(piece); });
}
