/*
 * Builds one-line failure messages and writes them as Qt warnings, with both failure helpers
 * passing through line() for flattening.
 */
#include "platform/Log.h"

#include <QDebug>

namespace Log {

void loadFailed(const QString &product, const QString &subject, const QString &description)
{
    line(product + QLatin1Char(' ') + subject + QStringLiteral(" load failed: ") + description);
}

void saveFailed(const QString &product, const QString &subject, const QString &description)
{
    line(product + QLatin1Char(' ') + subject + QStringLiteral(" save failed: ") + description);
}

void line(const QString &text)
{
    // Keep a logged value on one line whatever it carries.
    QString flat = text;
    // Each character is replaced singly, so a CR LF pair leaves two spaces.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Without noquote() the QString would be logged in quotes and escaped.
    qWarning().noquote() << flat;
}

}  // namespace Log
