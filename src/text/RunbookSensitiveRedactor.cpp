#include "text/RunbookSensitiveRedactor.h"

#include <QList>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace RunbookSensitiveRedactor {
namespace {

const QString marker = QStringLiteral("[REDACTED]");

struct Rule {
    QRegularExpression pattern;
    // Literal text and "$1"-style group references; every template writes the marker.
    QString replacement;
    // A text without this (compared as `sensitivity` says) cannot match, so the pattern is not
    // run on it: most texts hold no secret, and most rules are skipped at the cost of a search.
    QLatin1String required;
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    // Decides a match the pattern alone cannot (the key-word test of assignments).
    std::function<bool(const QRegularExpressionMatch &)> accepts;
    // note: head-then-value. When set, the pattern finds only the words before a secret, and
    // this is matched where an accepted head ends. A rejected head costs no scan of what
    // follows it, and the search goes on right after it, so a secret later in the same comma
    // list ("--set tag=v1,db_password=x") is still found.
    std::optional<QRegularExpression> value;
};

// The quote-tolerant value shared by the key-value, assignment and option rules.
constexpr char quotedValue[] = R"(["']?[^"'\s]+["']?)";
constexpr char secretWords[] = "(?:api[_-]?key|token|secret|password|passwd|pwd)";

// note: named-secrets. "DB_PASSWORD=x", "GITHUB_TOKEN=x", "AWS_SECRET_ACCESS_KEY=x": a name
// made of parts joined by underscores is secret when one part is a key word ("api" then "key"
// counting as one). The key-value rule cannot see these, as no word boundary stands inside.
bool namesASecret(const QRegularExpressionMatch &match)
{
    // Part by part without copies: every name=value in the text comes here.
    const auto is = [](QStringView part, const char *word) {
        return part.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    bool afterApi = false;
    for (const QStringView part : match.capturedView(1).tokenize(u'_', Qt::SkipEmptyParts)) {
        if (is(part, "token") || is(part, "secret") || is(part, "password") || is(part, "passwd") || is(part, "pwd")
            || is(part, "apikey") || (afterApi && is(part, "key")))
            return true;
        afterApi = is(part, "api");
    }
    return false;
}

QList<Rule> makeRules()
{
    const auto compiled = [](const QString &pattern) {
        // Unicode properties make \b, \w and \s follow Unicode as the rules are written for.
        QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    };
    const auto rule = [&compiled](const QString &pattern, const QString &replacement, const char *required,
                                  Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) {
        return Rule{compiled(pattern), replacement, QLatin1String(required), sensitivity, {}, {}};
    };
    const QString value = QString::fromLatin1(quotedValue);
    const QString words = QString::fromLatin1(secretWords);
    const QString keep1 = QStringLiteral("$1") + marker;
    Rule namedSecret = rule(QStringLiteral("(?<![A-Za-z0-9_])([A-Za-z0-9]*+_[A-Za-z0-9_]*+)(\\s*+[:=]\\s*+)"),
                            QStringLiteral("$1$2") + marker, "_");
    namedSecret.accepts = namesASecret;
    namedSecret.value = compiled(value);
    return {
        rule(QStringLiteral("(?i)(authorization:\\s*bearer\\s+)[A-Za-z0-9._~+/=-]+"), keep1, "bearer", Qt::CaseInsensitive),
        // HTTP Basic credentials are a base64 user:password pair.
        rule(QStringLiteral("(?i)(authorization:\\s*basic\\s+)[A-Za-z0-9+/=]+"), keep1, "basic", Qt::CaseInsensitive),
        rule(QStringLiteral("(?i)\\b(") + words + QStringLiteral("\\s*[:=]\\s*)") + value, keep1, ""),
        namedSecret,
        rule(QStringLiteral("(?i)(^|\\s)(--") + words + QStringLiteral("(?:=|\\s+))") + value,
             QStringLiteral("$1$2") + marker, "--"),
        // note: skip-run. Every start inside one run of scheme characters (or of token
        // characters below) reaches the same end of the run, and fails there alike: (*SKIP)
        // goes on from that end instead of trying each start again, so a long run costs one scan.
        rule(QStringLiteral("(?i)\\b([a-z][a-z0-9+.-]*+(*SKIP)://[^/\\s:@]++:)[^@\\s/]++(@)"),
             QStringLiteral("$1") + marker + QStringLiteral("$2"), "://"),
        // A netrc entry: "machine host login ana password secret", on one line or several.
        rule(QStringLiteral("(?i)(\\b(?:machine|login|account)\\s++\\S++\\s++password\\s++)\\S+"), keep1, "password",
             Qt::CaseInsensitive),
        rule(QStringLiteral("\\bAKIA[A-Z0-9]{16}\\b"), marker, "AKIA"),
        rule(QStringLiteral("\\bASIA[A-Z0-9]{16}\\b"), marker, "ASIA"),
        rule(QStringLiteral("\\bgh[pousr]_[A-Za-z0-9_]{20,}\\b"), marker, "gh"),
        rule(QStringLiteral("\\bgithub_pat_[A-Za-z0-9_]{20,}\\b"), marker, "github_pat_"),
        rule(QStringLiteral("\\bsk-[A-Za-z0-9_-]{20,}\\b"), marker, "sk-"),
        rule(QStringLiteral("\\b[sr]k_(?:live|test)_[A-Za-z0-9]{16,}\\b"), marker, "k_"),
        rule(QStringLiteral("\\bAIza[A-Za-z0-9_-]{35}\\b"), marker, "AIza"),
        rule(QStringLiteral("\\bnpm_[A-Za-z0-9]{36}\\b"), marker, "npm_"),
        rule(QStringLiteral("(?i)\\b(xox[baprs]-[A-Za-z0-9-]{20,})\\b"), marker, "xox", Qt::CaseInsensitive),
        rule(QStringLiteral("\\beyJ[A-Za-z0-9_-]{10,}+(*SKIP)\\.[A-Za-z0-9_-]{10,}+\\.[A-Za-z0-9_-]{10,}\\b"), marker,
             "eyJ"),
    };
}

const QList<Rule> &rules()
{
    // A function-local static is built once, also when several threads arrive together.
    static const QList<Rule> list = makeRules();
    return list;
}

QString expanded(const QString &replacement, const QRegularExpressionMatch &match)
{
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('$') && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            out += match.captured(replacement.at(i + 1).digitValue());
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether every surrogate of the text is half of a pair.
bool isWellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// note: engine-limit. A search that stops for the engine's own limits (not for want of a
// match) could leave a secret in place; the whole text is masked instead.
// note: checked-once. The engine checks the whole text's encoding before every search unless
// told not to, which made masking a text with many matches quadratic; a well-formed text is
// checked once by the caller instead.
std::optional<QString> applied(const Rule &rule, const QString &text, QRegularExpression::MatchOptions options)
{
    if (!rule.required.isEmpty() && !text.contains(rule.required, rule.sensitivity))
        return text;
    QString out;
    bool matched = false;
    qsizetype copied = 0;
    qsizetype offset = 0;
    while (offset <= text.size()) {
        const QRegularExpressionMatch match =
            rule.pattern.match(text, offset, QRegularExpression::NormalMatch, options);
        if (!match.isValid())
            return std::nullopt;
        if (!match.hasMatch())
            break;
        // An empty match cannot happen with these rules; step on anyway rather than loop.
        offset = match.capturedLength() > 0 ? match.capturedEnd() : match.capturedEnd() + 1;
        if (rule.accepts && !rule.accepts(match))
            continue;
        qsizetype end = match.capturedEnd();
        if (rule.value) {
            const QRegularExpressionMatch value = rule.value->match(
                text, end, QRegularExpression::NormalMatch, options | QRegularExpression::AnchorAtOffsetMatchOption);
            if (!value.isValid())
                return std::nullopt;
            if (!value.hasMatch())
                continue;
            end = value.capturedEnd();
            offset = end;
        }
        matched = true;
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += expanded(rule.replacement, match);
        copied = end;
    }
    if (!matched)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ---- Private keys ----

// The armour lines of a private key: an upper-case label (RSA, EC, OPENSSH, ENCRYPTED, ...)
// before the words PRIVATE KEY.
struct Armour {
    qsizetype start;
    qsizetype end;
    bool opening;
};

QList<Armour> armourLines(const QString &text)
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(QStringLiteral("-----(BEGIN|END) [A-Z ]*PRIVATE KEY-----"));
        expression.optimize();
        return expression;
    }();
    QList<Armour> found;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        found.append({match.capturedStart(), match.capturedEnd(), match.capturedView(1) == QLatin1String("BEGIN")});
    }
    return found;
}

// Whether a line can be part of a key's body: base64, a PEM header ("Proc-Type: ...") or blank.
bool isKeyBodyLine(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    static const QRegularExpression header(QStringLiteral("^[A-Za-z][A-Za-z-]*: "));
    if (header.match(trimmed).hasMatch())
        return true;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool base64 = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
                            || u == '/' || u == '=';
        if (!base64)
            return false;
    }
    return true;
}

bool isBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// The end of the key body that follows `from` (the end of an opening armour line whose closing
// line never came): the last of the following lines that look like key material.
qsizetype bodyEndAfter(const QString &text, qsizetype from)
{
    qsizetype end = from;
    qsizetype at = from;
    while (at < text.size()) {
        qsizetype lineEnd = at;
        while (lineEnd < text.size() && !isBreak(text.at(lineEnd)))
            ++lineEnd;
        const QStringView line = QStringView(text).sliced(at, lineEnd - at);
        if (!isKeyBodyLine(line))
            break;
        if (!line.trimmed().isEmpty())
            end = lineEnd;
        at = lineEnd + 1;
    }
    return end;
}

// The start of the key body before `to` (a closing armour line whose opening line is gone):
// the first of the lines just above that look like key material, not above `floor`.
qsizetype bodyStartBefore(const QString &text, qsizetype to, qsizetype floor)
{
    qsizetype start = to;
    qsizetype lineEnd = to;
    for (;;) {
        qsizetype lineStart = lineEnd;
        while (lineStart > floor && !isBreak(text.at(lineStart - 1)))
            --lineStart;
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        if (!isKeyBodyLine(line))
            break;
        if (!line.trimmed().isEmpty())
            start = lineStart;
        if (lineStart <= floor)
            break;
        lineEnd = lineStart - 1;
    }
    return start;
}

// note: linear-keys. One pass over the armour lines pairs each opening line with the nearest
// closing line after it: the whole block becomes one marker. An opening line without a closing
// one (output cut short) masks the key material after it; a closing line without an opening
// one (the start cut off) masks the key material before it. Each character is looked at a
// bounded number of times, whatever the number of armour lines.
QString maskedPrivateKeys(const QString &text)
{
    if (!text.contains(QLatin1String("PRIVATE KEY")))
        return text;
    const QList<Armour> armour = armourLines(text);
    if (armour.isEmpty())
        return text;
    // The closing line each armour line would pair with, found from the back in one pass.
    QList<qsizetype> nextClosing(armour.size());
    qsizetype closing = armour.size();
    for (qsizetype i = armour.size() - 1; i >= 0; --i) {
        nextClosing[i] = closing;
        if (!armour.at(i).opening)
            closing = i;
    }
    QString out;
    qsizetype copied = 0;
    const auto mask = [&](qsizetype start, qsizetype end) {
        out += QStringView(text).sliced(copied, start - copied);
        out += marker;
        copied = end;
    };
    for (qsizetype i = 0; i < armour.size(); ++i) {
        const Armour &line = armour.at(i);
        if (line.start < copied)
            continue;
        if (!line.opening) {
            mask(bodyStartBefore(text, line.start, copied), line.end);
            continue;
        }
        if (nextClosing.at(i) < armour.size()) {
            mask(line.start, armour.at(nextClosing.at(i)).end);
            i = nextClosing.at(i);
        } else {
            mask(line.start, bodyEndAfter(text, line.end));
        }
    }
    out += QStringView(text).sliced(copied);
    return out;
}

}  // namespace

QString redact(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString current = maskedPrivateKeys(text);
    // Masking replaces whole matches by ASCII, so a well-formed text stays well-formed.
    const QRegularExpression::MatchOptions options = isWellFormed(current)
                                                         ? QRegularExpression::DontCheckSubjectStringMatchOption
                                                         : QRegularExpression::NoMatchOption;
    for (const Rule &rule : rules()) {
        const std::optional<QString> next = applied(rule, current, options);
        if (!next)
            return marker;
        current = *next;
    }
    return current;
}

std::optional<QString> redact(const std::optional<QString> &text)
{
    return text ? std::optional(redact(*text)) : std::nullopt;
}

bool containsSensitiveData(const QString &text)
{
    if (text.isEmpty())
        return false;
    return redact(text) != text;
}

}  // namespace RunbookSensitiveRedactor
