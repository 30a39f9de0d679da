/*
 * Works on path text alone, without checking that anything exists on disk.
 */
#include "records/TerminalPathText.h"

#include <QDir>

namespace TerminalPathText {

QString lastPathComponent(QString path)
{
    // Stopping at one character lets "///" shrink to "/" instead of nothing.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    // Without a slash, lastIndexOf gives -1, so the whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString standardizedPath(const QString &path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    if (expanded.isEmpty())
        return expanded;
    return QDir::cleanPath(expanded);
}

}  // namespace TerminalPathText
