/*
 * Turns a typed search into filters and words, and tests command blocks against the result.
 * Parsing looks each filter value up in one of the three tables below and keeps the enum members
 * it finds in sets, so repeated values and synonyms collapse into one. Whatever the tables do not
 * know stays a text term in its original spelling. Matching checks the sets first and the text
 * last, and it folds the terms on each call, since the query stores them unfolded.
 */
#include "intelligence/TerminalCommandQuery.h"

#include "intelligence/TextFolding.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Level = TerminalCommandRiskLevel;
using State = TerminalCommandLifecycleState;
using Confidence = TerminalCommandBoundaryConfidence;

// Decides in matches() which comparison is used. An empty text counts as ASCII.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Keys must be lower case with underscores, because parse() brings a value into that form before
// the lookup; a key with a capital or a hyphen could not be found.
const QHash<QString, Level> &riskValues()
{
    static const QHash<QString, Level> values{
        {QStringLiteral("read_only"), Level::readOnly}, {QStringLiteral("readonly"), Level::readOnly},
        {QStringLiteral("read"), Level::readOnly},      {QStringLiteral("mutating"), Level::mutating},
        {QStringLiteral("mutation"), Level::mutating},  {QStringLiteral("write"), Level::mutating},
        {QStringLiteral("dangerous"), Level::dangerous}, {QStringLiteral("danger"), Level::dangerous},
        {QStringLiteral("destructive"), Level::dangerous}, {QStringLiteral("unknown"), Level::unknown},
        {QStringLiteral("unclear"), Level::unknown},
    };
    return values;
}

// Here "unknown" maps to completedUnknownStatus, whereas in the risk table it is a level of its
// own.
const QHash<QString, State> &stateValues()
{
    static const QHash<QString, State> values{
        {QStringLiteral("running"), State::running},
        {QStringLiteral("succeeded"), State::succeeded},
        {QStringLiteral("success"), State::succeeded},
        {QStringLiteral("ok"), State::succeeded},
        {QStringLiteral("failed"), State::failed},
        {QStringLiteral("failure"), State::failed},
        {QStringLiteral("error"), State::failed},
        {QStringLiteral("interrupted"), State::interrupted},
        {QStringLiteral("interrupt"), State::interrupted},
        {QStringLiteral("superseded"), State::superseded},
        {QStringLiteral("completed_unknown_status"), State::completedUnknownStatus},
        {QStringLiteral("unknown"), State::completedUnknownStatus},
    };
    return values;
}

const QHash<QString, Confidence> &boundaryValues()
{
    static const QHash<QString, Confidence> values{
        {QStringLiteral("high"), Confidence::high},
        {QStringLiteral("medium"), Confidence::medium},
        {QStringLiteral("med"), Confidence::medium},
        {QStringLiteral("low"), Confidence::low},
    };
    return values;
}

// Adds the value's member to the set when the value is in the table.
template <typename E>
bool take(const QHash<QString, E> &table, const QString &value, QSet<E> &set)
{
    const auto found = table.constFind(value);
    if (found == table.constEnd())
        return false;
    set.insert(*found);
    return true;
}

}  // namespace

TerminalCommandQuery TerminalCommandQuery::parse(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    TerminalCommandQuery query;
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts)) {
        // Only the first colon separates: "state:failed:x" gives the value "failed:x", which is
        // not in the table, so the whole word is searched as text.
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            query.textTerms.append(word);
            continue;
        }
        const QString key = word.left(colon).toLower();
        QString value = word.mid(colon + 1).toLower();
        // "risk:Read-Only" arrives here as "read-only" and becomes "read_only", a key of the risk
        // table. Only this copy changes; the word keeps its spelling for the text terms.
        value.replace(QLatin1Char('-'), QLatin1Char('_'));
        bool filtered = false;
        if (!value.isEmpty()) {
            if (key == QLatin1String("risk") || key == QLatin1String("risk_level"))
                filtered = take(riskValues(), value, query.riskLevels);
            else if (key == QLatin1String("state") || key == QLatin1String("lifecycle")
                     || key == QLatin1String("lifecycle_state"))
                filtered = take(stateValues(), value, query.lifecycleStates);
            else if (key == QLatin1String("boundary") || key == QLatin1String("boundary_confidence"))
                filtered = take(boundaryValues(), value, query.boundaryConfidences);
        }
        if (!filtered)
            query.textTerms.append(word);
    }
    return query;
}

bool TerminalCommandQuery::isEmpty() const
{
    return textTerms.isEmpty() && riskLevels.isEmpty() && lifecycleStates.isEmpty() && boundaryConfidences.isEmpty();
}

// Filter words are not part of the result, and a run of white space comes out as one blank.
std::optional<QString> TerminalCommandQuery::joinedTextTerms() const
{
    if (textTerms.isEmpty())
        return std::nullopt;
    return textTerms.join(QLatin1Char(' '));
}

bool TerminalCommandQuery::matches(const TerminalCommandBlock &block) const
{
    // An empty set means the filter was not given, so it lets every block pass. These tests run
    // before the searchable text is fetched and folded.
    if (!riskLevels.isEmpty() && !riskLevels.contains(block.riskAssessment().level))
        return false;
    if (!lifecycleStates.isEmpty() && !lifecycleStates.contains(block.lifecycleState()))
        return false;
    if (!boundaryConfidences.isEmpty() && !boundaryConfidences.contains(block.boundaryConfidence()))
        return false;
    if (textTerms.isEmpty())
        return true;
    // Most output is plain ASCII: it is searched in place, ignoring case, without a folded copy.
    const QString searchable = block.searchableFields();
    const bool ascii = isAscii(searchable);
    const QString foldedText = ascii ? QString() : TextFolding::folded(searchable);
    for (const QString &term : textTerms) {
        const QString wanted = TextFolding::folded(term);
        // The term is tested after folding, so one whose accents folding removes can still match
        // plain text; one that stays non-ASCII cannot occur in an ASCII text and fails without a
        // search.
        const bool found = ascii ? isAscii(wanted) && searchable.contains(wanted, Qt::CaseInsensitive)
                                 : foldedText.contains(wanted);
        if (!found)
            return false;
    }
    return true;
}

qsizetype TerminalCommandQuery::occurrenceCount(const QString &text, const QString &phrase)
{
    const QString wanted = TextFolding::folded(phrase);
    // An empty phrase would be found at the same position for ever, since the loop below advances
    // by the phrase's length.
    if (wanted.isEmpty())
        return 0;
    const QString haystack = TextFolding::folded(text);
    qsizetype count = 0;
    // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, which gives 2.
    for (qsizetype at = haystack.indexOf(wanted); at >= 0; at = haystack.indexOf(wanted, at + wanted.size()))
        ++count;
    return count;
}
