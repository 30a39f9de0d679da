// Shortcut recording and playback of TerminalSession.

#include "platform/L10n.h"
#include "session/TerminalSession.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutRecorder.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

namespace {

constexpr int passwordPromptPollMilliseconds = 50;
// The end of a program's answer that is kept: a prompt is its last line.
constexpr qsizetype maxAnswerCharacters = 4096;
constexpr qsizetype minimumMaskedProtectedCharacters = 4;
constexpr qsizetype maxTypedProtectedTexts = 32;

// Whether an output line (its visible characters) shows a typed line's echo: its characters
// together, one of them perhaps repeated (a line editor that reaches the screen's edge writes
// the last character again on the next row).
bool showsEcho(QStringView line, QStringView echo)
{
    if (echo.isEmpty())
        return true;
    for (qsizetype start = line.indexOf(echo.front()); start >= 0; start = line.indexOf(echo.front(), start + 1)) {
        qsizetype matched = 1;
        for (qsizetype at = start + 1; at < line.size() && matched < echo.size(); ++at) {
            if (line.at(at) == echo.at(matched))
                ++matched;
            else if (line.at(at) != echo.at(matched - 1))
                break;
        }
        if (matched == echo.size())
            return true;
    }
    return false;
}

}  // namespace

void TerminalSession::startShortcutRecording()
{
    if (m_recorder)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_recorder = std::make_unique<TerminalShortcutRecorder>(now);
    m_activeRecordingStartedAt = now;
    m_recordedLineStart = 0;
    m_recordedLinesAwaitingEcho.clear();
    emit shortcutRecordingChanged();
}

void TerminalSession::recordInput(QByteArrayView bytes, bool echoEnabled)
{
    if (m_playback || !m_recorder)
        return;
    m_recorder->record(bytes, echoEnabled, QDateTime::currentDateTimeUtc());
    if (!echoEnabled) {
        // The terminal itself said this is secret; lines still awaiting their echo are
        // dropped by the line reader and stay as they were typed.
        m_recordedLineStart = m_recorder->eventCount();
        m_recordedLinesAwaitingEcho.clear();
    }
}

// Whether typed input goes to another host: an ssh tab, or a remote login started in a
// local tab and still running.
bool TerminalSession::isRelayingToRemoteHost() const
{
    if (m_launchConfiguration.isSsh())
        return true;
    const std::optional<qsizetype> active = activeCommandBlockIndex();
    if (!active)
        return false;
    static const QSet<QString> remoteLogins{QStringLiteral("ssh"), QStringLiteral("autossh"), QStringLiteral("mosh"),
                                            QStringLiteral("telnet")};
    const QString program = m_commandBlocks.at(*active).command.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return remoteLogins.contains(program.section(QLatin1Char('/'), -1));
}

// A remote shell's password prompt cannot be seen in the local terminal's modes (ssh keeps
// it raw): there a line is secret when the output moves on without showing it. Each line
// typed while recording is tied to the steps it produced until its echo is known.
void TerminalSession::noteSubmittedLines(const QList<quint64> &serials)
{
    if (serials.isEmpty())
        return;
    if (!m_recorder || m_playback) {
        m_lineSubmittedSincePrompt = true;
        return;
    }
    const bool relaying = isRelayingToRemoteHost();
    // A line typed before the local shell reported its prompt after the line before is typed
    // ahead: while the shell's line editor still holds the terminal nothing echoes it, and a
    // password prompt started by the line before may read it. As through ssh, its echo tells.
    const bool shellInFront = m_controller && !m_controller->isRunningForegroundProgram();
    for (const quint64 serial : serials) {
        if (relaying || (m_lineSubmittedSincePrompt && shellInFront))
            m_recordedLinesAwaitingEcho.insert(serial, {m_recordedLineStart, m_recorder->eventCount()});
        m_recordedLineStart = m_recorder->eventCount();
        m_lineSubmittedSincePrompt = true;
    }
}

void TerminalSession::noteEchoedLines(const QList<TerminalTypedLineReader::Step> &lines)
{
    for (const TerminalTypedLineReader::Step &line : lines)
        m_recordedLinesAwaitingEcho.remove(line.serial);
}

void TerminalSession::protectHiddenLines(const QList<TerminalTypedLineReader::Step> &lines)
{
    for (const TerminalTypedLineReader::Step &line : lines) {
        const auto steps = m_recordedLinesAwaitingEcho.take(line.serial);
        // Lines edited with the cursor or escape keys are a program's input, not a password.
        if (m_recorder && line.reliable)
            m_recorder->protectEvents(steps.first, steps.second);
    }
}

std::optional<TerminalShortcut> TerminalSession::finishShortcutRecording(const std::optional<QString> &title)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<TerminalShortcut> shortcut;
    if (m_recorder) {
        // A line whose echo never came before the end counts as secret.
        for (const auto &steps : std::as_const(m_recordedLinesAwaitingEcho))
            m_recorder->protectEvents(steps.first, steps.second);
        const QString name =
            title.value_or(L10n::format(QStringLiteral("shortcut.generated_title"), now.toLocalTime().toString(QStringLiteral("HH:mm:ss"))));
        shortcut = m_recorder->finish(name, QUuid::createUuid(), m_executionContext, now);
        m_recorder.reset();
        m_recordedLinesAwaitingEcho.clear();
        m_activeRecordingStartedAt.reset();
        emit shortcutRecordingChanged();
    }
    return shortcut;
}

bool TerminalSession::canStartShortcutPlayback(const TerminalShortcut &shortcut)
{
    return !m_state.exited && shortcut.hasEvents() && !m_recorder && !m_playback && controller();
}

bool TerminalSession::playShortcut(const TerminalShortcut &shortcut)
{
    if (!canStartShortcutPlayback(shortcut))
        return false;
    // Its keys go to whatever reads the terminal: where no shell reported its prompt, the user
    // says whether to type them.
    const QPointer<TerminalSession> self(this);
    if (!confirmTypingAtUnreportedPrompt(shortcut.title) || !self)
        return false;
    return startShortcutPlayback(shortcut);
}

bool TerminalSession::startShortcutPlayback(const TerminalShortcut &shortcut)
{
    if (!canStartShortcutPlayback(shortcut))
        return false;
    m_playback = std::make_unique<ShortcutPlayback>();
    m_playback->shortcut = shortcut;
    m_playback->timer.setSingleShot(true);
    connect(&m_playback->timer, &QTimer::timeout, this, &TerminalSession::runShortcutStep);
    emit isPlayingShortcutChanged();
    playNextShortcutStep();
    return true;
}

void TerminalSession::playNextShortcutStep()
{
    if (m_playback->nextStep >= m_playback->shortcut.events.size()) {
        stopShortcutPlayback();
        return;
    }
    const qint64 delay = std::clamp<qint64>(m_playback->shortcut.events.at(m_playback->nextStep).delayMilliseconds, 0,
                                            TerminalShortcut::maxDelayMilliseconds);
    m_playback->promptWait.reset();
    m_playback->timer.start(int(delay));
}

bool TerminalSession::isShortcutContextMatching(const TerminalShortcut &shortcut) const
{
    return shortcut.executionContext
           && shortcut.executionContext->targetFingerprint == m_executionContext.targetFingerprint
           && shortcut.executionContext->normalizedUser() == m_executionContext.normalizedUser();
}

void TerminalSession::runShortcutStep()
{
    TerminalHostControlling *host = controller();
    if (!m_playback || !host)
        return;
    if (m_state.exited) {
        stopShortcutPlayback(L10n::string(QStringLiteral("shortcut.playback.process_ended")));
        return;
    }
    ShortcutPlayback &playback = *m_playback;
    const TerminalShortcutEvent &event = playback.shortcut.events.at(playback.nextStep);
    if (event.requiresEchoOff) {
        // A password goes only where it was recorded, and only into a password prompt.
        if (!isShortcutContextMatching(playback.shortcut)) {
            stopShortcutPlayback(L10n::format(QStringLiteral("shortcut.playback.protected_elsewhere"),
                                              playback.nextStep + 1));
            return;
        }
        const PromptAnswer answer = passwordPromptAnswer(*host);
        if (answer != PromptAnswer::prompt) {
            if (!playback.promptWait) {
                playback.promptWait.emplace();
                playback.promptWait->start();
            }
            // The program answered the step before with something else: what it writes later
            // answers nothing that was typed.
            if (answer == PromptAnswer::pending && playback.promptWait->elapsed() < passwordPromptWaitMilliseconds) {
                playback.timer.start(passwordPromptPollMilliseconds);
                return;
            }
            stopShortcutPlayback(L10n::format(QStringLiteral("shortcut.playback.no_password_prompt"), playback.nextStep + 1));
            return;
        }
    }
    const TerminalShortcutProtectedVault::Resolution resolution =
        TerminalShortcutProtectedVault::resolveProtectedBytes(playback.shortcut, event, playback.protectedBytes);
    if (!resolution.bytes) {
        // Typing on without it would send the next steps into the password prompt.
        stopShortcutPlayback(L10n::format(QStringLiteral("shortcut.playback.protected_unavailable"), playback.nextStep + 1,
                                          resolution.error));
        return;
    }
    const QByteArray bytes = normalizeShortcutLineEndings(*resolution.bytes);
    ++playback.nextStep;
    if (event.requiresEchoOff)
        rememberTypedProtectedText(bytes);
    if (!bytes.isEmpty()) {
        QScopedValueRollback<bool> typing(m_typingOwnInput, true);
        QScopedValueRollback<bool> secret(m_typingProtectedInput, event.requiresEchoOff);
        host->sendInput(bytes);
    }
    if (m_playback)
        playNextShortcutStep();
}

void TerminalSession::rememberTypedProtectedText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Shorter texts would mask ordinary words.
    if (text.size() < minimumMaskedProtectedCharacters || m_typedProtectedTexts.contains(text))
        return;
    m_typedProtectedTexts.append(text);
    if (m_typedProtectedTexts.size() > maxTypedProtectedTexts)
        m_typedProtectedTexts.removeFirst();
}

// A step typed: what comes next answers it. Its line is all the steps typed since the last
// line end, and it ends with the first output line that shows its echo, wherever that comes: a
// line typed before the shell drew its prompt follows the prompt (and the terminal may have
// echoed it once already).
void TerminalSession::noteShortcutStepTyped(QByteArrayView bytes)
{
    ShortcutPlayback &playback = *m_playback;
    playback.stepLineEnded = false;
    playback.answer.clear();
    playback.answerCut = false;
    playback.stepEcho.clear();
    if (m_typingProtectedInput) {
        // A password shows nothing: the output's next line break ends its line.
        playback.typedLine.clear();
        return;
    }
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    qsizetype lineEnd = std::max(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
    while (lineEnd > 0 && isLineEnd(bytes.at(lineEnd - 1)))
        --lineEnd;
    playback.typedLine.feed(lineEnd < 0 ? bytes : bytes.first(lineEnd));
    if (playback.typedLine.isReliable())
        for (const QChar c : QString::fromUtf8(playback.typedLine.pendingBytes()))
            if (!c.isSpace())
                playback.stepEcho.append(c);
    if (lineEnd >= 0)
        playback.typedLine.feed(bytes.sliced(lineEnd));
}

// Output while a shortcut plays: the rest of the line its last step was typed on (up to the
// end of the line that shows its echo), then the program's answer to it. The line shown again
// at once (the shell echoes a line the terminal echoed while the command before still ran) is
// still the step's.
void TerminalSession::noteShortcutAnswer(QStringView text)
{
    ShortcutPlayback &playback = *m_playback;
    qsizetype answerFrom = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c != QLatin1Char('\n')) {
            if (!c.isSpace() && c.unicode() >= 0x20)
                playback.outputLine.append(c);
            continue;
        }
        const bool echoes = showsEcho(playback.outputLine, playback.stepEcho);
        playback.outputLine.clear();
        // Only a line with an echo to show can show it again.
        const bool shownAgain = echoes && playback.stepLineEnded && !playback.stepEcho.isEmpty()
                                && !playback.answer.contains(QLatin1Char('\n'))
                                && !text.sliced(answerFrom, at - answerFrom).contains(QLatin1Char('\n'));
        if ((echoes && !playback.stepLineEnded) || shownAgain) {
            playback.stepLineEnded = true;
            playback.answer.clear();
            playback.answerCut = false;
            answerFrom = at + 1;
        }
    }
    if (playback.outputLine.size() > maxAnswerCharacters)
        playback.outputLine.remove(0, playback.outputLine.size() - maxAnswerCharacters);
    if (!playback.stepLineEnded || answerFrom >= text.size())
        return;
    playback.answer.append(text.sliced(answerFrom));
    if (playback.answer.size() > maxAnswerCharacters) {
        playback.answer.remove(0, playback.answer.size() - maxAnswerCharacters);
        playback.answerCut = true;
    }
    playback.sinceAnswer.start();
}

// note: first-output. A password goes only to a prompt that is the program's whole answer to
// the step before: the first output after that step's line, one line ending as prompts do
// ("Password: ", its blank included), quiet for a moment, where the tab reads without echo and,
// where it reads from the screen, the prompt the cursor follows. A program that printed
// anything first (a followed log's lines, a banner) did not ask; what it prints later answers
// nothing that was typed.
TerminalSession::PromptAnswer TerminalSession::passwordPromptAnswer(const TerminalHostControlling &host) const
{
    static const QRegularExpression prompt(QStringLiteral("(password|passphrase|passcode|\\bpin\\b)[^:]{0,80}:([ \\t]*)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression lineEdit(QStringLiteral("[\\x{0000}-\\x{0008}\\x{000A}-\\x{001F}]"));
    const ShortcutPlayback &playback = *m_playback;
    QString answer = playback.answer;
    // The shell's return to the line's start as it hands the line over.
    while (answer.startsWith(QLatin1Char('\r')))
        answer.remove(0, 1);
    if (answer.isEmpty())
        return PromptAnswer::pending;
    if (playback.answerCut || answer.contains(lineEdit))
        return PromptAnswer::other;
    const QRegularExpressionMatch match = prompt.match(answer);
    if (!match.hasMatch())
        return playback.sinceAnswer.elapsed() < passwordPromptAnswerSettleMilliseconds ? PromptAnswer::pending
                                                                                       : PromptAnswer::other;
    // Its blank may still come, and the echo turn off.
    if (match.capturedView(2).isEmpty() || playback.sinceAnswer.elapsed() < passwordPromptQuietMilliseconds
        || !host.isAwaitingSecretInput())
        return PromptAnswer::pending;
    const std::optional<QString> shown = host.screenPasswordPrompt();
    const auto trimmedEnd = [](QStringView text) {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    };
    return !shown || trimmedEnd(*shown) == trimmedEnd(answer) ? PromptAnswer::prompt : PromptAnswer::pending;
}

void TerminalSession::stopShortcutPlayback(const QString &failure)
{
    m_playback.reset();
    emit isPlayingShortcutChanged();
    if (failure.isEmpty())
        return;
    if (TerminalHostControlling *host = controller())
        host->showStatusLine(failure);
    emit shortcutPlaybackFailed(failure);
}
