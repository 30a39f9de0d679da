/*
 * Swaps control characters, tabs and line breaks included, for one space each, so the length
 * stays.
 */
#include "host/TerminalStatusText.h"

namespace TerminalStatusText {

QString printable(QStringView text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        clean.append(c.category() == QChar::Other_Control ? QChar(u' ') : c);
    return clean;
}

}  // namespace TerminalStatusText
