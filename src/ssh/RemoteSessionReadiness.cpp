/*
 * Follows terminal output byte by byte through an escape-sequence state machine, rebuilding the
 * line now on screen so that a waiting question can be recognised in it. The parser's state lives
 * in members, so a sequence split between two noteOutput calls is still read whole. Finished
 * escape strings go to endString, which picks out the launcher's and the shell's reports. The
 * const queries combine what was recorded with the raw mode and the time of the last output, so
 * the times passed in must come from one clock.
 */
#include "ssh/RemoteSessionReadiness.h"

#include "ssh/RemoteShellIntegration.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype maxLineLength = 512;
// Enough of an escape string to read a report's code, nonce, kind and a shell's path.
constexpr qsizetype maxStringPrefix = 1200;

enum EscapeState { text = 0, escape, controlSequence, stringSequence, stringEscape, charsetDesignation };

// The number a control sequence carries, 1 when it carries none.
int countOf(const QByteArray &parameters)
{
    // toInt fails on an empty parameter and on a list such as "1;5", which then count as 1, as
    // does 0. A count of 9999 becomes 512, so one cursor move cannot make the line grow by more.
    bool ok = false;
    const int count = parameters.toInt(&ok);
    return ok && count > 0 ? std::min(count, int(maxLineLength)) : 1;
}

}  // namespace

void RemoteSessionReadiness::noteLocalTerminalMode(bool raw, qint64 nowMs)
{
    // Going raw restarts the quiet period, so output that stopped long before does not make the
    // session up at once.
    if (raw && !m_raw)
        m_quietSince = std::max(m_quietSince, nowMs);
    if (raw && !m_rawSince)
        m_rawSince = nowMs;
    m_raw = raw;
}

void RemoteSessionReadiness::noteText(qint64 nowMs)
{
    m_outputSincePrompt = true;
    if (m_raw)
        m_lastRawTextAt = nowMs;
}

void RemoteSessionReadiness::noteOutput(QByteArrayView bytes, qint64 nowMs)
{
    if (bytes.isEmpty())
        return;
    m_quietSince = std::max(m_quietSince, nowMs);
    // Keep the visible text of the line being written: escape sequences (colours, titles,
    // cursor moves) are dropped, a line end starts over.
    for (const char byte : bytes) {
        const auto unit = static_cast<unsigned char>(byte);
        switch (m_escapeState) {
        case escape:
            m_escapeState = unit == '[' ? controlSequence : (unit == ']' || unit == 'P' || unit == '_') ? stringSequence : text;
            // The introducer is kept because the reports are compared with their leading "]".
            if (m_escapeState == stringSequence)
                m_string.append(byte);
            // One more byte names the set: in ESC ( B, the B would otherwise land in the visible
            // line.
            if (unit == '(' || unit == ')' || unit == '*' || unit == '+')
                m_escapeState = charsetDesignation;
            if (m_escapeState == text)
                noteText(nowMs);
            m_parameters.clear();
            continue;
        case charsetDesignation:
            m_escapeState = text;
            noteText(nowMs);
            continue;
        case controlSequence:
            if (unit >= 0x40 && unit <= 0x7E) {
                m_escapeState = text;
                noteText(nowMs);
                applyControlSequence(unit);
            } else if (m_parameters.size() < 16) {
                m_parameters.append(byte);
            }
            continue;
        case stringSequence:
            if (unit == 0x07) {
                m_escapeState = text;
                endString(nowMs);
            } else if (unit == 0x1B) {
                // ESC may begin the two-byte terminator ESC \; with any other byte after it the
                // string goes on and both bytes are dropped.
                m_escapeState = stringEscape;
            } else if (m_string.size() < maxStringPrefix) {
                m_string.append(byte);
            }
            continue;
        case stringEscape:
            m_escapeState = unit == '\\' ? text : stringSequence;
            if (m_escapeState == text)
                endString(nowMs);
            continue;
        default:
            break;
        }
        if (unit == 0x1B) {
            m_escapeState = escape;
            m_string.clear();
            continue;
        }
        noteText(nowMs);
        if (unit == '\n') {
            m_currentLine.clear();
            m_column = 0;
        } else if (unit == '\r') {
            // Line editors go back to the line's start and write it again (fish, zsh): the
            // text stays, and what follows is written over it.
            m_column = 0;
        } else if (unit >= 0x20 || unit == '\t') {
            // m_column never exceeds the line's size here, so appending puts the byte exactly at
            // the column.
            if (m_column < m_currentLine.size())
                m_currentLine[m_column] = byte;
            else
                m_currentLine.append(byte);
            ++m_column;
        }
    }
    // Trimmed once per chunk: a line of 600 bytes with the column at 600 loses its first 88,
    // leaving the column at 512.
    if (m_currentLine.size() > maxLineLength) {
        m_column = std::max<qsizetype>(0, m_column - (m_currentLine.size() - maxLineLength));
        m_currentLine = m_currentLine.right(maxLineLength);
    }
}

void RemoteSessionReadiness::applyControlSequence(char final)
{
    // The moves a line editor makes on its own line; the rest leave the text as it is.
    switch (final) {
    case 'C': m_column += countOf(m_parameters); break;
    case 'D': m_column = std::max<qsizetype>(0, m_column - countOf(m_parameters)); break;
    // Columns count from 1 in the sequence and from 0 here, so "5G" gives 4.
    case 'G': m_column = countOf(m_parameters) - 1; break;
    case 'K':
        if (m_parameters.isEmpty() || m_parameters == "0")
            m_currentLine.truncate(m_column);
        else
            m_currentLine.clear();
        break;
    default: return;
    }
    // Pads with spaces after a move past the end or an erase, which keeps the column within the
    // line for noteOutput.
    if (m_currentLine.size() < m_column)
        m_currentLine.append(QByteArray(m_column - m_currentLine.size(), ' '));
}

void RemoteSessionReadiness::endString(qint64 nowMs)
{
    const QByteArray string = std::exchange(m_string, {});
    // The launcher's strings and the shell's reports are ours; anything else was written by
    // the remote side.
    if (!string.startsWith("]777;Tidewell;")) {
        noteText(nowMs);
        return;
    }
    if (string == RemoteShellIntegration::launcherMarker) {
        m_launcherMarker = true;
        return;
    }
    // Only the first report after the marker is taken. From "]777;Tidewell;login=/bin/bash",
    // integrated is true and the path is "/bin/bash".
    if (m_launcherMarker && !m_launchedShell) {
        for (const bool integrated : {true, false}) {
            const QByteArrayView report(integrated ? RemoteShellIntegration::loginReport
                                                   : RemoteShellIntegration::plainReport);
            if (string.startsWith(report)) {
                m_launchedShell = LaunchedShell{integrated, string.sliced(report.size())};
                return;
            }
        }
    }
    // "]777;Tidewell;<nonce>;end=<status>": the shell is back at its prompt.
    if (!m_nonce.isEmpty() && string.startsWith("]777;Tidewell;" + m_nonce + ";end=")) {
        ++m_promptReports;
        m_outputSincePrompt = false;
    }
}

std::optional<qint64> RemoteSessionReadiness::millisecondsUntilUp(qint64 nowMs) const
{
    if (!m_raw || showsQuestion())
        return std::nullopt;
    // With output last at 1000 and now at 1150 the answer is 50; from 1200 on it is 0, which isUp
    // tests for.
    return std::max<qint64>(0, m_quietSince + quietMilliseconds - nowMs);
}

bool RemoteSessionReadiness::isPromptDrawn(qint64 nowMs) const
{
    return m_outputSincePrompt || nowMs - m_quietSince >= promptDrawQuietMilliseconds;
}

bool RemoteSessionReadiness::showsQuestion() const
{
    const QString line = QString::fromUtf8(m_currentLine).trimmed().toLower();
    if (line.isEmpty())
        return false;
    // "(yes/no" is left open so that it also matches "(yes/no/[fingerprint])".
    static const std::array<const char *, 3> yesNo{"(yes/no", "continue connecting", "[y/n]"};
    if (std::any_of(yesNo.begin(), yesNo.end(), [&line](const char *phrase) { return line.contains(QLatin1String(phrase)); }))
        return true;
    // The line is already trimmed, so "Password: " passes as a question while "password changed"
    // does not.
    if (!line.endsWith(QLatin1Char(':')))
        return false;
    static const std::array<const char *, 6> secrets{"password", "passphrase", "passcode", "verification code",
                                                     "pin for", "one-time"};
    return std::any_of(secrets.begin(), secrets.end(),
                       [&line](const char *word) { return line.contains(QLatin1String(word)); });
}
