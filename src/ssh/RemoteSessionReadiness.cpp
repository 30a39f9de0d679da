#include "ssh/RemoteSessionReadiness.h"

#include "ssh/RemoteShellIntegration.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype maxLineLength = 512;
// Enough of an escape string to read a report's code, nonce and kind.
constexpr qsizetype maxStringPrefix = 160;

enum EscapeState { text = 0, escape, controlSequence, stringSequence, stringEscape, charsetDesignation };

// The number a control sequence carries, 1 when it carries none.
int countOf(const QByteArray &parameters)
{
    bool ok = false;
    const int count = parameters.toInt(&ok);
    return ok && count > 0 ? std::min(count, int(maxLineLength)) : 1;
}

// A reader line whose marker never came counts as not run by the shell once the output was
// quiet this long after it: long enough for a login shell that is slow to start.
constexpr qint64 silentInputFallbackQuietMilliseconds = 30000;

}  // namespace

void RemoteSessionReadiness::noteLocalTerminalMode(bool raw, qint64 nowMs)
{
    if (raw && !m_raw)
        m_quietSince = std::max(m_quietSince, nowMs);
    m_raw = raw;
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
            if (m_escapeState == stringSequence)
                m_string.append(byte);
            if (unit == '(' || unit == ')' || unit == '*' || unit == '+')
                m_escapeState = charsetDesignation;
            m_parameters.clear();
            continue;
        case charsetDesignation:
            m_escapeState = text;
            continue;
        case controlSequence:
            if (unit >= 0x40 && unit <= 0x7E) {
                m_escapeState = text;
                applyControlSequence(unit);
            } else if (m_parameters.size() < 16) {
                m_parameters.append(byte);
            }
            continue;
        case stringSequence:
            if (unit == 0x07) {
                m_escapeState = text;
                endString();
            } else if (unit == 0x1B) {
                m_escapeState = stringEscape;
            } else if (m_string.size() < maxStringPrefix) {
                m_string.append(byte);
            }
            continue;
        case stringEscape:
            m_escapeState = unit == '\\' ? text : stringSequence;
            if (m_escapeState == text)
                endString();
            continue;
        default:
            break;
        }
        if (unit == 0x1B) {
            m_escapeState = escape;
            m_string.clear();
        } else if (unit == '\n') {
            endLine();
        } else if (unit == '\r') {
            // Line editors go back to the line's start and write it again (fish, zsh): the
            // text stays, and what follows is written over it.
            noteEcho();
            m_column = 0;
        } else if (unit >= 0x20 || unit == '\t') {
            m_textSinceAwaiting = true;
            if (m_column < m_currentLine.size())
                m_currentLine[m_column] = byte;
            else
                m_currentLine.append(byte);
            ++m_column;
        }
    }
    if (m_currentLine.size() > maxLineLength) {
        m_column = std::max<qsizetype>(0, m_column - (m_currentLine.size() - maxLineLength));
        m_currentLine = m_currentLine.right(maxLineLength);
    }
    // The echo of a line may still wait for its line end.
    noteEcho();
    if (m_awaitingPrompt && m_textSinceAwaiting && looksLikePrompt(m_currentLine) && !showsQuestion())
        m_awaitingPrompt = false;
}

void RemoteSessionReadiness::awaitPrompt()
{
    m_awaitingPrompt = true;
    m_textSinceAwaiting = false;
}

void RemoteSessionReadiness::noteEcho()
{
    if (!m_promptReportsAtEcho && !m_typedEcho.isEmpty() && m_currentLine.trimmed().endsWith(m_typedEcho))
        m_promptReportsAtEcho = m_promptReports;
}

void RemoteSessionReadiness::endLine()
{
    noteEcho();
    m_currentLine.clear();
    m_column = 0;
}

void RemoteSessionReadiness::applyControlSequence(char final)
{
    // The moves a line editor makes on its own line; the rest leave the text as it is.
    switch (final) {
    case 'C': m_column += countOf(m_parameters); break;
    case 'D': m_column = std::max<qsizetype>(0, m_column - countOf(m_parameters)); break;
    case 'G': m_column = countOf(m_parameters) - 1; break;
    case 'K':
        if (m_parameters.isEmpty() || m_parameters == "0")
            m_currentLine.truncate(m_column);
        else
            m_currentLine.clear();
        break;
    default: return;
    }
    if (m_currentLine.size() < m_column)
        m_currentLine.append(QByteArray(m_column - m_currentLine.size(), ' '));
}

void RemoteSessionReadiness::endString()
{
    if (m_silentInputTypedAt && m_string == RemoteShellIntegration::silentInputMarker)
        m_silentInputReady = true;
    if (m_shellProbeTypedAt && !m_probedShell && m_string.startsWith(RemoteShellIntegration::shellProbeAnswer)) {
        m_probedShell = m_string.sliced(qsizetype(sizeof(RemoteShellIntegration::shellProbeAnswer)) - 1);
        awaitPrompt();
    }
    // "ESC ] 777;Tidewell;<nonce>;<kind>=<value>"
    const QByteArray prefix = "]777;Tidewell;" + m_nonce + ';';
    if (m_nonce.isEmpty() || !m_string.startsWith(prefix)) {
        m_string.clear();
        return;
    }
    const QByteArrayView report = QByteArrayView(m_string).sliced(prefix.size());
    if (report.startsWith("end=")) {
        // The shell is back at its prompt.
        ++m_promptReports;
        awaitPrompt();
        m_promptAfterContext = m_promptAfterContext || m_contextSinceEnd;
        m_contextSinceEnd = false;
    } else if (report.startsWith("context=")) {
        m_contextSinceEnd = true;
    } else if (report.startsWith("shell=")) {
        // $SHELL as the remote side announced it.
        const QByteArrayView path = report.sliced(6);
        const QByteArrayView name = path.sliced(path.lastIndexOf('/') + 1);
        m_announcedShellIsHooked = name == "bash" || name == "zsh";
    }
    m_string.clear();
}

void RemoteSessionReadiness::noteTyped(const QByteArray &text, qint64 nowMs, bool echoed)
{
    m_typedEcho = echoed ? text.trimmed() : QByteArray();
    if (m_typedEcho.size() > maxLineLength)
        m_typedEcho.clear();
    m_promptReportsWhenTyped = m_promptReports;
    m_promptReportsAtEcho.reset();
    if (!echoed)
        m_promptReportsAtEcho = m_promptReports;
    m_typedAt = nowMs;
}

void RemoteSessionReadiness::noteShellProbeTyped(qint64 nowMs)
{
    m_shellProbeTypedAt = nowMs;
    m_probedShell.reset();
}

bool RemoteSessionReadiness::hasShellProbeFailed(qint64 nowMs) const
{
    return m_shellProbeTypedAt && !m_probedShell
           && nowMs - std::max(m_quietSince, *m_shellProbeTypedAt) >= silentInputFallbackQuietMilliseconds;
}

void RemoteSessionReadiness::noteSilentInputTyped(qint64 nowMs)
{
    m_silentInputTypedAt = nowMs;
    m_silentInputReady = false;
}

bool RemoteSessionReadiness::hasSilentInputFailed(qint64 nowMs) const
{
    return m_silentInputTypedAt && !m_silentInputReady
           && nowMs - std::max(m_quietSince, *m_silentInputTypedAt) >= silentInputFallbackQuietMilliseconds;
}

bool RemoteSessionReadiness::hasTypedLineRun(qint64 nowMs) const
{
    if (m_promptReportsAtEcho)
        return m_promptReports > *m_promptReportsAtEcho;
    return m_promptReports > m_promptReportsWhenTyped
           && nowMs - std::max(m_quietSince, m_typedAt) >= unrecognisedEchoQuietMilliseconds;
}

void RemoteSessionReadiness::noteBootstrapTyped(qint64 nowMs)
{
    m_bootstrapTypedAt = nowMs;
    m_promptAfterContext = false;
    m_contextSinceEnd = false;
}

bool RemoteSessionReadiness::hasBootstrapRun(qint64 nowMs) const
{
    if (!m_bootstrapTypedAt || m_promptAfterContext || m_announcedShellIsHooked == false)
        return true;
    return nowMs - std::max(m_quietSince, *m_bootstrapTypedAt) >= bootstrapFallbackQuietMilliseconds;
}

std::optional<qint64> RemoteSessionReadiness::millisecondsUntilUp(qint64 nowMs) const
{
    if (!m_raw || showsQuestion())
        return std::nullopt;
    return std::max<qint64>(0, m_quietSince + quietMilliseconds - nowMs);
}

bool RemoteSessionReadiness::isAtPrompt(qint64 nowMs) const
{
    if (looksLikePrompt(m_currentLine) && !showsQuestion())
        return true;
    return nowMs - m_quietSince >= promptFallbackQuietMilliseconds;
}

bool RemoteSessionReadiness::isPromptDrawn(qint64 nowMs) const
{
    return !m_awaitingPrompt || nowMs - m_quietSince >= promptDrawQuietMilliseconds;
}

bool RemoteSessionReadiness::looksLikePrompt(QByteArrayView line)
{
    // The marks shells and prompt themes end their prompts with; a line ending in anything
    // else (a word, dots, a colon) is text a startup file is still writing.
    static const QStringList ends{QStringLiteral("$"), QStringLiteral("#"), QStringLiteral("%"), QStringLiteral(">"),
                                  QStringLiteral("]"), QStringLiteral("\u276f"), QStringLiteral("\u279c"),
                                  QStringLiteral("\u00bb"), QStringLiteral("\u03bb"), QStringLiteral("\u2192"),
                                  QStringLiteral("\u25b6"), QStringLiteral("\u27e9"), QStringLiteral("\u2771")};
    const QString text = QString::fromUtf8(line).trimmed();
    return std::any_of(ends.begin(), ends.end(), [&text](const QString &end) { return text.endsWith(end); });
}

bool RemoteSessionReadiness::showsQuestion() const
{
    const QString line = QString::fromUtf8(m_currentLine).trimmed().toLower();
    if (line.isEmpty())
        return false;
    static const std::array<const char *, 3> yesNo{"(yes/no", "continue connecting", "[y/n]"};
    if (std::any_of(yesNo.begin(), yesNo.end(), [&line](const char *phrase) { return line.contains(QLatin1String(phrase)); }))
        return true;
    if (!line.endsWith(QLatin1Char(':')))
        return false;
    static const std::array<const char *, 6> secrets{"password", "passphrase", "passcode", "verification code",
                                                     "pin for", "one-time"};
    return std::any_of(secrets.begin(), secrets.end(),
                       [&line](const char *word) { return line.contains(QLatin1String(word)); });
}
