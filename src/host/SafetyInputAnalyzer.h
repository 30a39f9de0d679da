#pragma once

#include "host/SafetyDangerousCommandRule.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The pure checks behind a tab's input confirmations: the line being typed, the line a
// Return submits, the dangerous-command rules (built in and the user's own) and multi-line
// pastes with their texts.
namespace SafetyInputAnalyzer {

// The bytes without the markers a terminal puts around pasted text for the shell; they are
// no part of what was pasted.
QByteArray withoutPasteMarkers(const QByteArray &bytes);
// The line-in-progress buffer after `bytes` were sent: Return, line feed and Ctrl-C empty it,
// Backspace and Delete remove its last character (a whole grapheme cluster, as the line
// editor does), Tab and printable bytes are added (the newest `limit` kept), paste markers
// and other control bytes are ignored. Empty while the terminal does not echo.
QByteArray accumulatePendingInput(const QByteArray &pending, const QByteArray &bytes, bool echoEnabled, qsizetype limit);
// The line a send submits: the pending bytes and the sent bytes (without paste markers) up
// to the first line end (CR, LF, or any other of `lineEnds`: where a terminal in line mode
// ends a read at Ctrl-D, so does the shell reading it), trimmed; none when the send holds no
// line end or the line is not UTF-8.
std::optional<QString> submittedLine(const QByteArray &pending, const QByteArray &bytes, QByteArrayView lineEnds = "\r\n");
// The first built-in rule that matches, else the first of the user's rules.
std::optional<SafetyDangerousCommandRule> matchingDangerousRule(const QString &line, const QString &customRulesText);
// Each command line of `earlier` (what was typed before) followed by `pasted`, joined as the
// shell joins them (continued lines, open quotes, here-documents), that a rule matches, with
// the first rule that matches it, in line order. Control characters are no part of a line: a
// Ctrl-D hands the line over and the shell goes on reading the same line.
QList<std::pair<QString, SafetyDangerousCommandRule>> dangerousLines(const QString &earlier, const QString &pasted,
                                                                     const QString &customRulesText);
// The user's rules, one a line: "#" starts a comment, "regex:" a case-insensitive expression
// searched in the line as typed; any other line is a text the normalized line must contain.
QList<SafetyDangerousCommandRule> customRules(const QString &text);
std::optional<SafetyDangerousCommandRule> customRule(const QString &line);

bool isMultilinePaste(const QString &text);
// Whether a paste's bytes, as sent, run a line the moment they arrive: they hold a line end
// (one of `lineEnds`) and are not framed as a paste for a reader of the frame (`framingRead`:
// in line mode the terminal hands lines over whatever surrounds them). Pasted text never
// carries a frame of its own (the encoder removes it), so a frame at the start is the
// terminal's, sent because the program asked for it.
bool runsOnArrival(const QByteArray &sentBytes, QByteArrayView lineEnds, bool framingRead);
qsizetype nonEmptyLineCount(const QString &text);
// At most 4000 characters, then a line with "...".
QString previewText(const QString &text);
QString multilineTitle();
QString multilineMessage(const QString &text);
// The paragraph that names the lines of a paste that rules flag and the tab's environment.
QString dangerousLinesMessage(const QList<std::pair<QString, SafetyDangerousCommandRule>> &lines,
                              const QString &environmentName);
QString multilineActionTitle();
// The question for a paste of one line that runs as it arrives.
QString runsOnArrivalTitle();
QString runsOnArrivalMessage(const QString &text);

}  // namespace SafetyInputAnalyzer
