#include "text/SoftWrappedRows.h"

#include "text/RunbookSensitiveRedactor.h"

#include <QStringList>

#include <algorithm>

namespace {

// A wrapped row as shown: its blanks at the end are no text of its own.
QString withoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.first(end).toString();
}

// Where the cuts of `line` fall in `masked`, its masked form. Masking replaces a few stretches
// of the line, so the text before the first of them and after the last is the same in both:
// cuts there keep their place (counted from the line's end after the stretches); cuts between
// stay at their offset, held within that middle. A cut never parts a surrogate pair.
QList<qsizetype> movedCuts(const QString &line, const QString &masked, const QList<qsizetype> &cuts)
{
    const qsizetype shorter = std::min(line.size(), masked.size());
    qsizetype prefix = 0;
    while (prefix < shorter && line.at(prefix) == masked.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && line.at(line.size() - 1 - suffix) == masked.at(masked.size() - 1 - suffix))
        ++suffix;
    QList<qsizetype> moved;
    qsizetype previous = 0;
    for (const qsizetype cut : cuts) {
        qsizetype at = cut;
        if (cut >= line.size() - suffix && cut > prefix)
            at = cut - line.size() + masked.size();
        else if (cut > prefix)
            at = std::clamp(cut, prefix, masked.size() - suffix);
        if (at > 0 && at < masked.size() && masked.at(at - 1).isHighSurrogate() && masked.at(at).isLowSurrogate())
            --at;
        previous = std::max(previous, at);
        moved.append(previous);
    }
    return moved;
}

}  // namespace

SoftWrappedRows::SoftWrappedRows(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        m_rows.append({line, false});
}

SoftWrappedRows::SoftWrappedRows(QList<Row> rows, qsizetype leadingRows)
    : m_rows(std::move(rows))
    , m_leadingRows(std::clamp<qsizetype>(leadingRows, 0, m_rows.size()))
{
}

QString SoftWrappedRows::text() const
{
    QStringList shown;
    for (qsizetype i = m_leadingRows; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        shown.append(row.wrapped ? withoutTrailingBlanks(row.text) : row.text);
    }
    return shown.join(QLatin1Char('\n'));
}

QString SoftWrappedRows::maskedText() const
{
    QStringList shown;
    qsizetype first = 0;
    while (first < m_rows.size()) {
        qsizetype last = first;
        while (last + 1 < m_rows.size() && m_rows.at(last).wrapped)
            ++last;
        // Rows first to last are one line: masked whole, then cut where its rows met.
        QString line;
        QList<qsizetype> cuts;
        for (qsizetype i = first; i <= last; ++i) {
            line += m_rows.at(i).text;
            if (i < last)
                cuts.append(line.size());
        }
        const QString masked =
            RunbookSensitiveRedactor::redact(RunbookSensitiveRedactor::redactKnown(line, m_knownSecrets));
        cuts = movedCuts(line, masked, cuts);
        cuts.append(masked.size());
        qsizetype start = 0;
        for (qsizetype i = first; i <= last; ++i) {
            const qsizetype end = cuts.at(i - first);
            const QStringView piece = QStringView(masked).sliced(start, end - start);
            if (i >= m_leadingRows)
                shown.append(i < last ? withoutTrailingBlanks(piece) : piece.toString());
            start = end;
        }
        first = last + 1;
    }
    return shown.join(QLatin1Char('\n'));
}
