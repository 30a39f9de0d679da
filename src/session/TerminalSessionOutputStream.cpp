#include "session/TerminalSessionOutputStream.h"

#include <optional>
#include <utility>

namespace {

// note: line-end-mark. Before it reports a command's end, zsh (PROMPT_SP) draws a mark w cells
// wide, blanks to the screen's edge, a carriage return, w blanks and a carriage return: where
// the output did not end its line the mark stays behind it and the prompt starts on a new row,
// else the blanks wipe the mark out. That is the shell's drawing, not the command's output: what
// it leaves of the output is what stood before its mark.
constexpr qsizetype widestMark = 16;
// Longer than a row of any real screen.
constexpr qsizetype longestClearing = 4096;

qsizetype blanksBefore(QStringView text, qsizetype end)
{
    qsizetype at = end;
    while (at > 0 && text.at(at - 1) == u' ')
        --at;
    return end - at;
}

// When the text ends with a mark's clearing ("<blanks>\r<w blanks>\r", w at most as many
// as the blanks before), where the clearing starts and w.
std::optional<std::pair<qsizetype, qsizetype>> markClearing(QStringView text)
{
    if (!text.endsWith(u'\r'))
        return std::nullopt;
    const qsizetype width = blanksBefore(text, text.size() - 1);
    const qsizetype firstReturn = text.size() - 2 - width;
    if (width > widestMark || firstReturn < 0 || text.at(firstReturn) != u'\r')
        return std::nullopt;
    const qsizetype blanks = blanksBefore(text, firstReturn);
    if (blanks == 0 || blanks < width)
        return std::nullopt;
    return std::pair(firstReturn - blanks, width);
}

// Where the end of the text may be a mark's clearing cut short (blanks, then perhaps a
// carriage return, blanks and a carriage return); the text's size where it cannot be.
qsizetype possibleClearingStart(QStringView text)
{
    qsizetype at = text.size();
    if (at > 0 && text.at(at - 1) == u'\r')
        --at;
    const qsizetype blanks = blanksBefore(text, at);
    at -= blanks;
    qsizetype start = blanks > 0 ? at : text.size();
    if (at > 0 && text.at(at - 1) == u'\r' && blanksBefore(text, at - 1) > 0)
        start = at - 1 - blanksBefore(text, at - 1);
    return text.size() - start <= longestClearing ? start : text.size();
}

}  // namespace

void TerminalSessionOutputStream::restart(const QByteArray &nonce)
{
    m_parser = TerminalShellIntegrationParser(nonce);
    m_filter = TerminalOutputTextFilter();
    m_lastPieceOnAlternateScreen = false;
    m_lastPieceModeRequests = 0;
    m_heldMainScreenText.clear();
}

void TerminalSessionOutputStream::noteModes(Piece &piece) const
{
    piece.onAlternateScreen = m_filter.isOnAlternateScreen();
    piece.alternateScreenRequests = m_filter.alternateScreenRequests();
    piece.pasteFrame = m_filter.isPasteFrameOn();
    piece.pasteFrameRequests = m_filter.pasteFrameRequests();
}

QList<TerminalSessionOutputStream::Piece> TerminalSessionOutputStream::read(QByteArrayView bytes)
{
    QList<Piece> pieces;
    QList<qsizetype> ends;
    const QList<TerminalShellIntegrationEvent> reports = m_parser.feed(bytes, &ends);
    qsizetype from = 0;
    for (qsizetype i = 0; i < reports.size(); ++i) {
        addText(pieces, bytes.sliced(from, ends.at(i) - from), &reports.at(i));
        from = ends.at(i);
        if (pieces.isEmpty() || pieces.last().report) {
            pieces.append(Piece{});
            noteModes(pieces.last());
        }
        pieces.last().report = reports.at(i);
    }
    addText(pieces, bytes.sliced(from), nullptr);
    return pieces;
}

void TerminalSessionOutputStream::addText(QList<Piece> &pieces, QByteArrayView bytes,
                                          const TerminalShellIntegrationEvent *next)
{
    if (bytes.isEmpty() && m_heldMainScreenText.isEmpty())
        return;
    Piece piece;
    if (!bytes.isEmpty())
        piece.text = m_filter.filter(bytes, &piece.mainScreenText);
    noteModes(piece);
    piece.mainScreenText.prepend(std::exchange(m_heldMainScreenText, {}));
    if (next && next->kind == TerminalShellIntegrationEvent::Kind::commandFinished) {
        // The mark's clearing goes, and backspaces take the mark back from the line.
        if (const auto clearing = markClearing(piece.mainScreenText)) {
            piece.mainScreenText.truncate(clearing->first);
            piece.mainScreenText.append(QString(clearing->second, QLatin1Char('\b')));
        }
    } else if (!next) {
        const qsizetype held = possibleClearingStart(piece.mainScreenText);
        m_heldMainScreenText = piece.mainScreenText.sliced(held);
        piece.mainScreenText.truncate(held);
    }
    // A piece without text still tells when a full-screen program left its screen, or when a
    // program asked for a mode (a line editor frames pastes last, once its prompt is drawn).
    const bool switched = std::exchange(m_lastPieceOnAlternateScreen, piece.onAlternateScreen) != piece.onAlternateScreen;
    const quint64 requests = piece.alternateScreenRequests + piece.pasteFrameRequests;
    const bool asked = std::exchange(m_lastPieceModeRequests, requests) != requests;
    if (piece.text.isEmpty() && piece.mainScreenText.isEmpty() && !switched && !asked)
        return;
    piece.lineFeedAt = piece.mainScreenText.indexOf(QLatin1Char('\n'));
    if (piece.lineFeedAt < 0)
        piece.lineFeedAt = piece.mainScreenText.size();
    else
        piece.lines.append(QStringView(piece.mainScreenText).sliced(piece.lineFeedAt));
    pieces.append(std::move(piece));
}
