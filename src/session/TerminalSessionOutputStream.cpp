#include "session/TerminalSessionOutputStream.h"

#include <utility>

void TerminalSessionOutputStream::restart(const QByteArray &nonce)
{
    m_parser = TerminalShellIntegrationParser(nonce);
    m_filter = TerminalOutputTextFilter();
    m_lastPieceOnAlternateScreen = false;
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
        if (pieces.isEmpty() || pieces.last().report) {
            pieces.append(Piece{});
            pieces.last().onAlternateScreen = m_filter.isOnAlternateScreen();
        }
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
    piece.text = m_filter.filter(bytes, &piece.mainScreenText);
    piece.onAlternateScreen = m_filter.isOnAlternateScreen();
    // A piece without text still tells when a full-screen program left its screen.
    const bool switched = std::exchange(m_lastPieceOnAlternateScreen, piece.onAlternateScreen) != piece.onAlternateScreen;
    if (piece.text.isEmpty() && !switched)
        return;
    piece.lineFeedAt = piece.mainScreenText.indexOf(QLatin1Char('\n'));
    if (piece.lineFeedAt < 0)
        piece.lineFeedAt = piece.mainScreenText.size();
    else
        piece.lines.append(QStringView(piece.mainScreenText).sliced(piece.lineFeedAt));
    pieces.append(std::move(piece));
}
