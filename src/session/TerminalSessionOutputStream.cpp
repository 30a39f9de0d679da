#include "session/TerminalSessionOutputStream.h"

void TerminalSessionOutputStream::restart(const QByteArray &nonce)
{
    m_parser = TerminalShellIntegrationParser(nonce);
    m_filter = TerminalOutputTextFilter();
}

QList<TerminalSessionOutputStream::Piece> TerminalSessionOutputStream::read(QByteArrayView bytes)
{
    QList<Piece> pieces;
    QList<qsizetype> ends;
    const QList<TerminalShellIntegrationEvent> reports = m_parser.feed(bytes, &ends);
    qsizetype from = 0;
    for (qsizetype i = 0; i < reports.size(); ++i) {
        addText(pieces, bytes.sliced(from, ends.at(i) - from));
        from = ends.at(i);
        if (pieces.isEmpty() || pieces.last().report)
            pieces.append(Piece{});
        pieces.last().report = reports.at(i);
    }
    addText(pieces, bytes.sliced(from));
    return pieces;
}

void TerminalSessionOutputStream::addText(QList<Piece> &pieces, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    Piece piece;
    piece.text = m_filter.filter(bytes);
    if (piece.text.isEmpty())
        return;
    piece.lineFeedAt = piece.text.indexOf(QLatin1Char('\n'));
    if (piece.lineFeedAt < 0)
        piece.lineFeedAt = piece.text.size();
    else
        piece.lines.append(QStringView(piece.text).sliced(piece.lineFeedAt));
    pieces.append(std::move(piece));
}
