/*
 * Cuts the text of a JSON array into runs of elements that can be parsed one by one. The
 * constructor scans the bytes once and records where each piece begins and ends; `elements` later
 * parses a single piece. Where the scan meets a layout it cannot cut, it falls back to one piece
 * holding the whole text.
 */
#include "platform/JsonArrayPieces.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool isBlank(char unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r'; }

// How many characters are looked at between two looks at the stop flag.
constexpr qsizetype stopCheckInterval = 1 << 16;

}  // namespace

JsonArrayPieces::JsonArrayPieces(const QByteArray &utf8, qsizetype elementsPerPiece, const std::atomic<bool> *stop)
    : m_text(utf8)
{
    // The marks looked for are ASCII, which no byte of a longer UTF-8 sequence is.
    const char *units = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype first = 0;
    while (first < size && isBlank(units[first]))
        ++first;
    qsizetype last = size;
    while (last > first && isBlank(units[last - 1]))
        --last;
    // Replaces pieces already recorded, so it can be called midway through the scan.
    const auto whole = [this, size] {
        m_begins = {0};
        m_ends = {size};
        m_cut = false;
    };
    if (last - first < 2 || units[first] != '[' || units[last - 1] != ']') {
        whole();
        return;
    }
    // A piece of nothing would read as an empty array where the text has an empty element.
    const auto blank = [units](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at) {
            if (!isBlank(units[at]))
                return false;
        }
        return true;
    };
    // Between the brackets: the commas outside texts and inside no other value end elements.
    int depth = 0;
    qsizetype elements = 0;
    qsizetype pieceBegin = first + 1;
    qsizetype nextStopCheck = first + stopCheckInterval;
    for (qsizetype at = first + 1; at < last - 1; ++at) {
        // Skipping a long text can carry `at` past the mark, so this tests for reaching it, not
        // for equality.
        if (at >= nextStopCheck) {
            if (stop && *stop) {
                m_begins.clear();
                m_ends.clear();
                return;
            }
            nextStopCheck = at + stopCheckInterval;
        }
        switch (units[at]) {
        case '"':
            // Commas and brackets inside a text are not structure. A backslash skips the next
            // byte, so \" does not end the text.
            for (++at; at < last - 1 && units[at] != '"'; ++at) {
                if (units[at] == '\\')
                    ++at;
            }
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            // The outer bracket closed early, as in "[1],[2]": this is not one array.
            if (--depth < 0) {
                whole();
                return;
            }
            break;
        case ',':
            // `elementsPerPiece` must not be zero. With 2, "[1,2,3,4,5]" is cut at every second
            // comma into "1,2", "3,4" and "5"; the comma at a cut belongs to neither piece.
            if (depth == 0 && ++elements % elementsPerPiece == 0) {
                if (blank(pieceBegin, at)) {
                    whole();
                    return;
                }
                m_begins.append(pieceBegin);
                m_ends.append(at);
                pieceBegin = at + 1;
            }
            break;
        default:
            break;
        }
    }
    // "[1,2,]" cut after 2 would end in a blank piece and hide the stray comma. "[]" has no commas
    // and stays one empty piece.
    if (depth != 0 || (elements > 0 && blank(pieceBegin, last - 1))) {
        whole();
        return;
    }
    m_begins.append(pieceBegin);
    m_ends.append(last - 1);
    m_cut = true;
}

// `index` must be below `count()`, which is 0 after a stopped scan.
std::optional<QJsonArray> JsonArrayPieces::elements(qsizetype index) const
{
    const QByteArrayView inside = QByteArrayView(m_text).sliced(m_begins.at(index), m_ends.at(index) - m_begins.at(index));
    // A cut piece lost the outer brackets, so they are put back to make it an array of its own.
    const QByteArray piece = m_cut ? '[' + inside.toByteArray() + ']' : m_text;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(piece, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}
