#include "platform/JsonArrayPieces.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool isBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

}  // namespace

JsonArrayPieces::JsonArrayPieces(const QByteArray &text, qsizetype elementsPerPiece)
    : m_text(text)
{
    const char *bytes = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && isBlank(bytes[first]))
        ++first;
    qsizetype last = size;
    while (last > first && isBlank(bytes[last - 1]))
        --last;
    const auto whole = [this, size] {
        m_begins = {0};
        m_ends = {size};
        m_cut = false;
    };
    if (last - first < 2 || bytes[first] != '[' || bytes[last - 1] != ']') {
        whole();
        return;
    }
    // A piece of nothing would read as an empty array where the text has an empty element.
    const auto blank = [bytes](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at) {
            if (!isBlank(bytes[at]))
                return false;
        }
        return true;
    };
    // Between the brackets: the commas outside texts and inside no other value end elements.
    int depth = 0;
    qsizetype elements = 0;
    qsizetype pieceBegin = first + 1;
    for (qsizetype at = first + 1; at < last - 1; ++at) {
        switch (bytes[at]) {
        case '"':
            for (++at; at < last - 1 && bytes[at] != '"'; ++at) {
                if (bytes[at] == '\\')
                    ++at;
            }
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (--depth < 0) {
                whole();
                return;
            }
            break;
        case ',':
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
    if (depth != 0 || (elements > 0 && blank(pieceBegin, last - 1))) {
        whole();
        return;
    }
    m_begins.append(pieceBegin);
    m_ends.append(last - 1);
    m_cut = true;
}

std::optional<QJsonArray> JsonArrayPieces::elements(qsizetype index) const
{
    const QByteArrayView inside(m_text.constData() + m_begins.at(index), m_ends.at(index) - m_begins.at(index));
    QByteArray piece;
    if (m_cut) {
        piece.reserve(inside.size() + 2);
        piece += '[';
        piece += inside;
        piece += ']';
    } else {
        piece = m_text;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(piece, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}
