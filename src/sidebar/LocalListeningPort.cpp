/*
 * Derives what the list needs from one port's stored fields, its key, its local address and the
 * text a search runs over, computing each anew on every call.
 */
#include "sidebar/LocalListeningPort.h"

#include "records/TerminalPathText.h"

#include <QRegularExpression>

QString LocalListeningPort::id() const
{
    return QString::number(pid) + QLatin1Char('-') + protocolName + QLatin1Char('-') + endpoint;
}

std::optional<QUrl> LocalListeningPort::url() const
{
    const QUrl address(QStringLiteral("http://127.0.0.1:") + QString::number(port), QUrl::StrictMode);
    if (!address.isValid() || address.port() < 0)
        return std::nullopt;
    return address;
}

QStringList LocalListeningPort::searchableFields() const
{
    QStringList fields{QString::number(pid), command, protocolName, endpoint, QString::number(port)};
    if (serviceName)
        fields.append(*serviceName);
    if (workingDirectory) {
        fields.append(*workingDirectory);
        fields.append(TerminalPathText::lastPathComponent(*workingDirectory));
    }
    return fields;
}

bool LocalListeningPort::matchesSearch(const QString &search) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList terms = search.split(blanks, Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return true;
    QStringList present = searchableFields();
    present.removeAll(QString());
    // Terms hold no white space, so the line breaks between fields keep a term from matching
    // across two of them: pid 80 followed by command "00x" is not found by "8000".
    const QString haystack = present.join(QLatin1Char('\n'));
    for (const QString &term : terms) {
        if (!haystack.contains(term, Qt::CaseInsensitive))
            return false;
    }
    return true;
}
