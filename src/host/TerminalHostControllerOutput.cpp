// Output snapshots for the session, the terminal's texts and the startup cover.
#include "host/TerminalHostController.h"

#include "host/views/FocusableTerminalView.h"
#include "host/views/TerminalHistoryTail.h"
#include "host/views/TerminalScreenRows.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>

namespace {

// The session keeps only the end of the text for search, so only the end is read: with a
// full scrollback, exporting every line four times a second would cost far more than the
// output it follows.
QString searchableTail(const terminal::TerminalEmulator &emulator)
{
    return TerminalHistoryTail::capture(emulator.screen(), TerminalSession::maxHistorySearchCharacters);
}

}  // namespace

void TerminalHostController::outputCommitted()
{
    // A diagnostic shows below the output that revealed the failure.
    showPendingSSHDiagnostic();
    scheduleOutputSnapshot();
}

void TerminalHostController::scheduleOutputSnapshot()
{
    // Snapshots never queue up: one is pending, or the next comes a throttle interval after
    // the last one.
    if (m_snapshotTimer.isActive())
        return;
    const qint64 delay =
        m_lastOutputSnapshot ? std::max<qint64>(0, *m_lastOutputSnapshot + outputSnapshotThrottleMilliseconds - now()) : 0;
    m_snapshotTimer.start(int(delay));
}

void TerminalHostController::takeOutputSnapshot()
{
    m_snapshotTimer.stop();
    // The engine as the output thread has it now: a flood's backlog is not parsed here for a
    // snapshot, and the window never waits for the engine: while the output thread has it, the
    // thread takes the text when it lets go. One that trails the output is followed by another,
    // so the last one has it all.
    auto text = std::make_shared<QString>();
    m_terminalView->readEngineWhenFree(
        [text](const terminal::TerminalEmulator &emulator) { *text = searchableTail(emulator); },
        [this, self = QPointer<TerminalHostController>(this), text, revision = m_contentRevision](bool trailing) {
            if (!self)
                return;
            if (m_contentRevision != revision) {
                // A text taken meanwhile is newer than this one; the session hears of the next.
                scheduleOutputSnapshot();
                return;
            }
            m_cachedHistoryText = std::move(*text);
            ++m_contentRevision;
            if (m_session)
                m_session->updateOutput(*m_cachedHistoryText);
            // Counted from the end, so a long capture still leaves the full interval free of them.
            m_lastOutputSnapshot = now();
            if (trailing)
                scheduleOutputSnapshot();
        });
}

QString TerminalHostController::bufferText() const { return searchableTail(m_terminalView->emulator()); }

QString TerminalHostController::visibleScreenText() const { return m_terminalView->visibleText(); }

TerminalToolTabSnapshot TerminalHostController::toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit)
{
    const TerminalToolTabSnapshot::Terminal terminal{m_terminalView->columns(), m_terminalView->rows(),
                                                     TerminalScreenRows::visible(m_terminalView->emulator().screen()),
                                                     historyText()};
    return TerminalToolTabSnapshot::make(m_session, index, selected, terminal, historyLimit);
}

QString TerminalHostController::historyText()
{
    if (!m_cachedHistoryText) {
        m_cachedHistoryText = bufferText();
        ++m_contentRevision;
    }
    return *m_cachedHistoryText;
}

// ---- The startup cover ----

bool TerminalHostController::isStartupCoverShown() const { return m_startupCoverView->isVisible(); }

void TerminalHostController::armStartupCover()
{
    const qint64 at = now();
    m_didRunStartupPromptRedraw = false;
    // The cover watches for the shell's output to settle.
    routeOutput();
    m_startupRedrawCount = 0;
    m_startupLastOutput = at;
    m_startupFirstContent = 0;
    m_startupAtPromptSince = 0;
    m_startupHardDeadline = at + coverDeadlineMilliseconds;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_startupCoverView->graphicsEffect())) {
        if (auto *fade = effect->findChild<QPropertyAnimation *>())
            fade->stop();
        effect->setOpacity(1.0);
    }
    m_startupCoverView->show();
    m_startupCoverView->raise();
    m_coverPollTimer.start(coverFirstPollMilliseconds);
}

void TerminalHostController::pollStartupCover()
{
    if (m_didRunStartupPromptRedraw)
        return;
    if (m_didReceiveProcessInput || !m_terminalView->isProcessRunning()) {
        finishStartupCover();
        return;
    }
    // On a busy machine the output may wait to be read while the shell has moved on: what
    // waits is taken in first, so the screen judged is the one the shell has written.
    m_terminalView->pseudoTerminal().deliverWaitingOutput();
    const qint64 at = now();
    if (at >= m_startupHardDeadline) {
        if (m_startupRedrawCount < coverMaximumRedraws && isShellAtPrompt() && hasDuplicatedPrompt(visibleScreenText())) {
            m_terminalView->sendTrusted(QByteArray(1, '\x0c'));
            refreshTerminalDisplay();
        }
        finishStartupCover();
        return;
    }
    const QString screen = visibleScreenText();
    if (screen.trimmed().isEmpty()) {
        m_coverPollTimer.start(coverPollMilliseconds);
        return;
    }
    if (m_startupFirstContent == 0)
        m_startupFirstContent = at;
    if (at - m_startupLastOutput < coverQuietMilliseconds) {
        m_coverPollTimer.start(coverPollMilliseconds);
        return;
    }
    if (hasDuplicatedPrompt(screen)) {
        if (m_startupRedrawCount >= coverMaximumRedraws) {
            finishStartupCover();
            return;
        }
        // Ctrl-L makes a shell clear the screen and draw its prompt once; any other program
        // would take it as input, so it is sent only to the shell waiting at its prompt.
        if (isShellAtPrompt()) {
            ++m_startupRedrawCount;
            m_terminalView->sendTrusted(QByteArray(1, '\x0c'));
            refreshTerminalDisplay();
        }
        m_coverPollTimer.start(coverPollMilliseconds);
        return;
    }
    // Startup files may print for a while before the prompt comes: the screen has settled
    // once the shell waits at its prompt and has drawn it. The shell takes the terminal out
    // of line mode just before it writes the prompt, so it has to have been seen at its
    // prompt with nothing new on the screen for a moment (and, when it reports, to have
    // reported its prompt).
    bool settled = at - m_startupFirstContent >= coverSettledMilliseconds;
    if (m_shellEditsItsLine) {
        const bool atPrompt = isShellAtPrompt();
        if (atPrompt && !m_startupAtPromptSince)
            m_startupAtPromptSince = at;
        else if (!atPrompt)
            m_startupAtPromptSince = 0;
        settled = settled && atPrompt && at - std::max(m_startupAtPromptSince, m_startupLastOutput) >= coverQuietMilliseconds
                  && (!m_shellReportsPrompts || (m_session && m_session->contextReportCount() > m_contextReportsAtLaunch));
    }
    if (!settled) {
        m_coverPollTimer.start(coverPollMilliseconds);
        return;
    }
    finishStartupCover();
}

bool TerminalHostController::isShellAtPrompt() const
{
    // The shell's own process group has the terminal, and its line editor reads keys one by
    // one (line mode is off): no program of the user's and no startup file is running.
    terminal::PseudoTerminal &pty = m_terminalView->pseudoTerminal();
    const auto modes = pty.terminalModes();
    return modes && !modes->canonical && pty.foregroundProcessGroup() == pty.processId();
}

bool TerminalHostController::isRunningForegroundProgram() const
{
    if (!m_terminalView->isProcessRunning())
        return false;
    terminal::PseudoTerminal &pty = m_terminalView->pseudoTerminal();
    const qint64 foreground = pty.foregroundProcessGroup();
    return foreground > 0 && foreground != pty.processId();
}

bool TerminalHostController::isShowingAlternateScreen() const
{
    return m_terminalView->emulator().screen().isAlternateScreen();
}

void TerminalHostController::finishStartupCover()
{
    m_didRunStartupPromptRedraw = true;
    routeOutput();
    m_coverPollTimer.stop();
    fadeOutStartupCover();
}

void TerminalHostController::fadeOutStartupCover()
{
    if (m_startupCoverView->isHidden())
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_startupCoverView->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_startupCoverView);
        m_startupCoverView->setGraphicsEffect(effect);
    }
    auto *fade = effect->findChild<QPropertyAnimation *>();
    if (!fade) {
        fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(coverFadeMilliseconds);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<TerminalHostController> self(this);
        connect(fade, &QPropertyAnimation::finished, this, [self, effect] {
            // A cover armed again meanwhile is opaque and stays.
            if (self && effect->opacity() == 0.0)
                self->m_startupCoverView->hide();
        });
    }
    fade->stop();
    fade->setStartValue(effect->opacity());
    fade->setEndValue(0.0);
    fade->start();
}

bool TerminalHostController::hasDuplicatedPrompt(const QString &screenText)
{
    QStringList lines;
    for (const QString &piece : screenText.split(QLatin1Char('\n'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.isEmpty())
        return false;
    const QString &last = lines.last();
    if (last.size() >= 3 && lines.indexOf(last) < lines.size() - 1)
        return true;
    int promptLike = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 8); ++i) {
        const QString &line = lines.at(i);
        if (line.contains(QLatin1String(" at ")) || (line.contains(QChar(0xE0B0)) && line.contains(QChar(0xE0B2))))
            ++promptLike;
    }
    return promptLike >= 2;
}
