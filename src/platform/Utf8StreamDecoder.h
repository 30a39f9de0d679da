#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes UTF-8 that arrives in pieces cut anywhere. A character cut off at the end of one
// piece is held back whole and decoded with the bytes after it, so the text reads the same
// however the stream was cut, broken characters included (each becomes U+FFFD). Qt's own
// stateful decoder, meeting a cut-off character followed by a byte that cannot continue it,
// drops that byte as well.
class Utf8StreamDecoder
{
public:
    QString decode(QByteArrayView bytes);
    // Forgets a character held back.
    void reset() { m_unfinished.clear(); }

private:
    QByteArray m_unfinished;
};
