#include "intelligence/TerminalOutputInsightAnalyzer.h"

#include "intelligence/PerceivedCharacters.h"

#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>
#include <initializer_list>

namespace TerminalOutputInsightAnalyzer {
namespace {

using Kind = TerminalOutputInsightKind;

constexpr qsizetype maxInsightsPerKind = 3;
constexpr qsizetype maxValueCharacters = 180;
constexpr qsizetype maxFormattedJSONCharacters = 6000;
constexpr qsizetype yamlSampleLines = 12;

QRegularExpression compiled(const char *pattern)
{
    // Unicode properties give \w, \d, \s and \b their Unicode meaning.
    QRegularExpression expression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

struct Patterns {
    QRegularExpression url = compiled(R"(https?://[^\s<>"']+)");
    // note: path-shape. Path characters hold no blank and no colon, so a path stops where the
    // message goes on ("/etc/x: No such file" gives /etc/x); only an explicit :line:column
    // suffix follows it.
    QRegularExpression absolutePath = compiled(R"((?<![\w.-])(?:/[\w.@%+=,~_-]+)+(?::\d+(?::\d+)?)?)");
    // The extensions stand longest first, so .json wins over .js and .cpp over .c.
    QRegularExpression relativePath = compiled(
        R"(\b[\w.-]+(?:/[\w.@%+=,~_-]+)+\.(?:swift|json|yaml|toml|java|jsx|tsx|cpp|hpp|yml|go|js|ts|rb|py|rs|kt|mm|md|cc|c|h|m)(?::\d+(?::\d+)?)?)");
    QRegularExpression commitWord = compiled(R"((?i)\b(commit|hash|sha|revision|rev)\b)");
    QRegularExpression commitHash = compiled(R"(\b[0-9a-f]{7,40}\b)");
    QRegularExpression stackFrame = compiled(R"(^\s*at\s+\S+)");
    QRegularExpression yamlKey = compiled(R"(^[A-Za-z0-9_.-]+\s*:\s*.+)");
    QRegularExpression yamlListKey = compiled(R"(^-\s+[A-Za-z0-9_.-]+\s*:\s*.+)");
    // Any scheme, so the path inside "ssh://host/dir" is no file path either.
    QRegularExpression anyUrl = compiled(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s<>"']+)");
};

const Patterns &patterns()
{
    static const Patterns shared;
    return shared;
}

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= 0x0a && unit <= 0x0d) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// Calls `take` with every line of the text, cut at each line break (CR LF gives an empty line
// between its halves), until it returns false.
template <typename Take>
void forEachLine(QStringView text, Take take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            if (!take(text.sliced(start, i - start)))
                return;
            start = i + 1;
        }
    }
    take(text.sliced(start));
}

// Which keyword lists a lower-cased line hits, found in one pass over it.
// note: failure-phrases. Shells and the C library report the commonest failures without
// any of the error words ("bash: x: command not found", "cat: x: No such file or directory");
// those phrases, which the failure categories are made of, count as error lines too, or the
// diagnostics would never see them. So do ssh's and the resolver's words for a connection
// that failed ("Connection refused", "Could not resolve hostname").
enum KeywordHit : unsigned {
    errorWord = 1,      // error, exception, failed, fatal, and the failure phrases
    warningWord = 2,    // warning, warn:
    stackWord = 4,      // traceback, stack trace
    commitCandidate = 8 // commit, hash, sha, rev: worth asking the commit-word pattern
};

// The Unicode lower-case letter of a character, the short way for ASCII.
char16_t lowered(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
    return c.toLower().unicode();
}

bool hasAt(QStringView text, qsizetype at, const char *word)
{
    for (qsizetype i = 0; word[i] != 0; ++i) {
        if (at + i >= text.size() || lowered(text.at(at + i)) != char16_t(word[i]))
            return false;
    }
    return true;
}

// Compares letters as their lower-case forms, so the line needs no lower-cased copy.
unsigned keywordHits(QStringView line)
{
    unsigned hits = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        switch (lowered(line.at(i))) {
        case 'e':
            if (hasAt(line, i, "error") || hasAt(line, i, "exception"))
                hits |= errorWord;
            break;
        case 'f':
            if (hasAt(line, i, "failed") || hasAt(line, i, "fatal"))
                hits |= errorWord;
            break;
        case 'w':
            if (hasAt(line, i, "warn:") || hasAt(line, i, "warning"))
                hits |= warningWord;
            break;
        case 't':
            if (hasAt(line, i, "traceback"))
                hits |= stackWord;
            break;
        case 's':
            if (hasAt(line, i, "stack trace"))
                hits |= stackWord;
            else if (hasAt(line, i, "sha"))
                hits |= commitCandidate;
            break;
        case 'c':
            if (hasAt(line, i, "commit"))
                hits |= commitCandidate;
            else if (hasAt(line, i, "command not found") || hasAt(line, i, "connection refused")
                     || hasAt(line, i, "connection timed out") || hasAt(line, i, "could not resolve"))
                hits |= errorWord;
            break;
        case 'p':
            if (hasAt(line, i, "permission denied"))
                hits |= errorWord;
            break;
        case 'n':
            if (hasAt(line, i, "no such file") || hasAt(line, i, "no route to host")
                || hasAt(line, i, "network is unreachable"))
                hits |= errorWord;
            break;
        case 'a':
            if (hasAt(line, i, "address already in use"))
                hits |= errorWord;
            break;
        case 'h':
            if (hasAt(line, i, "hash"))
                hits |= commitCandidate;
            else if (hasAt(line, i, "host key verification failed"))
                hits |= errorWord;
            break;
        case 'r':
            if (hasAt(line, i, "rev"))
                hits |= commitCandidate;
            break;
        default:
            break;
        }
    }
    return hits;
}

// A match's text without the punctuation that ends sentences and brackets around it.
QString trimmedMatch(QStringView text)
{
    const auto isTrimmed = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(')') || c == QLatin1Char(';')
               || c == QLatin1Char(']');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

struct Range {
    qsizetype start;
    qsizetype end;
    bool holds(qsizetype position) const { return position >= start && position < end; }
};

bool insideAny(const QList<Range> &ranges, qsizetype position)
{
    for (const Range &range : ranges) {
        if (range.holds(position))
            return true;
    }
    return false;
}

class Scan
{
public:
    bool isFull(Kind kind) const { return m_counts[static_cast<size_t>(kind)] >= maxInsightsPerKind; }
    bool lineKindsFull() const
    {
        for (const Kind kind : {Kind::error, Kind::warning, Kind::url, Kind::filePath, Kind::stackTrace, Kind::commitHash}) {
            if (!isFull(kind))
                return false;
        }
        return true;
    }

    void add(Kind kind, const QString &value, QStringView line)
    {
        if (isFull(kind))
            return;
        TerminalOutputInsight insight{kind, value.trimmed(), line.trimmed().toString()};
        if (insight.value.isEmpty() && insight.line.isEmpty())
            return;
        if (m_insights.contains(insight))
            return;
        m_insights.append(insight);
        ++m_counts[static_cast<size_t>(kind)];
    }

    // Every non-overlapping match of the pattern in the line, trimmed, outside `excluded`.
    void addMatches(Kind kind, const QRegularExpression &pattern, QStringView line, const QList<Range> &excluded = {},
                    QList<Range> *found = nullptr)
    {
        QRegularExpressionMatchIterator matches = pattern.globalMatch(line);
        while (matches.hasNext() && !isFull(kind)) {
            const QRegularExpressionMatch match = matches.next();
            if (insideAny(excluded, match.capturedStart()))
                continue;
            if (found)
                found->append({match.capturedStart(), match.capturedEnd()});
            add(kind, trimmedMatch(match.capturedView()), line);
        }
    }

    QList<TerminalOutputInsight> result() const { return m_insights; }

private:
    QList<TerminalOutputInsight> m_insights;
    std::array<qsizetype, 8> m_counts{};
};

bool isJSONDocument(const QString &trimmed, QJsonDocument *document = nullptr)
{
    if (trimmed.isEmpty() || (trimmed.front() != QLatin1Char('{') && trimmed.front() != QLatin1Char('[')))
        return false;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!parsed.isObject() && !parsed.isArray()))
        return false;
    if (document)
        *document = parsed;
    return true;
}

// note: yaml-shape. Two "key: value" lines alone do not make a document: `git status`
// ("modified:   a.c" twice) and ssh's verbose output ("debug1: ...") have them too. In
// YAML every line of the sample is a key, a list item, a document marker or, indented
// under a key, part of its value; no mapping holds a key twice; and no line is indented
// with a tab.
bool hasYAMLShape(const QList<std::pair<QStringView, QStringView>> &lines)
{
    static const QRegularExpression keyShape(QStringLiteral(R"(^([A-Za-z0-9_.-]+|"[^"]*"|'[^']*')\s*:(?:\s|$))"));
    QMap<qsizetype, QSet<QString>> keysAt;  // the keys of the open mappings, by indentation
    for (auto [content, line] : lines) {
        qsizetype indent = content.data() - line.data();
        if (line.first(indent).contains(QLatin1Char('\t')))
            return false;
        keysAt.erase(keysAt.upperBound(indent), keysAt.end());
        if (content == u"---" || content == u"...") {
            keysAt.clear();
            continue;
        }
        if (content.startsWith(QLatin1Char('-')) && (content.size() == 1 || content.at(1).isSpace())) {
            // A list item starts a mapping of its own, indented past its dash.
            qsizetype blanks = 1;
            while (blanks < content.size() && content.at(blanks).isSpace())
                ++blanks;
            indent += blanks;
            keysAt.erase(keysAt.lowerBound(indent), keysAt.end());
            content = content.sliced(blanks);
            if (content.isEmpty() || !keyShape.match(content).hasMatch())
                continue;
        }
        const QRegularExpressionMatch key = keyShape.match(content);
        if (key.hasMatch()) {
            QSet<QString> &keys = keysAt[indent];
            if (keys.contains(key.captured(1)))
                return false;
            keys.insert(key.captured(1));
            continue;
        }
        // Anything else belongs to the value of a key above it, indented deeper.
        if (keysAt.isEmpty() || keysAt.firstKey() >= indent)
            return false;
    }
    return true;
}

bool isYAML(const QString &trimmed)
{
    // Each kept line's content and the whole line it stands in.
    QList<std::pair<QStringView, QStringView>> kept;
    forEachLine(trimmed, [&kept](QStringView line) {
        const QStringView content = line.trimmed();
        if (!content.isEmpty() && !content.startsWith(QLatin1Char('#')))
            kept.append({content, line});
        return kept.size() <= yamlSampleLines;
    });
    if (kept.size() < 2)
        return false;
    const QList<std::pair<QStringView, QStringView>> sample = kept.first(std::min<qsizetype>(kept.size(), yamlSampleLines));
    qsizetype keyLines = 0;
    for (const auto &line : sample) {
        if (patterns().yamlKey.match(line.first).hasMatch() || patterns().yamlListKey.match(line.first).hasMatch())
            ++keyLines;
    }
    return keyLines >= 2 && hasYAMLShape(sample);
}

QString firstNonEmptyLine(const QString &trimmed)
{
    QString first;
    forEachLine(trimmed, [&first](QStringView line) {
        first = line.trimmed().toString();
        return first.isEmpty();
    });
    return first;
}

void scanLine(Scan &scan, QStringView rawLine)
{
    const QStringView line = rawLine.trimmed();
    if (line.isEmpty())
        return;
    const Patterns &p = patterns();
    const auto cut = [line] { return PerceivedCharacters::leading(line.toString(), maxValueCharacters); };
    const unsigned hits = keywordHits(line);

    if ((hits & errorWord) && !scan.isFull(Kind::error))
        scan.add(Kind::error, cut(), line);
    if ((hits & warningWord) && !scan.isFull(Kind::warning))
        scan.add(Kind::warning, cut(), line);
    // The frame pattern reads the lower-cased line; only a line starting with "at" can match.
    if (!scan.isFull(Kind::stackTrace)
        && ((hits & stackWord)
            || (hasAt(line, 0, "at") && p.stackFrame.match(line.toString().toLower()).hasMatch())))
        scan.add(Kind::stackTrace, cut(), line);

    // note: urls-are-not-paths. The host and path of a URL are not file paths.
    QList<Range> excluded;
    const bool hasUrl = line.contains(QLatin1String("://"));
    if (hasUrl && !scan.isFull(Kind::url) && line.contains(QLatin1String("http")))
        scan.addMatches(Kind::url, p.url, line);
    if (!scan.isFull(Kind::filePath) && line.contains(QLatin1Char('/'))) {
        if (hasUrl) {
            QRegularExpressionMatchIterator urls = p.anyUrl.globalMatch(line);
            while (urls.hasNext()) {
                const QRegularExpressionMatch match = urls.next();
                excluded.append({match.capturedStart(), match.capturedEnd()});
            }
        }
        // note: one-path-once. The relative pattern would find "home/me/x.c" again inside
        // "/home/me/x.c"; a relative match that starts inside an absolute one is skipped.
        scan.addMatches(Kind::filePath, p.absolutePath, line, excluded, &excluded);
        if (line.contains(QLatin1Char('.')))
            scan.addMatches(Kind::filePath, p.relativePath, line, excluded);
    }
    if (!scan.isFull(Kind::commitHash) && (hits & commitCandidate) && p.commitWord.match(line).hasMatch())
        scan.addMatches(Kind::commitHash, p.commitHash, line);
}

std::optional<QString> firstLineOf(const QList<TerminalOutputInsight> &list, Kind kind)
{
    for (const TerminalOutputInsight &insight : list) {
        if (insight.kind == kind)
            return insight.line;
    }
    return std::nullopt;
}

std::optional<QString> firstValueOf(const QList<TerminalOutputInsight> &list, Kind kind)
{
    for (const TerminalOutputInsight &insight : list) {
        if (insight.kind == kind)
            return insight.value;
    }
    return std::nullopt;
}

}  // namespace

QList<TerminalOutputInsight> insights(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    Scan scan;
    if (isJSONDocument(trimmed))
        scan.add(Kind::json, QStringLiteral("JSON"), firstNonEmptyLine(trimmed));
    if (isYAML(trimmed))
        scan.add(Kind::yaml, QStringLiteral("YAML"), firstNonEmptyLine(trimmed));
    // Once every kind a line can give is full, the rest of the output can add nothing.
    forEachLine(trimmed, [&scan](QStringView line) {
        scanLine(scan, line);
        return !scan.lineKindsFull();
    });
    return scan.result();
}

std::optional<TerminalOutputSummary> summarize(const QString &text)
{
    const QList<TerminalOutputInsight> found = insights(text);
    if (found.isEmpty())
        return std::nullopt;
    TerminalOutputSummary summary;
    for (const Kind kind : allCases<Kind>()) {
        for (const TerminalOutputInsight &insight : found) {
            if (insight.kind == kind) {
                summary.insightKinds.append(kind);
                break;
            }
        }
    }
    summary.errorLine = firstLineOf(found, Kind::error);
    summary.warningLine = firstLineOf(found, Kind::warning);
    summary.stackTraceLine = firstLineOf(found, Kind::stackTrace);
    summary.url = firstValueOf(found, Kind::url);
    summary.filePath = firstValueOf(found, Kind::filePath);
    summary.commitHash = firstValueOf(found, Kind::commitHash);
    if (summary.isEmpty())
        return std::nullopt;
    return summary;
}

QString insightText(const QString &text)
{
    const QList<TerminalOutputInsight> found = insights(text);
    if (found.isEmpty())
        return {};
    QStringList lines;
    if (const std::optional<QString> json = formattedJSON(text)) {
        QString shown = PerceivedCharacters::leading(*json, maxFormattedJSONCharacters);
        if (shown.size() < json->size())
            shown += QStringLiteral("\n...");
        lines << QStringLiteral("formattedJSON:") << shown << QString();
    }
    for (const Kind kind : allCases<Kind>()) {
        QStringList items;
        for (const TerminalOutputInsight &insight : found) {
            if (insight.kind == kind)
                items << QStringLiteral("- ") + (insight.value.isEmpty() ? insight.line : insight.value);
        }
        if (!items.isEmpty())
            lines << rawValue(kind) + QLatin1Char(':') << items;
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> formattedJSON(const QString &text)
{
    QJsonDocument document;
    if (!isJSONDocument(text.trimmed(), &document))
        return std::nullopt;
    // Object keys come out sorted; the writer's closing line break is not part of the text.
    QString written = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    if (written.endsWith(QLatin1Char('\n')))
        written.chop(1);
    return written;
}

}  // namespace TerminalOutputInsightAnalyzer
