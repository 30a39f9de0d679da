#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>

#include <atomic>
#include <optional>

// The elements of a JSON array text, read a few hundred at a time: QJsonDocument reads a text
// whole or not at all, and a list of tens of thousands of records takes seconds, which a
// reader that may be told to stop (a quit while the list is read) cannot wait for. The text
// is cut only at the commas between the elements of its outermost array; a text not laid out
// as one array stays one piece, which QJsonDocument then reads, or refuses, whole. A `stop`
// flag set meanwhile ends the looking through, with no pieces.
class JsonArrayPieces
{
public:
    JsonArrayPieces(const QByteArray &utf8, qsizetype elementsPerPiece, const std::atomic<bool> *stop = nullptr);

    qsizetype count() const { return m_ends.size(); }
    // The elements of piece `index`, or nothing when its text is not JSON (then neither is the
    // whole text, unless it holds what the cutting could not follow: read it whole to know).
    std::optional<QJsonArray> elements(qsizetype index) const;

private:
    QByteArray m_text;
    // Where each piece's elements begin and end; with no cuts, the whole text.
    QList<qsizetype> m_begins;
    QList<qsizetype> m_ends;
    bool m_cut = false;
};
