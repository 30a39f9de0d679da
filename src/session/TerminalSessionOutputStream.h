#pragma once

#include "session/TerminalOutputTail.h"
#include "session/TerminalOutputTextFilter.h"
#include "session/TerminalShellIntegrationEvent.h"
#include "session/TerminalShellIntegrationParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The part of a tab's output bookkeeping that needs only the bytes: it finds the shell's
// reports, turns the output between them into plain text, and works out what that text
// does to a running command's tail. It holds nothing of the session's, so it can read the
// output on whichever thread parses it (one thread at a time); the session then applies the
// pieces in order (TerminalSession::applyOutput).
class TerminalSessionOutputStream
{
public:
    // The output up to a report, or up to the end of what was read, and the report.
    struct Piece {
        // The plain text (escape sequences removed, line edits kept).
        QString text;
        // The part of it written on the main screen: a command's output tail is built from
        // it, as a full-screen program's drawing is no text written in order.
        QString mainScreenText;
        // Whether the output stood on the alternate screen at the piece's end, and how often it
        // asked for that screen so far.
        bool onAlternateScreen = false;
        quint64 alternateScreenRequests = 0;
        // The paste frame at the piece's end: on, and how often the output switched it on.
        bool pasteFrame = false;
        quint64 pasteFrameRequests = 0;
        // The main screen's text splits at its first line feed: before it, the rest of the
        // line a tail ends with; from it on, the tail of the lines, built here.
        qsizetype lineFeedAt = 0;
        TerminalOutputTail lines;
        std::optional<TerminalShellIntegrationEvent> report;

        QStringView restOfLine() const { return QStringView(mainScreenText).first(lineFeedAt); }
    };

    // A stream for a launch whose reports carry `nonce`; a split report or character is
    // read whole from the next run.
    void restart(const QByteArray &nonce);
    QList<Piece> read(QByteArrayView bytes);

private:
    // `next` is the report that follows the bytes, if one does.
    void addText(QList<Piece> &pieces, QByteArrayView bytes, const TerminalShellIntegrationEvent *next);

    void noteModes(Piece &piece) const;

    TerminalShellIntegrationParser m_parser;
    TerminalOutputTextFilter m_filter;
    bool m_lastPieceOnAlternateScreen = false;
    quint64 m_lastPieceModeRequests = 0;
    // The end of the main screen's text that may be the start of the shell's line-end mark
    // (see TerminalSessionOutputStream.cpp): held until what follows it shows what it is.
    QString m_heldMainScreenText;
};
