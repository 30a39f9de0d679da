/*
 * Decides from sent bytes and pasted text whether the user has to be asked first, and builds the
 * texts of the question. The caller holds the pending-line buffer and passes it in again with each
 * send. submittedLine() needs that buffer as it was before the send, because
 * accumulatePendingInput() empties it at a line end. A typed line can then go to
 * matchingDangerousRule(); dangerousLines() cuts a paste into command lines and puts each through
 * the same function, so both follow the same rules.
 */
#include "host/SafetyInputAnalyzer.h"

#include "platform/L10n.h"
#include "records/TerminalCommandLines.h"
#include "records/TerminalCommandRiskAnalyzer.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace SafetyInputAnalyzer {

namespace {

// Counted in UTF-16 units, as QString sizes are.
constexpr qsizetype previewLimit = 4000;
// Backspace looks this far back for the last character; a longer one is read from the start.
constexpr qsizetype characterSearchBytes = 256;

// Stateless makes a sequence cut off at the end an error instead of holding it back for a next
// call, so half a character is rejected too.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// LF, CR, CR LF, vertical tab, form feed, NEL and the Unicode line and paragraph separators.
QStringList splitLines(const QString &text)
{
    // CR LF stands first in the pattern so that it counts as one break; otherwise "a\r\nb" would
    // gain an empty line in the middle.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The line editor deletes a whole user-perceived character on one Backspace (é, a flag, a
// letter with its accents), so the buffer drops the same. Bytes that are no UTF-8 go one by one.
void removeLastCharacter(QByteArray &buffer)
{
    qsizetype start = std::max<qsizetype>(0, buffer.size() - characterSearchBytes);
    // The window may begin inside a character; moving back to its lead byte keeps the decoder from
    // rejecting valid text.
    while (start > 0 && isContinuationByte(buffer.at(start)))
        --start;
    for (;;) {
        const std::optional<QString> text = strictUtf8(QByteArrayView(buffer).sliced(start));
        if (!text) {
            buffer.chop(1);
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *text);
        finder.toEnd();
        const qsizetype boundary = std::max<qsizetype>(0, finder.toPreviousBoundary());
        // A boundary at 0 in a window that starts later means the cluster may reach further back,
        // so the loop runs once more from the start of the buffer.
        if (boundary > 0 || start == 0) {
            // The boundary counts UTF-16 units but the buffer holds bytes, so the kept prefix is
            // encoded again to measure it: for "aé" (3 bytes) the boundary is 1 and 1 byte stays.
            buffer.truncate(start + QStringView(*text).left(boundary).toUtf8().size());
            return;
        }
        start = 0;
    }
}

}  // namespace

QByteArray withoutPasteMarkers(const QByteArray &bytes)
{
    if (!bytes.contains('\x1b'))
        return bytes;
    QByteArray stripped = bytes;
    stripped.replace("\x1b[200~", "");
    stripped.replace("\x1b[201~", "");
    return stripped;
}

QByteArray accumulatePendingInput(const QByteArray &pending, const QByteArray &bytes, bool echoEnabled, qsizetype limit)
{
    // Returning an empty buffer also discards what was pending, so nothing typed before echo went
    // off is joined to later input.
    if (!echoEnabled || limit <= 0)
        return {};
    QByteArray buffer = pending;
    for (const char c : withoutPasteMarkers(bytes)) {
        const auto byte = static_cast<unsigned char>(c);
        // Only what follows the last of these bytes survives: "ls\rpw" leaves "pw".
        if (byte == 0x03 || byte == 0x0a || byte == 0x0d) {
            buffer.clear();
        } else if (byte == 0x08 || byte == 0x7f) {
            if (!buffer.isEmpty())
                removeLastCharacter(buffer);
        } else if (byte == 0x09 || byte >= 0x20) {
            buffer.append(c);
            // The oldest bytes go first: with a limit of 4, "abcde" becomes "bcde".
            if (buffer.size() > limit)
                buffer.remove(0, buffer.size() - limit);
        }
    }
    return buffer;
}

std::optional<QString> submittedLine(const QByteArray &pending, const QByteArray &sent, QByteArrayView lineEnds)
{
    const QByteArray bytes = withoutPasteMarkers(sent);
    qsizetype end = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n' || lineEnds.contains(bytes.at(i))) {
            end = i;
            break;
        }
    if (end < 0)
        return std::nullopt;
    // Joining before decoding lets a character whose bytes were split between two sends decode
    // whole. A bare Return on an empty buffer gives an empty string, which differs from no line at
    // all.
    const std::optional<QString> line = strictUtf8(pending + bytes.left(end));
    if (!line)
        return std::nullopt;
    return line->trimmed();
}

std::optional<SafetyDangerousCommandRule> matchingDangerousRule(const QString &line, const QString &customRulesText)
{
    if (std::optional<SafetyDangerousCommandRule> rule = SafetyDangerousCommandRule::firstBuiltInMatch(line))
        return rule;
    // The rules text is parsed again on each call that gets this far, so an edit to it applies
    // from the next line on.
    for (const SafetyDangerousCommandRule &rule : customRules(customRulesText))
        if (rule.matches(line))
            return rule;
    return std::nullopt;
}

QList<std::pair<QString, SafetyDangerousCommandRule>> dangerousLines(const QString &earlier, const QString &pasted,
                                                                     const QString &customRulesText)
{
    // Tab, LF, vertical tab, form feed and CR are left out of the set, so line breaks inside a
    // joined command survive.
    static const QRegularExpression controls(QStringLiteral("[\\x{0000}-\\x{0008}\\x{000E}-\\x{001F}\\x{007F}]"));
    QList<std::pair<QString, SafetyDangerousCommandRule>> flagged;
    for (QString line : TerminalCommandLines::split(earlier + pasted)) {
        // Removal comes before matching, so "rm\x04 -rf /" is tested as "rm -rf /".
        line = line.remove(controls).trimmed();
        if (line.isEmpty())
            continue;
        if (std::optional<SafetyDangerousCommandRule> rule = matchingDangerousRule(line, customRulesText))
            flagged.append({line, std::move(*rule)});
    }
    return flagged;
}

QList<SafetyDangerousCommandRule> customRules(const QString &text)
{
    QList<SafetyDangerousCommandRule> rules;
    // Order is kept, so the topmost matching rule wins; lines that give no rule are skipped
    // without a report.
    for (const QString &line : splitLines(text))
        if (std::optional<SafetyDangerousCommandRule> rule = customRule(line))
            rules.append(std::move(*rule));
    return rules;
}

std::optional<SafetyDangerousCommandRule> customRule(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("regex:"), Qt::CaseInsensitive)) {
        // 6 is the length of "regex:". "REGEX: foo" gives the pattern "foo" and the shown name
        // "regex:foo".
        const QString pattern = trimmed.mid(6).trimmed();
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption
                                                         | QRegularExpression::UseUnicodePropertiesOption);
        // An empty expression would match every line, so it makes no rule.
        if (pattern.isEmpty() || !expression.isValid())
            return std::nullopt;
        return SafetyDangerousCommandRule{std::nullopt, QStringLiteral("regex:") + pattern,
                                          [expression](const QString &submitted) {
                                              return expression.match(submitted).hasMatch();
                                          }};
    }
    const QString pattern = TerminalCommandRiskAnalyzer::normalizedCommand(trimmed);
    // Every string contains the empty one, so such a rule would flag every line.
    if (pattern.isEmpty())
        return std::nullopt;
    return SafetyDangerousCommandRule{std::nullopt, trimmed, [pattern](const QString &submitted) {
                                          // The whole normalized line is searched, not its single
                                          // commands, so unlike a built-in rule this one also sees
                                          // text that is only an argument.
                                          return TerminalCommandRiskAnalyzer::normalizedCommand(submitted).contains(
                                              pattern);
                                      }};
}

// Two non-empty lines need at least three characters ("a\nb"), so the size test only spares short
// input the split.
bool isMultilinePaste(const QString &text) { return text.size() >= 2 && nonEmptyLineCount(text) > 1; }

bool runsOnArrival(const QByteArray &sentBytes, QByteArrayView lineEnds, bool framingRead)
{
    // With CR among the line ends, a framed "ls\r" is held by a reader of the frame and gives
    // false; with framingRead off the same bytes give true.
    if (framingRead && sentBytes.startsWith("\x1b[200~"))
        return false;
    return std::any_of(sentBytes.cbegin(), sentBytes.cend(), [lineEnds](char c) { return lineEnds.contains(c); });
}

qsizetype nonEmptyLineCount(const QString &text)
{
    qsizetype count = 0;
    // The empty piece after a final line break is not counted: "ls\n" is 1.
    for (const QString &line : splitLines(text))
        if (!line.trimmed().isEmpty())
            ++count;
    return count;
}

QString previewText(const QString &text)
{
    if (text.size() <= previewLimit)
        return text;
    // The mark comes on top of the limit: 4001 characters become 4004.
    return text.left(previewLimit) + QStringLiteral("\n...");
}

QString multilineTitle() { return L10n::string(QStringLiteral("safety.multiline.title")); }

QString multilineMessage(const QString &text)
{
    return L10n::format(QStringLiteral("safety.multiline.message"), nonEmptyLineCount(text)) + QStringLiteral("\n\n")
           + L10n::string(QStringLiteral("safety.multiline.reason"));
}

QString dangerousLinesMessage(const QList<std::pair<QString, SafetyDangerousCommandRule>> &lines,
                              const QString &environmentName)
{
    QString message = L10n::format(QStringLiteral("safety.paste.dangerous_lines"), environmentName);
    for (const auto &[line, rule] : lines)
        message += QLatin1Char('\n') + L10n::format(QStringLiteral("safety.paste.dangerous_line"), rule.localizedName(), line);
    return message;
}

QString multilineActionTitle() { return L10n::string(QStringLiteral("safety.action.send")); }

QString runsOnArrivalTitle() { return L10n::string(QStringLiteral("safety.runs_on_arrival.title")); }

QString runsOnArrivalMessage(const QString &text)
{
    // Shares the line count text with multilineMessage(); only the reason differs.
    return L10n::format(QStringLiteral("safety.multiline.message"), nonEmptyLineCount(text)) + QStringLiteral("\n\n")
           + L10n::string(QStringLiteral("safety.runs_on_arrival.reason"));
}

}  // namespace SafetyInputAnalyzer
