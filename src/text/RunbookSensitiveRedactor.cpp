#include "text/RunbookSensitiveRedactor.h"

#include "text/CommandLineCredentials.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>

namespace RunbookSensitiveRedactor {
namespace {

const QString marker = QStringLiteral("[REDACTED]");

// What a pass puts in place of a stretch of the text it read.
struct Replacement {
    qsizetype start;
    qsizetype end;
    QString text;
    // Where the words that make the stretch a secret start, when before it (a client's name
    // before its password option): the stretch a cut must not part.
    qsizetype contextStart = -1;
};

struct Rule {
    QRegularExpression pattern;
    // Literal text and "$1"-style group references; every template writes the marker.
    QString replacement;
    // A text holding none of these (compared as `sensitivity` says) cannot match, so the
    // pattern is not run on it: most texts hold no secret, and most rules are skipped at the
    // cost of a search or a few.
    QList<QLatin1String> required;
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    // Decides a match the pattern alone cannot (whether a name is a secret's).
    std::function<bool(const QRegularExpressionMatch &)> accepts;
    // note: head-then-value. When set, the pattern finds only the words before a secret, and
    // this is matched where an accepted head ends. A rejected head costs no scan of what
    // follows it, and the search goes on right after it, so a secret later in the same comma
    // list ("--set tag=v1,db_password=x") is still found.
    std::optional<QRegularExpression> value;
};

// The value shared by the key-value, assignment and option rules: the marker of a value
// masked before (so masked text stays as it is, whatever follows the marker: `"a":[REDACTED]}`),
// a string of JSON escaped inside another (`\"x\"`, as logs print a request body), a quoted
// value to its closing quote on the same line, blanks and all ("hunter two"; a backslash
// escapes within double quotes, as in JSON and shells), else a run without quotes or blanks
// (after the opening quote of a value cut short): a quote after it closes the text around it
// ('password: x') and stays. note: linear-quotes. A quoted value that finds no closing quote
// means none follows on that line, so no later value on the line scans it again.
constexpr char quotedValue[] =
    R"((?:\[REDACTED\]|\\"(?:\\\\(?:\\\\|\\"|[^"\\\r\n])|[^"\\\r\n])++\\"|"(?:[^"\\\r\n]|\\.)++"|'[^'\r\n]++'|["']?[^"'\s]+))";
// The quote that closes a name in JSON and YAML, escaped too where JSON stands in a string.
constexpr char closingQuote[] = R"((?:\\?["'])?)";
constexpr char secretWords[] = "(?:api[_-]?key|token|secret|password|passwd|pwd)";

bool isWord(QStringView part, const char *word) { return part.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

bool endsWithWord(QStringView part, const char *word)
{
    return part.endsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// The parts of a name: split at underscores and where the case turns ("dbPassword",
// "APIKey", "DB_PASSWORD").
QList<QStringView> nameParts(QStringView name)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    const auto cut = [&](qsizetype end) {
        if (end > start)
            parts.append(name.sliced(start, end - start));
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'_') {
            cut(i);
            start = i + 1;
            continue;
        }
        if (i == start || !c.isUpper())
            continue;
        const QChar before = name.at(i - 1);
        const bool afterLower = before.isLower() || before.isDigit();
        const bool endsCapitals = before.isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
        if (afterLower || endsCapitals) {
            cut(i);
            start = i;
        }
    }
    cut(name.size());
    return parts;
}

bool isAnyWord(QStringView part, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *word) { return isWord(part, word); });
}

// note: named-secrets. "DB_PASSWORD", "dbPassword", "PGPASSWORD", "AWS_SECRET_ACCESS_KEY",
// "accessToken", "pw", "ssh_key", "privateKey": a name is secret when one of its parts is a key
// word ("api" then "key" counting as one), or ends in one ("PGPASSWORD", "csrftoken"), or when
// its last part is "key" after a word that says what the key opens. A part that only ends in
// "pwd" is no secret's: "OLDPWD" is the shell's last directory. Nor is a key word followed by a
// word that tells about the secret rather than holding it ("token_count", "password_file"), nor
// a key of a table or a public key ("sort_key", "public_key"). The key-value rule cannot see
// most of these, as no word boundary stands before the key word.
bool namesASecret(QStringView name)
{
    const QList<QStringView> parts = nameParts(name);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        if (i + 1 < parts.size()
            && isAnyWord(parts.at(i + 1),
                         {"count", "type", "length", "len", "size", "expiry", "expires", "expiration", "ttl",
                          "lifetime", "timeout", "url", "uri", "endpoint", "file", "path", "dir", "name", "policy",
                          "prompt", "limit", "usage", "used", "index", "kind", "format", "header", "field",
                          "command", "cmd", "helper", "hint", "rule", "rules", "age", "min", "max", "required",
                          "enabled", "provider", "method", "mode", "strength"}))
            continue;
        if (isWord(part, "pwd") || isWord(part, "pw") || (i > 0 && isWord(parts.at(i - 1), "api") && isWord(part, "key")))
            return true;
        for (const char *word : {"token", "secret", "password", "passwd", "apikey", "privatekey"})
            if (endsWithWord(part, word))
                return true;
        if (i > 0 && i + 1 == parts.size() && isWord(part, "key")
            && !isAnyWord(parts.at(i - 1), {"public", "primary", "foreign", "sort", "partition", "cache", "hash",
                                            "range", "unique", "index", "shard", "routing", "row", "group", "lookup",
                                            "map", "dict", "idempotency", "composite", "cluster", "clustering"}))
            return true;
    }
    return false;
}

// note: key-shape. A model provider's key is "sk-", perhaps a word or two ("proj-"), then a
// long random run; "sk-ssh-ed25519-cert-v01@openssh.com" (any "ssh -v" names it) is words joined
// by hyphens. A key holds 20 characters or more without a hyphen.
bool hasKeyShape(QStringView run)
{
    qsizetype length = 0;
    for (const QChar c : run) {
        length = c == u'-' ? 0 : length + 1;
        if (length >= 20)
            return true;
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
    const auto rule = [&compiled](const QString &pattern, const QString &replacement, QList<QLatin1String> required,
                                  Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) {
        return Rule{compiled(pattern), replacement, std::move(required), sensitivity, {}, {}};
    };
    const QString value = QString::fromLatin1(quotedValue);
    const QString quote = QString::fromLatin1(closingQuote);
    const QString words = QString::fromLatin1(secretWords);
    const QString keep1 = QStringLiteral("$1") + marker;
    // A secret's name holds one of these.
    const QList<QLatin1String> secretParts{QLatin1String("pass"), QLatin1String("pw"), QLatin1String("token"),
                                           QLatin1String("secret"), QLatin1String("key")};
    // A name, and the quote that closes it in JSON and YAML ("db_password": ...).
    Rule namedSecret = rule(QStringLiteral("(?<![A-Za-z0-9_])([A-Za-z0-9_]++)(") + quote + QStringLiteral("\\s*+[:=]\\s*+)"),
                            QStringLiteral("$1$2") + marker, secretParts, Qt::CaseInsensitive);
    namedSecret.accepts = [](const QRegularExpressionMatch &match) { return namesASecret(match.capturedView(1)); };
    namedSecret.value = compiled(value);
    // An element of XML named as a secret (with or without a namespace prefix), its text up
    // to the closing tag of the same name.
    Rule secretElement = rule(QStringLiteral("(<((?:[A-Za-z_][A-Za-z0-9_.-]*+:)?+([A-Za-z_][A-Za-z0-9_.-]*+))"
                                             "(?:\\s[^<>]*+)?>)[^<]++(</([^<>\\s]++)\\s*+>)"),
                              QStringLiteral("$1") + marker + QStringLiteral("$4"), {QLatin1String("</")});
    secretElement.accepts = [](const QRegularExpressionMatch &match) {
        return match.capturedView(5) == match.capturedView(2) && namesASecret(match.capturedView(3));
    };
    Rule providerKey = rule(QStringLiteral("\\bsk-[A-Za-z0-9_-]{20,}+"), marker, {QLatin1String("sk-")});
    providerKey.accepts = [](const QRegularExpressionMatch &match) { return hasKeyShape(match.capturedView(0).sliced(3)); };
    return {
        rule(QStringLiteral("(?i)(authorization:\\s*bearer\\s+)[A-Za-z0-9._~+/=-]+"), keep1, {QLatin1String("bearer")},
             Qt::CaseInsensitive),
        // HTTP Basic credentials are a base64 user:password pair; "token" is the scheme of
        // some code hosts' APIs.
        rule(QStringLiteral("(?i)(authorization:\\s*(?:basic|token)\\s+)[A-Za-z0-9._~+/=-]+"), keep1,
             {QLatin1String("authorization")}, Qt::CaseInsensitive),
        // A cookie header's pairs are sessions' keys, all of them to the line's end or the quote
        // around the header.
        rule(QStringLiteral("(?i)\\b((?:set-)?cookie:[ \\t]*+)[^\\s'\"][^\\r\\n'\"]*+"), keep1, {QLatin1String("cookie:")},
             Qt::CaseInsensitive),
        rule(QStringLiteral("(?i)\\b(") + words + quote + QStringLiteral("\\s*[:=]\\s*)") + value, keep1, {}),
        namedSecret,
        secretElement,
        rule(QStringLiteral("(?i)(^|\\s)(--") + words + QStringLiteral("(?:=|\\s+))") + value,
             QStringLiteral("$1$2") + marker, {QLatin1String("--")}),
        // note: skip-run. Every start inside one run of scheme characters (or of token
        // characters below) reaches the same end of the run, and fails there alike: (*SKIP)
        // goes on from that end instead of trying each start again, so a long run costs one scan.
        // The user name may be empty ("redis://:secret@host").
        rule(QStringLiteral("(?i)\\b([a-z][a-z0-9+.-]*+(*SKIP)://[^/\\s:@]*+:)[^@\\s/]++(@)"),
             QStringLiteral("$1") + marker + QStringLiteral("$2"), {QLatin1String("://")}),
        // A netrc entry: "machine host login ana password secret", on one line or several.
        rule(QStringLiteral("(?i)(\\b(?:machine|login|account)\\s++\\S++\\s++password\\s++)\\S+"), keep1,
             {QLatin1String("password")}, Qt::CaseInsensitive),
        // A key id is found also when glued to the text before it ("0000AKIA..."); after it
        // no further capital or digit may follow, as it has exactly 16.
        rule(QStringLiteral("AKIA[A-Z0-9]{16}(?![A-Z0-9])"), marker, {QLatin1String("AKIA")}),
        rule(QStringLiteral("ASIA[A-Z0-9]{16}(?![A-Z0-9])"), marker, {QLatin1String("ASIA")}),
        rule(QStringLiteral("\\bgh[pousr]_[A-Za-z0-9_]{20,}\\b"), marker, {QLatin1String("gh")}),
        rule(QStringLiteral("\\bgithub_pat_[A-Za-z0-9_]{20,}\\b"), marker, {QLatin1String("github_pat_")}),
        providerKey,
        rule(QStringLiteral("\\b[sr]k_(?:live|test)_[A-Za-z0-9]{16,}\\b"), marker, {QLatin1String("k_")}),
        rule(QStringLiteral("\\bAIza[A-Za-z0-9_-]{35}\\b"), marker, {QLatin1String("AIza")}),
        rule(QStringLiteral("\\bnpm_[A-Za-z0-9]{36}\\b"), marker, {QLatin1String("npm_")}),
        rule(QStringLiteral("(?i)\\b(xox[baprs]-[A-Za-z0-9-]{20,})\\b"), marker, {QLatin1String("xox")},
             Qt::CaseInsensitive),
        rule(QStringLiteral("\\beyJ[A-Za-z0-9_-]{10,}+(*SKIP)\\.[A-Za-z0-9_-]{10,}+\\.[A-Za-z0-9_-]{10,}\\b"), marker,
             {QLatin1String("eyJ")}),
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
std::optional<QList<Replacement>> applied(const Rule &rule, const QString &text,
                                          QRegularExpression::MatchOptions options)
{
    QList<Replacement> found;
    if (!rule.required.isEmpty()
        && std::none_of(rule.required.cbegin(), rule.required.cend(),
                        [&](QLatin1String needed) { return text.contains(needed, rule.sensitivity); }))
        return found;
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
        found.append({match.capturedStart(), end, expanded(rule.replacement, match)});
    }
    return found;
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
QList<Replacement> privateKeys(const QString &text)
{
    QList<Replacement> found;
    if (!text.contains(QLatin1String("PRIVATE KEY")))
        return found;
    const QList<Armour> armour = armourLines(text);
    if (armour.isEmpty())
        return found;
    // The closing line each armour line would pair with, found from the back in one pass.
    QList<qsizetype> nextClosing(armour.size());
    qsizetype closing = armour.size();
    for (qsizetype i = armour.size() - 1; i >= 0; --i) {
        nextClosing[i] = closing;
        if (!armour.at(i).opening)
            closing = i;
    }
    qsizetype copied = 0;
    const auto mask = [&](qsizetype start, qsizetype end) {
        found.append({start, end, marker});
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
    return found;
}

QList<Replacement> commandLineCredentials(const QString &text)
{
    QList<Replacement> found;
    for (const CommandLineCredentials::Credential &credential : CommandLineCredentials::credentials(text))
        found.append({credential.start, credential.end, marker, credential.clientStart});
    return found;
}

// The text as the passes rewrite it and, when asked, which stretches of the original text
// were replaced: each character of the rewritten text knows the stretch of the original it
// stands for (itself, or the whole stretch a replacement took).
class Rewriting
{
public:
    Rewriting(const QString &text, bool tracking)
        : m_text(text)
        , m_tracking(tracking)
    {
        if (!tracking)
            return;
        m_from.resize(text.size());
        m_to.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            m_from[i] = i;
            m_to[i] = i + 1;
        }
    }

    const QString &text() const { return m_text; }

    // `replacements` are in order and apart, in the current text's positions.
    void apply(const QList<Replacement> &replacements)
    {
        if (replacements.isEmpty())
            return;
        QString out;
        QList<qsizetype> from;
        QList<qsizetype> to;
        qsizetype copied = 0;
        const auto copy = [&](qsizetype end) {
            out += QStringView(m_text).sliced(copied, end - copied);
            for (qsizetype i = copied; m_tracking && i < end; ++i) {
                from.append(m_from.at(i));
                to.append(m_to.at(i));
            }
        };
        for (const Replacement &replacement : replacements) {
            copy(replacement.start);
            out += replacement.text;
            if (m_tracking) {
                const qsizetype start =
                    m_from.at(replacement.contextStart >= 0 ? replacement.contextStart : replacement.start);
                const qsizetype end = m_to.at(replacement.end - 1);
                from.insert(from.size(), replacement.text.size(), start);
                to.insert(to.size(), replacement.text.size(), end);
                m_stretches.append({start, end});
            }
            copied = replacement.end;
        }
        copy(m_text.size());
        m_text = std::move(out);
        m_from = std::move(from);
        m_to = std::move(to);
    }

    // The replaced stretches of the original, in order, overlapping and touching ones joined.
    QList<Stretch> stretches() const
    {
        QList<Stretch> sorted = m_stretches;
        std::sort(sorted.begin(), sorted.end(), [](const Stretch &a, const Stretch &b) { return a.start < b.start; });
        QList<Stretch> joined;
        for (const Stretch &stretch : sorted) {
            if (!joined.isEmpty() && stretch.start <= joined.back().end)
                joined.back().end = std::max(joined.back().end, stretch.end);
            else
                joined.append(stretch);
        }
        return joined;
    }

private:
    QString m_text;
    bool m_tracking;
    QList<qsizetype> m_from;
    QList<qsizetype> m_to;
    QList<Stretch> m_stretches;
};

// Every pass in order; false when the pattern engine gave up.
bool rewrite(Rewriting &rewriting)
{
    rewriting.apply(privateKeys(rewriting.text()));
    // Masking replaces whole matches by ASCII, so a well-formed text stays well-formed.
    const QRegularExpression::MatchOptions options = isWellFormed(rewriting.text())
                                                         ? QRegularExpression::DontCheckSubjectStringMatchOption
                                                         : QRegularExpression::NoMatchOption;
    rewriting.apply(commandLineCredentials(rewriting.text()));
    for (const Rule &rule : rules()) {
        const std::optional<QList<Replacement>> found = applied(rule, rewriting.text(), options);
        if (!found)
            return false;
        rewriting.apply(*found);
    }
    return true;
}

}  // namespace

QString redact(const QString &text)
{
    if (text.isEmpty())
        return text;
    Rewriting rewriting(text, false);
    return rewrite(rewriting) ? rewriting.text() : marker;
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

QList<Stretch> sensitiveStretches(const QString &text)
{
    if (text.isEmpty())
        return {};
    Rewriting rewriting(text, true);
    if (!rewrite(rewriting))
        return {{0, text.size()}};
    return rewriting.stretches();
}

QString redactKnown(const QString &text, const QStringList &secrets)
{
    QString result = text;
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            result.replace(secret, marker);
    }
    return result;
}

}  // namespace RunbookSensitiveRedactor
