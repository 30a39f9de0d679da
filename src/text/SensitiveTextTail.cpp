#include "text/SensitiveTextTail.h"

#include "text/RunbookSensitiveRedactor.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace SensitiveTextTail {
namespace {

// How much text before a cut at a line start is masked to see whether a secret spans it: more
// than the lines of a secret written over several (a private key's run to a few thousand).
constexpr qsizetype linesBefore = 8192;
// Inside a line, the line is masked from its start, so a long value keeps its name; but no
// further back than this, so a line of megabytes costs no more than its end.
constexpr qsizetype lineBefore = 65536;
// How much text after a cut is masked first, until the secret that spans the cut ends.
constexpr qsizetype after = 1024;

// The first line start at or after `at`; `at` itself when no line starts after it.
qsizetype lineStartFrom(const QString &text, qsizetype at)
{
    if (at == 0 || text.at(at - 1) == QLatin1Char('\n'))
        return at;
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), at);
    return lineFeed >= 0 && lineFeed + 1 < text.size() ? lineFeed + 1 : at;
}

// Where masking starts to see the secrets around `at`.
qsizetype maskedFrom(const QString &text, qsizetype at)
{
    if (at == 0 || text.at(at - 1) == QLatin1Char('\n'))
        return std::max<qsizetype>(0, at - linesBefore);
    const qsizetype floor = std::max<qsizetype>(0, at - lineBefore);
    const qsizetype lineFeed = text.lastIndexOf(QLatin1Char('\n'), at - 1);
    return std::max(floor, lineFeed + 1);
}

// `at`, or the end of the secret that spans it.
qsizetype pastSecrets(const QString &text, qsizetype at)
{
    const qsizetype from = maskedFrom(text, at);
    // The stretch masked after the cut doubles, so a secret of any length costs a few times its own.
    for (qsizetype reach = after;; reach *= 2) {
        const qsizetype to = std::min(text.size(), at + reach);
        const QList<RunbookSensitiveRedactor::Stretch> stretches =
            RunbookSensitiveRedactor::sensitiveStretches(text.sliced(from, to - from));
        const auto spanning = std::find_if(stretches.cbegin(), stretches.cend(), [&](const auto &stretch) {
            return from + stretch.start < at && at < from + stretch.end;
        });
        if (spanning == stretches.cend())
            return at;
        // A secret that runs to the end of what was masked may go on past it.
        if (from + spanning->end < to || to == text.size())
            return from + spanning->end;
    }
}

// `at`, or the next start of a character as the user sees it (read around `at` only: a
// character is a few code points).
qsizetype graphemeStartFrom(const QString &text, qsizetype at)
{
    if (at == 0 || at >= text.size())
        return at;
    const qsizetype from = std::max<qsizetype>(0, at - 64);
    const qsizetype to = std::min(text.size(), at + 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(from, to - from));
    finder.setPosition(at - from);
    if (finder.isAtBoundary())
        return at;
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? to : from + next;
}

}  // namespace

qsizetype start(const QString &text, qsizetype maxCharacters)
{
    const qsizetype size = text.size();
    if (size <= maxCharacters)
        return 0;
    const qsizetype cut = lineStartFrom(text, size - std::max<qsizetype>(0, maxCharacters));
    return graphemeStartFrom(text, pastSecrets(text, cut));
}

QString of(const QString &text, qsizetype maxCharacters) { return text.mid(start(text, maxCharacters)); }

}  // namespace SensitiveTextTail
