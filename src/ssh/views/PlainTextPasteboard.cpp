/*
 * Writes and reads the system clipboard as plain text through QGuiApplication, which must exist
 * before either call.
 */
#include "ssh/views/PlainTextPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace PlainTextPasteboard {

void write(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

std::optional<QString> read()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // A clipboard holding only an image, for example, ends here.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

}  // namespace PlainTextPasteboard
