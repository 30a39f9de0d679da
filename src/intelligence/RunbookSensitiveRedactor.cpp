#include "intelligence/RunbookSensitiveRedactor.h"

#include <QList>
#include <QRegularExpression>

namespace RunbookSensitiveRedactor {
namespace {

const QString marker = QStringLiteral("[REDACTED]");

struct Rule {
    QRegularExpression pattern;
    // Literal text and "$1"-style group references; every template writes the marker.
    QString replacement;
};

// The quote-tolerant value shared by the key-value and option rules.
constexpr char quotedValue[] = R"(["']?[^"'\s]+["']?)";
constexpr char secretWords[] = "(?:api[_-]?key|token|secret|password|passwd|pwd)";

QList<Rule> makeRules()
{
    const auto rule = [](const QString &pattern, const QString &replacement) {
        // Unicode properties make \b, \w and \s follow Unicode as the rules are written for.
        return Rule{QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption), replacement};
    };
    const QString value = QString::fromLatin1(quotedValue);
    const QString words = QString::fromLatin1(secretWords);
    return {
        rule(QStringLiteral("(?s)-----BEGIN [A-Z ]*PRIVATE KEY-----.*?-----END [A-Z ]*PRIVATE KEY-----"), marker),
        rule(QStringLiteral("(?i)(authorization:\\s*bearer\\s+)[A-Za-z0-9._~+/=-]+"), QStringLiteral("$1") + marker),
        rule(QStringLiteral("(?i)\\b(") + words + QStringLiteral("\\s*[:=]\\s*)") + value, QStringLiteral("$1") + marker),
        rule(QStringLiteral("(?i)(^|\\s)(--") + words + QStringLiteral("(?:=|\\s+))") + value,
             QStringLiteral("$1$2") + marker),
        rule(QStringLiteral("(?i)\\b([a-z][a-z0-9+.-]*://[^/\\s:@]+:)[^@\\s/]+(@)"),
             QStringLiteral("$1") + marker + QStringLiteral("$2")),
        rule(QStringLiteral("\\bAKIA[A-Z0-9]{16}\\b"), marker),
        rule(QStringLiteral("\\bASIA[A-Z0-9]{16}\\b"), marker),
        rule(QStringLiteral("\\bgh[pousr]_[A-Za-z0-9_]{20,}\\b"), marker),
        rule(QStringLiteral("\\bgithub_pat_[A-Za-z0-9_]{20,}\\b"), marker),
        rule(QStringLiteral("\\bsk-[A-Za-z0-9_-]{20,}\\b"), marker),
        rule(QStringLiteral("\\b[sr]k_(?:live|test)_[A-Za-z0-9]{16,}\\b"), marker),
        rule(QStringLiteral("\\bAIza[A-Za-z0-9_-]{35}\\b"), marker),
        rule(QStringLiteral("\\bnpm_[A-Za-z0-9]{36}\\b"), marker),
        rule(QStringLiteral("(?i)\\b(xox[baprs]-[A-Za-z0-9-]{20,})\\b"), marker),
        rule(QStringLiteral("\\beyJ[A-Za-z0-9_-]{10,}\\.[A-Za-z0-9_-]{10,}\\.[A-Za-z0-9_-]{10,}\\b"), marker),
    };
}

const QList<Rule> &rules()
{
    // A function-local static is built once, also when several threads arrive together.
    static const QList<Rule> list = [] {
        QList<Rule> made = makeRules();
        for (Rule &rule : made)
            rule.pattern.optimize();
        return made;
    }();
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

// note: engine-limit. A search that stops for the engine's own limits (not for want of a
// match) could leave a secret in place; the whole text is masked instead.
std::optional<QString> applied(const Rule &rule, const QString &text)
{
    QString out;
    bool matched = false;
    qsizetype copied = 0;
    qsizetype offset = 0;
    while (offset <= text.size()) {
        const QRegularExpressionMatch match = rule.pattern.match(text, offset);
        if (!match.isValid())
            return std::nullopt;
        if (!match.hasMatch())
            break;
        matched = true;
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += expanded(rule.replacement, match);
        copied = match.capturedEnd();
        // An empty match cannot happen with these rules; step on anyway rather than loop.
        offset = match.capturedLength() > 0 ? copied : copied + 1;
    }
    if (!matched)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace

QString redact(const QString &text)
{
    QString current = text;
    for (const Rule &rule : rules()) {
        if (current.isEmpty())
            break;
        const std::optional<QString> next = applied(rule, current);
        if (!next)
            return marker;
        current = *next;
    }
    return current;
}

bool containsSensitiveData(const QString &text)
{
    if (text.isEmpty())
        return false;
    return redact(text) != text;
}

}  // namespace RunbookSensitiveRedactor
