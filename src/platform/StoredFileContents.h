#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a stored file read whole, up to a stated size. A file beyond the size is
// refused unread (and so is anything but a regular file: a FIFO would block the reader), so
// a damaged or hostile file costs neither the time nor the memory its size would.
struct StoredFileContents {
    bool exists = false;
    QByteArray bytes;
    // Set when the file exists but was not read: why, for the log line.
    QString error;

    // Reads `path`, refusing it when it holds more than `maximumBytes`.
    static StoredFileContents read(const QString &path, qint64 maximumBytes);
};
