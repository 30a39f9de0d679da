#include "host/ZModemToolFailure.h"

#include "platform/L10n.h"

namespace ZModemToolFailure {

namespace {

// Progress and bookkeeping lines, and the tool's note of the signal it was ended with: none
// of them says what went wrong.
bool isProgressLine(const QString &line)
{
    static const QStringList starts{QStringLiteral("Bytes received"), QStringLiteral("Bytes Sent"),
                                    QStringLiteral("Receiving:"),     QStringLiteral("Sending:"),
                                    QStringLiteral("Transfer complete"), QStringLiteral("Retry"),
                                    QStringLiteral("rz ready"),        QStringLiteral("rz waiting")};
    for (const QString &start : starts)
        if (line.startsWith(start, Qt::CaseInsensitive))
            return true;
    return line.contains(QLatin1String("caught signal"));
}

}  // namespace

QString reason(const QStringList &messages, qint32 exitStatus)
{
    // The receiving tool's word for a name with ".." in it or an absolute one.
    for (const QString &line : messages) {
        if (line.contains(QLatin1String("Security Violation"), Qt::CaseInsensitive))
            return L10n::string(QStringLiteral("file_transfer.error.unsafe_remote_name"));
    }
    for (auto line = messages.crbegin(); line != messages.crend(); ++line) {
        if (isProgressLine(*line))
            continue;
        // The tool names itself ("rz: ..."); the words after it are what it said.
        QString said = *line;
        if (const qsizetype colon = said.indexOf(QLatin1Char(':')); colon > 0 && colon <= 3)
            said = said.mid(colon + 1).trimmed();
        if (!said.isEmpty())
            return L10n::format(QStringLiteral("file_transfer.error.tool_said"), said, exitStatus);
    }
    return L10n::format(QStringLiteral("file_transfer.error.local_exit"), exitStatus);
}

}  // namespace ZModemToolFailure
