#pragma once

#include "session/TerminalFileTransferProgress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reads a transfer tool's standard error for progress: the newest status line (tools rewrite
// it in place with carriage returns), a percentage or "done/total" figures in it, and the
// file name the tool announced last ("Sending: …", "Receiving: …"). Belongs to one transfer;
// used from one thread at a time.
class ZModemProgressParser
{
public:
    static constexpr qsizetype maxBufferedTextLength = 8192;

    // Nothing when the text holds no line with content yet.
    std::optional<TerminalFileTransferProgress> consume(const QByteArray &data);

    // The last path component after "Sending:" (else "Receiving:") in a status line.
    static std::optional<QString> announcedFileName(const QString &statusLine);
    // The lines of the text kept, cleaned as status lines are, without empty ones.
    QStringList messageLines() const;

private:
    QString m_bufferedText;
    std::optional<QString> m_lastFileName;
};
