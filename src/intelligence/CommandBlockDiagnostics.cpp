/*
 * Turns a list of command blocks into one diagnosis. fromCommandBlocks keeps the failed blocks,
 * sorts them newest first and describes the newest, then takes the diagnostic text from the newest
 * one that yields a record. That text and the repeated-failure streak decide severity and
 * category, which in turn decide the score and its factors; the suggestions come last. Each step
 * reads fields filled by earlier ones, so their order matters. Separate static functions pick a
 * block's failure line, find it in the output tail and reduce it to a comparable form.
 */
#include "intelligence/CommandBlockDiagnostics.h"

#include "intelligence/ConnectionFailureText.h"
#include "intelligence/FailureDiagnosticRecord.h"
#include "intelligence/PerceivedCharacters.h"
#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace {

using Severity = CommandDiagnosticSeverity;
using Category = CommandDiagnosticCategory;
using Confidence = CommandDiagnosticConfidence;
using Factor = CommandDiagnosticPriorityFactor;

// Applied after masking, so the limit counts placeholders such as <path>, not the longer text they
// replaced.
constexpr qsizetype maxFingerprintCharacters = 180;

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= 0x0a && unit <= 0x0d) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// Written without branches so the compiler can count many characters at a time.
qint64 lineBreaksIn(QStringView text)
{
    qint64 count = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The cast back to 16 bits makes smaller values wrap round: a tab gives 0x09 - 0x0a =
        // 0xffff, which is not <= 3, so one comparison checks both ends of the range. The single |
        // evaluates all three tests without a jump.
        count += (char16_t(unit - 0x0a) <= 3) | (unit == 0x85) | (char16_t(unit - 0x2028) <= 1);
    }
    return count;
}

// The comparison is case-sensitive: callers lower-case the text first, and the words must be given
// in lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The largest part of the priority score. The steps between severities are wide: a lone generic
// failure scores 40 + 2 + 1 + 2 = 45, while a critical one starts at 90. With no default label,
// the compiler can warn about an enumerator that has no case; the last return covers values
// outside the enumeration.
qint64 severityWeight(Severity severity)
{
    switch (severity) {
    case Severity::none: return 0;
    case Severity::failed: return 40;
    case Severity::repeated: return 70;
    case Severity::critical: return 90;
    }
    return 0;
}

// Adds at most 8 points, less than the gap between any two severities, so category mostly orders
// failures of equal severity.
qint64 categoryWeight(Category category)
{
    switch (category) {
    case Category::none: return 0;
    case Category::portConflict: return 8;
    case Category::permission: return 8;
    case Category::missingFile: return 6;
    case Category::missingCommand: return 6;
    case Category::git: return 6;
    case Category::repeated: return 5;
    case Category::generic: return 2;
    case Category::connection: return 8;
    }
    return 0;
}

qint64 confidenceWeight(Confidence confidence)
{
    switch (confidence) {
    case Confidence::none: return 0;
    case Confidence::low: return 1;
    case Confidence::medium: return 3;
    case Confidence::high: return 6;
    }
    return 0;
}

// Gives nothing for `none`, so that priorityFactors can leave the entry out. This and the two
// mappings below name the reasons behind the weights above; a new enumerator needs a case in both.
std::optional<Factor> severityFactor(Severity severity)
{
    switch (severity) {
    case Severity::none: return std::nullopt;
    case Severity::failed: return Factor::failedSeverity;
    case Severity::repeated: return Factor::repeatedSeverity;
    case Severity::critical: return Factor::criticalSeverity;
    }
    return std::nullopt;
}

std::optional<Factor> categoryFactor(Category category)
{
    switch (category) {
    case Category::none: return std::nullopt;
    case Category::portConflict: return Factor::portConflictCategory;
    case Category::permission: return Factor::permissionCategory;
    case Category::missingFile: return Factor::missingFileCategory;
    case Category::missingCommand: return Factor::missingCommandCategory;
    case Category::git: return Factor::gitCategory;
    case Category::repeated: return Factor::repeatedCategory;
    case Category::generic: return Factor::genericCategory;
    case Category::connection: return Factor::connectionCategory;
    }
    return std::nullopt;
}

std::optional<Factor> confidenceFactor(Confidence confidence)
{
    switch (confidence) {
    case Confidence::none: return std::nullopt;
    case Confidence::low: return Factor::lowConfidenceCategory;
    case Confidence::medium: return Factor::mediumConfidenceCategory;
    case Confidence::high: return Factor::highConfidenceCategory;
    }
    return std::nullopt;
}

QString redactedWhen(bool redact, const QString &text)
{
    return redact ? RunbookSensitiveRedactor::redact(text) : text;
}

// Picks the most telling evidence there is: a streak, then a single diagnostic line, then just the
// command that failed. It reads the finished fields of `d`, so it has to run after they are set,
// and it adds no masking of its own.
std::optional<QString> inspectionText(const CommandBlockDiagnostics &d)
{
    if (d.repeatedFailureDiagnostic)
        return QStringLiteral("Inspect the repeated failure output before rerunning: ") + d.repeatedFailureDiagnostic->diagnostic;
    if (d.recentFailureDiagnostic)
        return QStringLiteral("Inspect the latest failed command output: ") + *d.recentFailureDiagnostic;
    // Reached when no failure gave a usable line, which is why this text speaks of the exit status
    // and not of output.
    if (d.failedCommandCount > 0 && d.latestFailedCommand)
        return QStringLiteral("Inspect the latest failed command exit status: ") + *d.latestFailedCommand;
    return std::nullopt;
}

}  // namespace

bool isFailedCommandBlock(const TerminalCommandBlock &block)
{
    return block.endedAt && block.exitCode && *block.exitCode != 0;
}

QDateTime diagnosticOccurredAt(const TerminalCommandBlock &block) { return block.endedAt.value_or(block.startedAt); }

bool isMoreRecentCommandBlock(const TerminalCommandBlock &first, const TerminalCommandBlock &second)
{
    // Strictly later: two blocks with equal times are not ordered either way, which a sort
    // comparator requires and which lets a stable sort keep their given order.
    return diagnosticOccurredAt(first) > diagnosticOccurredAt(second);
}

qint64 elapsedMilliseconds(const QDateTime &from, const QDateTime &to)
{
    const qint64 elapsed = from.msecsTo(to);
    // A clock set back between the two times gives a negative span, which becomes 0 here.
    return elapsed < 1 ? 0 : elapsed;
}

// Units are cut off, not rounded: 59999 gives "59 s" and 60000 gives "1 min 0 s". There is no hour
// unit, so 3725000 gives "62 min 5 s".
QString formatDurationMilliseconds(qint64 milliseconds)
{
    if (milliseconds <= 999)
        return QStringLiteral("%1 ms").arg(milliseconds);
    if (milliseconds < 60000)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 min %2 s").arg(milliseconds / 60000).arg((milliseconds / 1000) % 60);
}

std::optional<QString> CommandBlockDiagnostics::failureDiagnosticLine(const TerminalCommandBlock &block)
{
    // note: connection-failure-line. A client that could not connect says so in words that
    // the output insights do not take for an error ("Connection refused", "Permission denied
    // (publickey)"), and its verbose output is full of paths and debug lines: the line that
    // says how the connection failed is the one to show.
    const std::optional<QString> connectionLine = ConnectionFailureText::lastFailureLine(block.outputTail);
    if (connectionLine && !connectionLine->isEmpty())
        return connectionLine;
    // A stored summary without a primary line is treated like no summary, and the tail is then
    // summarized afresh.
    std::optional<QString> line = block.outputSummary ? block.outputSummary->primaryLine() : std::nullopt;
    if (!line) {
        if (const std::optional<TerminalOutputSummary> summary = TerminalOutputInsightAnalyzer::summarize(block.outputTail))
            line = summary->primaryLine();
    }
    if (!line)
        return std::nullopt;
    const QString trimmed = line->trimmed();
    // A blank primary line ends the search: if it came from the stored summary, the tail is not
    // tried afterwards.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<CommandBlockDiagnostics::OutputTailLine> CommandBlockDiagnostics::locateOutputTailLine(
    const QString &outputTail, const QString &diagnosticLine, bool redact)
{
    // The search compares unmasked text, so the caller must pass the line as it was printed;
    // masking is applied only to the text returned. An empty text has to be refused because every
    // line contains it.
    const QString wanted = diagnosticLine.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // note: tail-walk. A tail holds up to 12 000 characters and every failure of a streak asks.
    // An equal line holds the wanted text, so the exact match is looked for only where the
    // text occurs; lines are walked one by one only when there is none.
    const QStringView tail(outputTail);
    // Text that itself holds a line break can never equal one line, so the exact search is skipped
    // for it.
    const bool oneLine = std::none_of(wanted.cbegin(), wanted.cend(), isLineBreak);
    for (qsizetype at = oneLine ? tail.indexOf(wanted) : -1; at >= 0;) {
        qsizetype start = at;
        while (start > 0 && !isLineBreak(tail.at(start - 1)))
            --start;
        qsizetype end = at + wanted.size();
        while (end < tail.size() && !isLineBreak(tail.at(end)))
            ++end;
        if (tail.sliced(start, end - start).trimmed() == wanted) {
            const qint64 number = 1 + lineBreaksIn(tail.first(start));
            return OutputTailLine{number, redactedWhen(redact, wanted)};
        }
        // The search goes on after the rejected line, since a line that equals the text holds it
        // only once. At the end of the tail there is nothing left to search.
        at = end < tail.size() ? tail.indexOf(wanted, end + 1) : -1;
    }
    qint64 number = 0;
    // The bound is <= so that the empty line after a final break is visited too; slicing zero
    // characters at the very end is allowed. The loop still ends, because `start` always moves
    // past `end`.
    for (qsizetype start = 0; start <= tail.size();) {
        qsizetype end = start;
        while (end < tail.size() && !isLineBreak(tail.at(end)))
            ++end;
        ++number;
        const QStringView line = tail.sliced(start, end - start).trimmed();
        // The second test accepts a diagnostic longer than the printed line: "error: build failed"
        // matches a line "build failed". Empty lines must be ruled out first, as any text contains
        // them. The result carries the line found, not the diagnostic asked for.
        if (!line.isEmpty() && (line.contains(wanted) || QStringView(wanted).contains(line)))
            return OutputTailLine{number, redactedWhen(redact, line.toString())};
        start = end + 1;
    }
    return std::nullopt;
}

QString CommandBlockDiagnostics::failureFingerprint(const QString &text)
{
    struct Replacement {
        QRegularExpression pattern;
        QString with;
    };
    // The Unicode option makes \w, \d, \s and \b work for non-ASCII letters and digits as well.
    // optimize() compiles the pattern at once, not at a later use.
    const auto replacement = [](const char *pattern, const char *with) {
        QRegularExpression expression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return Replacement{expression, QString::fromUtf8(with)};
    };
    static const Replacement replacements[] = {
        replacement(R"(https?://\S+)", "<url>"),
        replacement(R"(\b[\w.%+-]+@[\w.-]+\.[a-z]{2,}\b)", "<email>"),
        replacement(R"((?:/[a-z0-9._~+\-]+)+)", "<path>"),
        replacement(R"([a-z]:\\[^\s]+)", "<path>"),
        replacement(R"(\b0x[0-9a-f]+\b)", "<hex>"),
        replacement(R"(\b[0-9a-f]{7,40}\b)", "<hash>"),
        replacement(R"(\b\d+(?:\.\d+)?\b)", "<num>"),
        replacement(R"(\s+)", " "),
    };
    // The patterns list only lower-case letters, so lower-casing has to come before them; the
    // redactor still sees the original case.
    QString normal = RunbookSensitiveRedactor::redact(text).toLower();
    for (const Replacement &step : replacements)
        normal.replace(step.pattern, step.with);
    // Cutting comes last; cutting earlier could split a path or number and leave a piece that no
    // pattern masks.
    return PerceivedCharacters::leading(normal.trimmed(), maxFingerprintCharacters);
}

CommandDiagnosticSeverity CommandBlockDiagnostics::classifySeverity(qint64 failedCount,
                                                                    const std::optional<QString> &recentDiagnostic,
                                                                    const std::optional<RepeatedFailureDiagnostic> &repeated)
{
    if (failedCount <= 0)
        return Severity::none;
    // A missing diagnostic becomes an empty text, which matches no word, so the result is then
    // `repeated` or `failed`.
    const QString text = recentDiagnostic.value_or(QString()).toLower();
    // Tested before repetition, so a streak of "permission denied" is critical, not repeated.
    if (containsAny(text, {"fatal", "panic", "segmentation fault", "permission denied"}))
        return Severity::critical;
    return repeated ? Severity::repeated : Severity::failed;
}

// The first rule that matches wins, so specific wording must stand before general wording. The
// text and the command may come from different blocks: the text belongs to the newest failure with
// a usable line, the command to the newest failure of all. The evidence keeps its original case,
// because only the local copies are lower-cased.
CommandBlockDiagnostics::CategoryVerdict CommandBlockDiagnostics::classifyCategory(
    qint64 failedCount, const std::optional<QString> &latestFailedCommand, const std::optional<QString> &recentDiagnostic,
    const std::optional<RepeatedFailureDiagnostic> &repeated)
{
    if (failedCount <= 0)
        return {};
    const QString command = latestFailedCommand.value_or(QString()).trimmed().toLower();
    const QString text = recentDiagnostic.value_or(QString()).toLower();
    if (containsAny(text, {"address already in use", "eaddrinuse", "port already", "listen tcp"}))
        return {Category::portConflict, recentDiagnostic, Confidence::high};
    // Before the permission rule: a login the server refused is no local file permission.
    if (ConnectionFailureText::mentionsConnectionFailure(text))
        return {Category::connection, recentDiagnostic, Confidence::high};
    if (text.contains(QLatin1String("permission denied")))
        return {Category::permission, recentDiagnostic, Confidence::high};
    // Has to stand before the next rule, whose "not found" would also match "command not found".
    if (text.contains(QLatin1String("command not found")))
        return {Category::missingCommand, recentDiagnostic, Confidence::high};
    if (containsAny(text, {"no such file", "not found", "cannot find"}))
        return {Category::missingFile, recentDiagnostic, Confidence::high};
    // The space after "git" keeps out other programs whose names begin with those letters. A git
    // command gets this far only if its text named no more specific cause: "git push" with
    // "permission denied" is a permission failure. Confidence is medium because only the command
    // points to git.
    if (command.startsWith(QLatin1String("git ")) || command == QLatin1String("git"))
        return {Category::git, latestFailedCommand, Confidence::medium};
    // The colon is required here, while classifySeverity accepts a bare "fatal"; such a text can
    // be critical without being in the git category.
    if (text.contains(QLatin1String("fatal:")))
        return {Category::git, recentDiagnostic, Confidence::medium};
    if (repeated)
        return {Category::repeated, repeated->diagnostic, Confidence::medium};
    // Without a diagnostic line, the command is the only evidence left.
    return {Category::generic, recentDiagnostic ? recentDiagnostic : latestFailedCommand, Confidence::low};
}

QList<CommandDiagnosticPriorityFactor> CommandBlockDiagnostics::priorityFactors(
    qint64 failedCount, CommandDiagnosticSeverity severity, CommandDiagnosticCategory category,
    CommandDiagnosticConfidence confidence, const std::optional<RepeatedFailureDiagnostic> &repeated)
{
    if (failedCount <= 0)
        return {};
    // The order of the list is fixed: the failure itself, severity, category, confidence, then the
    // two counts.
    QList<Factor> factors{Factor::failedCommand};
    for (const std::optional<Factor> factor : {severityFactor(severity), categoryFactor(category), confidenceFactor(confidence)}) {
        if (factor)
            factors.append(*factor);
    }
    // Zero and negative counts have already returned, so this means two or more.
    if (failedCount != 1)
        factors.append(Factor::multipleFailures);
    if (repeated)
        factors.append(Factor::repeatedFailureCount);
    return factors;
}

QStringList CommandBlockDiagnostics::uniqueTrimmedValues(const QStringList &values)
{
    QStringList unique;
    for (const QString &value : values) {
        const QString trimmed = value.trimmed();
        // The comparison is case-sensitive and runs on trimmed text: " a", "a ", "" and "b" give
        // "a" and "b".
        if (!trimmed.isEmpty() && !unique.contains(trimmed))
            unique.append(trimmed);
    }
    return unique;
}

std::optional<QString> CommandBlockDiagnostics::cleanedOptionalText(const std::optional<QString> &text, bool redact)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return redactedWhen(redact, trimmed);
}

CommandBlockDiagnostics CommandBlockDiagnostics::fromCommandBlocks(const QList<TerminalCommandBlock> &blocks, bool redact)
{
    CommandBlockDiagnostics d;
    // Pointers into `blocks`, which avoid copying the output tails; they hold only because the
    // list is not changed during this function.
    QList<const TerminalCommandBlock *> failed;
    for (const TerminalCommandBlock &block : blocks) {
        if (isFailedCommandBlock(block))
            failed.append(&block);
    }
    // A stable sort, so blocks with equal times keep the order they have in the tab.
    std::stable_sort(failed.begin(), failed.end(), [](const TerminalCommandBlock *a, const TerminalCommandBlock *b) {
        return isMoreRecentCommandBlock(*a, *b);
    });
    d.failedCommandCount = failed.size();

    if (!failed.isEmpty()) {
        const TerminalCommandBlock &latest = *failed.first();
        const TerminalCommandRiskProfile risk = latest.riskAssessment();
        d.latestFailedCommandID = latest.id;
        // Set even when the command is blank, unlike the working directory below, so it has a
        // value whenever something failed.
        d.latestFailedCommand = redactedWhen(redact, latest.command.trimmed());
        d.latestFailedWorkingDirectory = cleanedOptionalText(latest.workingDirectory, redact);
        d.latestFailedExitCode = latest.exitCode;
        d.latestFailedDurationMilliseconds = latest.durationMilliseconds();
        d.latestFailedCommandLifecycleState = latest.lifecycleState();
        d.latestFailedCommandRiskLevel = risk.level;
        d.latestFailedCommandRiskReasons = risk.reasons;
        d.latestFailedCommandStartSource = latest.commandStartSource;
        d.latestFailedCompletionSource = latest.completionSource;
        d.latestFailedCommandBoundaryConfidence = latest.boundaryConfidence();
        d.latestFailedCommandBoundaryReasons = latest.boundaryReasons();
    }

    // Kept in a local because the diagnosis has no field for it; only the suggested action
    // receives it.
    std::optional<QString> knownHostsFile;
    for (const TerminalCommandBlock *block : std::as_const(failed)) {
        // The newest failure may be passed over here. If it printed nothing and the one before it
        // said "command not found", the latestFailed fields describe the first and the
        // recentFailure fields the second.
        if (const std::optional<FailureDiagnosticRecord> record = FailureDiagnosticRecord::fromCommandBlock(*block, redact)) {
            // Read from the same block as the diagnostic, so the suggested action never combines
            // the file of one failure with the message of another.
            if (const std::optional<QString> file = ConnectionFailureText::knownHostsFile(block->outputTail))
                knownHostsFile = redactedWhen(redact, *file);
            d.recentFailureCommandID = record->commandID;
            d.recentFailureWorkingDirectory = record->workingDirectory;
            d.recentFailureDiagnostic = record->diagnostic;
            d.recentFailureFingerprint = record->fingerprint;
            d.recentFailureOutputTailLineNumber = record->outputTailLineNumber;
            d.recentFailureOutputTailLineText = record->outputTailLineText;
            break;
        }
    }

    // Gets all the blocks in tab order, not the sorted failures.
    d.repeatedFailureDiagnostic = RepeatedFailureDiagnostic::fromCommandBlocks(blocks, redact);
    d.diagnosticSeverity = classifySeverity(d.failedCommandCount, d.recentFailureDiagnostic, d.repeatedFailureDiagnostic);
    const CategoryVerdict verdict =
        classifyCategory(d.failedCommandCount, d.latestFailedCommand, d.recentFailureDiagnostic, d.repeatedFailureDiagnostic);
    d.diagnosticCategory = verdict.category;
    d.diagnosticCategoryEvidence = verdict.evidence;
    d.diagnosticCategoryConfidence = verdict.confidence;
    if (d.failedCommandCount > 0) {
        const qint64 repetition = d.repeatedFailureDiagnostic ? std::min<qint64>(2 * d.repeatedFailureDiagnostic->count, 12) : 0;
        // For three failures that form one streak of "command not found": 70 for repeated, 6 for
        // the category, 6 for high confidence, min(6, 10) = 6 for the count and min(6, 12) = 6 for
        // the streak, 94 in all. A single "permission denied" with no connection failure gives 90
        // + 8 + 6 + 2 = 106 and is capped at 100. Without failures the score keeps its initial 0.
        const qint64 sum = severityWeight(d.diagnosticSeverity) + categoryWeight(d.diagnosticCategory)
                           + confidenceWeight(d.diagnosticCategoryConfidence)
                           + std::min<qint64>(2 * d.failedCommandCount, 10) + repetition;
        d.diagnosticPriorityScore = std::min<qint64>(sum, 100);
    }
    d.diagnosticPriorityFactors = priorityFactors(d.failedCommandCount, d.diagnosticSeverity, d.diagnosticCategory,
                                                  d.diagnosticCategoryConfidence, d.repeatedFailureDiagnostic);
    d.suggestedNextInspection = inspectionText(d);

    // The facts are copied from the finished diagnosis, so the action is worked out from texts
    // that are already masked when `redact` is set.
    CommandDiagnosticAction::Facts facts;
    facts.failedCommandCount = d.failedCommandCount;
    facts.latestFailedCommandID = d.latestFailedCommandID;
    facts.latestFailedCommand = d.latestFailedCommand;
    facts.recentFailureCommandID = d.recentFailureCommandID;
    facts.recentFailureWorkingDirectory = d.recentFailureWorkingDirectory;
    facts.recentFailureDiagnostic = d.recentFailureDiagnostic;
    facts.recentFailureFingerprint = d.recentFailureFingerprint;
    facts.recentFailureOutputTailLineNumber = d.recentFailureOutputTailLineNumber;
    facts.recentFailureOutputTailLineText = d.recentFailureOutputTailLineText;
    facts.repeatedFailureDiagnostic = d.repeatedFailureDiagnostic;
    facts.category = d.diagnosticCategory;
    facts.categoryEvidence = d.diagnosticCategoryEvidence;
    facts.recentFailureKnownHostsFile = knownHostsFile;
    facts.confidence = d.diagnosticCategoryConfidence;
    facts.priorityScore = d.diagnosticPriorityScore;
    facts.priorityFactors = d.diagnosticPriorityFactors;
    d.suggestedNextAction = CommandDiagnosticAction::suggested(facts);
    // The command is a copy of the action's own, so the two agree; with no action it stays empty.
    if (d.suggestedNextAction)
        d.suggestedNextCommand = d.suggestedNextAction->command;
    return d;
}
