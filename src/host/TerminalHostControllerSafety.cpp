// The input confirmations: multi-line pastes and dangerous commands, asked before the bytes
// reach the process.
#include "host/TerminalHostController.h"

#include "host/ForegroundCommandLine.h"
#include "host/SafetyInputAnalyzer.h"
#include "host/TypedLineReadings.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/SafetyConfirmationDialog.h"
#include "platform/L10n.h"
#include "platform/ProcessInfo.h"
#include "preferences/TerminalPreferences.h"
#include "ssh/SSHSafetyConfirmationPolicy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringDecoder>

#include <algorithm>

namespace {

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
}

// Bytes that edit the line where the buffer cannot follow: escape sequences (cursor keys,
// history recall), Tab (completion) and control keys other than the line's own ends.
bool editsLineOutOfSight(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != 0x0d && byte != 0x0a && byte != 0x03 && byte != 0x08)
            return true;
    }
    return false;
}

// The text of a screen row before a column.
QString textBefore(const terminal::TerminalScreen &screen, int row, int column)
{
    const terminal::Row &cells = screen.row(row);
    terminal::Row text;
    text.appendFrom(cells, 0, std::clamp(column, 0, cells.columns()));
    return QString::fromStdString(text.text());
}

}  // namespace

std::optional<QString> TerminalHostController::foregroundProgram() const
{
    if (m_session && m_session->launchConfiguration().isSsh()) {
        // Through ssh only the remote shell's reports tell what runs: a command it reported
        // starting. A line the user typed may be anything (a `printf`, input to a program).
        for (const TerminalCommandBlock &block : m_session->commandBlocks())
            if (block.lifecycleState() == TerminalCommandLifecycleState::running
                && block.commandStartSource == TerminalCommandStartSource::shellIntegration)
                return block.id.toString();
        return std::nullopt;
    }
    const terminal::PseudoTerminal &pty = m_terminalView->pseudoTerminal();
    const qint64 foreground = pty.foregroundProcessGroup();
    if (foreground <= 0 || foreground == pty.processId() || ForegroundCommandLine::isShellName(ProcessInfo::name(foreground)))
        return std::nullopt;
    return QString::number(foreground);
}

bool TerminalHostController::isFullScreenProgramInFront() const
{
    if (!m_terminalView->emulator().screen().isAlternateScreen())
        return false;
    // Through ssh: the command the remote shell reported starting, which asked for the screen
    // after it started.
    if (m_session && m_session->launchConfiguration().isSsh())
        return m_session->fullScreenCommand().has_value();
    if (!m_fullScreenProgram)
        return false;
    // A program that reads lines is no full-screen program, whatever the screen shows.
    const auto modes = m_terminalView->pseudoTerminal().terminalModes();
    if (!modes || modes->canonical)
        return false;
    return foregroundProgram() == m_fullScreenProgram;
}

bool TerminalHostController::isPasteFrameRead() const
{
    return isFullScreenProgramInFront() || (m_session && m_session->lineEditorFramesPastes());
}

QByteArray TerminalHostController::safetyLineEnds() const
{
    QByteArray ends("\r\n");
    // The remote terminal's modes cannot be seen: its default end of file ends a read there.
    if (m_session && m_session->launchConfiguration().isSsh())
        return ends + '\x04';
    const auto modes = m_terminalView->pseudoTerminal().terminalModes();
    return modes && modes->canonical ? ends + modes->readEnds : ends;
}

bool TerminalHostController::isSafetyQuestionPlace() const
{
    // A full-screen program reads keys, not command lines.
    if (isFullScreenProgramInFront())
        return false;
    // Through ssh the remote shell cannot be seen: every line counts.
    if ((m_session && m_session->launchConfiguration().isSsh()) || isShellAtPrompt())
        return true;
    // Another shell, or a login into one, may have the terminal now (a nested bash, su,
    // sudo -i, an ssh typed at the prompt): its command line counts as much as the tab's own.
    const terminal::PseudoTerminal &pty = m_terminalView->pseudoTerminal();
    const qint64 foreground = pty.foregroundProcessGroup();
    const auto modes = pty.terminalModes();
    if (foreground <= 0 || !modes)
        return false;
    ForegroundCommandLine::Program program{ProcessInfo::name(foreground), ProcessInfo::arguments(foreground), {}};
    if (ForegroundCommandLine::switchesUser(program.name)) {
        for (const qint64 process : ProcessInfo::descendants(foreground, ForegroundCommandLine::relayDepth)) {
            if (ForegroundCommandLine::isShellName(ProcessInfo::name(process))) {
                program.relayedForeground = ProcessInfo::name(ProcessInfo::terminalForegroundGroup(process));
                break;
            }
        }
    }
    return ForegroundCommandLine::readsCommandLine(program, modes->canonical, modes->echo);
}

bool TerminalHostController::confirmRiskyInput(const QByteArray &bytes, bool echoEnabled)
{
    // A paste kept while a tunnel held the terminal goes out once the shell is back, whatever
    // its line editor is doing at that moment: it is asked about wherever it lands.
    if ((!echoEnabled && !m_sendingHeldPaste) || !m_preferences)
        return true;
    // Production always asks, whatever the profile says.
    const bool production = m_session && m_session->environmentKind() == TerminalEnvironmentKind::production;
    const SSHSafetyConfirmationPolicy policy = m_session ? m_session->sshSafetyPolicy() : SSHSafetyConfirmationPolicy::inherit;
    const bool pasteCheck = production || effectiveSetting(policy, m_preferences->confirmMultilinePaste());
    const bool commandCheck = production || effectiveSetting(policy, m_preferences->confirmDangerousCommands());
    if (!pasteCheck && !commandCheck)
        return true;

    QPointer<TerminalHostController> self(this);
    // The markers that frame a paste for the shell are no part of it: neither lines of it nor
    // text of the command it submits.
    const QByteArray sent = SafetyInputAnalyzer::withoutPasteMarkers(bytes);
    const std::optional<QString> pasted =
        m_terminalView->isSendingPaste() || m_sendingHeldPaste ? strictUtf8(sent) : std::nullopt;
    const QByteArray lineEnds = safetyLineEnds();
    // The frame around a paste holds its lines back only for a reader of the frame, and only one
    // the tab knows asked for it: output may switch the frame on for a shell that reads its
    // markers as keys and runs the lines at once (tcsh, dash), and in line mode the terminal
    // hands each line over as it comes.
    const bool framingRead = isPasteFrameRead();
    // An unframed paste with a line end runs as it arrives, in a shell or in any program that
    // reads lines (a REPL, a database client): the clipboard may hold what a program put there
    // (OSC 52), so it asks first wherever it lands, but in a full-screen program.
    const bool runsOnArrival = pasteCheck && pasted && SafetyInputAnalyzer::nonEmptyLineCount(*pasted) > 0
                               && SafetyInputAnalyzer::runsOnArrival(bytes, lineEnds, framingRead)
                               && !isFullScreenProgramInFront();
    const bool questionPlace = m_sendingHeldPaste || isSafetyQuestionPlace();
    if (!runsOnArrival && !questionPlace)
        return true;
    if (pasted) {
        const bool multiline = SafetyInputAnalyzer::isMultilinePaste(*pasted);
        // Every line the paste brings is checked (the first with what was typed before it), so
        // that the one question covers all that will run.
        const QList<std::pair<QString, SafetyDangerousCommandRule>> dangerous =
            commandCheck && questionPlace && (multiline || runsOnArrival)
                ? SafetyInputAnalyzer::dangerousLines(safetyLineSoFar(), *pasted, m_preferences->customDangerousCommandRules())
                : QList<std::pair<QString, SafetyDangerousCommandRule>>();
        if (runsOnArrival || (multiline && (pasteCheck || !dangerous.isEmpty()))) {
            // The tab may have closed while the question was open.
            return confirmMultilinePaste(*pasted, dangerous) && self && m_preferences;
        }
    }
    if (!commandCheck || !questionPlace)
        return true;
    // Every way the line may read is checked: one a rule flags asks, shown as it reads.
    std::optional<QString> line;
    std::optional<SafetyDangerousCommandRule> rule;
    for (const QString &reading : submittedSafetyReadings(sent, lineEnds)) {
        rule = SafetyInputAnalyzer::matchingDangerousRule(reading, m_preferences->customDangerousCommandRules());
        if (rule) {
            line = reading;
            break;
        }
    }
    if (!rule)
        return true;
    // Plainly typed text that never comes back on the screen was typed at a prompt that
    // reads without echo: it is secret, not a command. The echo of a remote shell, or of a
    // busy machine, may take a moment.
    if (!m_pendingSafetyInputEdited) {
        const QString earlier = strictUtf8(m_pendingSafetyInputBytes).value_or(QString()).trimmed();
        const bool echoed = earlier.isEmpty() || waitForEcho(earlier);
        if (!self)
            return false;
        if (!echoed)
            return true;
    }
    return confirmDangerousCommand(*line, *rule) && self;
}

QString TerminalHostController::safetyLineSoFar() const
{
    // History recall, completion or cursor keys changed the line out of the bytes' sight:
    // only the screen shows it.
    if (m_pendingSafetyInputEdited)
        if (const QStringList shown = screenReadingsOfLine(); !shown.isEmpty())
            return shown.first();
    return strictUtf8(m_pendingSafetyInputBytes).value_or(QString());
}

QStringList TerminalHostController::submittedSafetyReadings(const QByteArray &bytes, QByteArrayView lineEnds) const
{
    const std::optional<QString> typed = SafetyInputAnalyzer::submittedLine(m_pendingSafetyInputBytes, bytes, lineEnds);
    if (!typed)
        return {};
    QStringList readings{*typed};
    if (m_pendingSafetyInputEdited) {
        if (const QStringList shown = screenReadingsOfLine(); !shown.isEmpty()) {
            // What this send adds before its line end is not on the screen yet.
            qsizetype end = 0;
            while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n' && !lineEnds.contains(bytes.at(end)))
                ++end;
            const QString added = strictUtf8(bytes.left(end)).value_or(QString());
            readings.clear();
            for (const QString &reading : shown)
                readings.append((reading + added).trimmed());
        }
    }
    // The shell may still be reading the command the lines before began; its next report
    // would have said otherwise.
    if (m_unfinishedSafetyLine && m_session && m_session->contextReportCount() == m_unfinishedSafetyReports) {
        const qsizetype alone = readings.size();
        for (qsizetype i = 0; i < alone; ++i)
            readings.append(TypedLineReadings::joined(*m_unfinishedSafetyLine, readings.at(i)));
    }
    return readings;
}

bool TerminalHostController::waitForEcho(const QString &text)
{
    const auto echoed = [this, &text] {
        const std::optional<QString> shown = screenLineBeingEdited();
        return shown && shown->contains(text);
    };
    if (echoed())
        return true;
    QPointer<TerminalHostController> self(this);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < echoWaitMilliseconds) {
        // Output only: keys typed meanwhile wait for this send to finish.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
        if (!self)
            return false;
        if (echoed())
            return true;
    }
    return false;
}

std::optional<QString> TerminalHostController::screenLineBeingEdited() const
{
    const terminal::TerminalScreen &screen = m_terminalView->emulator().screen();
    if (screen.isAlternateScreen())
        return std::nullopt;
    const int cursorRow = screen.cursor().row;
    // The logical line holding the cursor: its soft-wrapped rows before and after it.
    int firstRow = cursorRow;
    while (firstRow > 0 && screen.row(firstRow - 1).wrapped)
        --firstRow;
    terminal::Row text;
    for (int row = firstRow; row < screen.size().rows && (row == firstRow || screen.row(row - 1).wrapped); ++row)
        text.appendFrom(screen.row(row), 0, screen.row(row).columns());
    return QString::fromStdString(text.text()).trimmed();
}

QStringList TerminalHostController::screenReadingsOfLine() const
{
    const terminal::TerminalScreen &screen = m_terminalView->emulator().screen();
    if (screen.isAlternateScreen())
        return {};
    const int cursorRow = screen.cursor().row;
    int firstRow = cursorRow;
    while (firstRow > 0 && screen.row(firstRow - 1).wrapped)
        --firstRow;
    // Typing began at a known cell of this line, and the prompt still stands before it: the
    // line is what follows. Elsewhere (the line editor drew the line again, after a cleared
    // screen or a completion listing) the prompt is looked for at the line's start.
    int startRow = firstRow;
    int startColumn = 0;
    bool startFound = false;
    if (m_safetyLineStart) {
        const qint64 row = qint64(m_safetyLineStart->first) - qint64(screen.linesScrolledOff());
        if (row >= firstRow && row <= cursorRow
            && textBefore(screen, int(row), m_safetyLineStart->second) == m_safetyPrompt) {
            startRow = int(row);
            startColumn = m_safetyLineStart->second;
            startFound = true;
        }
    }
    terminal::Row text;
    const terminal::Row &first = screen.row(startRow);
    text.appendFrom(first, std::min(startColumn, first.columns()), first.columns());
    for (int row = startRow + 1; row < screen.size().rows && screen.row(row - 1).wrapped; ++row)
        text.appendFrom(screen.row(row), 0, screen.row(row).columns());
    const QString shown = QString::fromStdString(text.text()).trimmed();
    if (startFound)
        return shown.isEmpty() ? QStringList() : QStringList{shown};
    return TypedLineReadings::fromScreen(shown, m_safetyPrompt);
}

void TerminalHostController::noteUnfinishedSafetyLine(const QByteArray &bytes, QByteArrayView lineEnds)
{
    const QByteArray sent = SafetyInputAnalyzer::withoutPasteMarkers(bytes);
    if (sent.contains('\x03')) {
        m_unfinishedSafetyLine.reset();
        return;
    }
    const std::optional<QString> typed = SafetyInputAnalyzer::submittedLine(m_pendingSafetyInputBytes, sent, lineEnds);
    if (!typed)
        return;
    // The line as it reads at its longest (with what may be prompt, where that is not known):
    // the next line is checked joined to it as well as alone.
    QString line = *typed;
    if (m_pendingSafetyInputEdited)
        if (const QStringList shown = screenReadingsOfLine(); !shown.isEmpty())
            line = shown.last();
    const bool continuing =
        m_unfinishedSafetyLine && m_session && m_session->contextReportCount() == m_unfinishedSafetyReports;
    const QString command = continuing ? TypedLineReadings::joined(*m_unfinishedSafetyLine, line) : line;
    if (!TypedLineReadings::isUnfinished(command)) {
        m_unfinishedSafetyLine.reset();
        return;
    }
    m_unfinishedSafetyLine = command;
    m_unfinishedSafetyReports = m_session ? m_session->contextReportCount() : 0;
}

void TerminalHostController::noteSafetyInput(const QByteArray &bytes, bool echoEnabled)
{
    if (!m_safetyLineStart) {
        // Typing starts a line here: the screen holds it from this cell on, after the prompt.
        const terminal::TerminalScreen &screen = m_terminalView->emulator().screen();
        m_safetyLineStart = std::pair<quint64, int>(screen.linesScrolledOff() + quint64(screen.cursor().row),
                                                    screen.cursor().column);
        m_safetyPrompt = textBefore(screen, screen.cursor().row, screen.cursor().column);
        m_pendingSafetyInputEdited = false;
    }
    m_pendingSafetyInputEdited = m_pendingSafetyInputEdited
                                 || editsLineOutOfSight(SafetyInputAnalyzer::withoutPasteMarkers(bytes));
    m_pendingSafetyInputBytes = SafetyInputAnalyzer::accumulatePendingInput(m_pendingSafetyInputBytes, bytes, echoEnabled,
                                                                            maxPendingSafetyInputBytes);
    // Erased back to its start, the line is still edited where it began: the screen may not
    // show the erasing yet, so the cursor is no guide to where the next text goes.
    const bool erasing = echoEnabled && !bytes.isEmpty() && (bytes.back() == '\x7f' || bytes.back() == '\x08');
    if (m_pendingSafetyInputBytes.isEmpty() && !erasing)
        m_safetyLineStart.reset();
}

bool TerminalHostController::confirmMultilinePaste(const QString &text,
                                                   const QList<std::pair<QString, SafetyDangerousCommandRule>> &dangerous)
{
    const bool multiline = SafetyInputAnalyzer::isMultilinePaste(text);
    QString message = multiline ? SafetyInputAnalyzer::multilineMessage(text) : SafetyInputAnalyzer::runsOnArrivalMessage(text);
    const TerminalEnvironmentKind environment = m_session ? m_session->environmentKind() : TerminalEnvironmentKind::local;
    if (!dangerous.isEmpty())
        message += QStringLiteral("\n\n") + SafetyInputAnalyzer::dangerousLinesMessage(dangerous, localizedName(environment));
    // Dangerous lines on production ask as gravely as a dangerous command typed there.
    const auto style = !dangerous.isEmpty() && environment == TerminalEnvironmentKind::production
                           ? SafetyConfirmationDialog::Style::critical
                           : SafetyConfirmationDialog::Style::warning;
    return SafetyConfirmationDialog::ask(style,
                                         multiline ? SafetyInputAnalyzer::multilineTitle()
                                                   : SafetyInputAnalyzer::runsOnArrivalTitle(),
                                         message, SafetyInputAnalyzer::previewText(text),
                                         SafetyInputAnalyzer::multilineActionTitle(), m_terminalView->window());
}

bool TerminalHostController::confirmDangerousCommand(const QString &line, const SafetyDangerousCommandRule &rule)
{
    const TerminalEnvironmentKind environment = m_session ? m_session->environmentKind() : TerminalEnvironmentKind::local;
    const auto style = environment == TerminalEnvironmentKind::production ? SafetyConfirmationDialog::Style::critical
                                                                          : SafetyConfirmationDialog::Style::warning;
    return SafetyConfirmationDialog::ask(
        style, L10n::string(QStringLiteral("safety.dangerous.title")),
        L10n::format(QStringLiteral("safety.dangerous.message"), rule.localizedName(), localizedName(environment)), line,
        L10n::string(QStringLiteral("safety.action.run_anyway")), m_terminalView->window());
}

bool TerminalHostController::confirmTypingAtUnreportedPrompt(const QString &text)
{
    const TerminalEnvironmentKind environment = m_session ? m_session->environmentKind() : TerminalEnvironmentKind::local;
    const auto style = environment == TerminalEnvironmentKind::production ? SafetyConfirmationDialog::Style::critical
                                                                          : SafetyConfirmationDialog::Style::warning;
    return SafetyConfirmationDialog::ask(style, L10n::string(QStringLiteral("typing.unknown_prompt.title")),
                                         L10n::string(QStringLiteral("typing.unknown_prompt.message")), text,
                                         L10n::string(QStringLiteral("typing.unknown_prompt.action")),
                                         m_terminalView->window());
}
