/*
 * Reads a regular file whole into memory, within a size limit. The type and size are checked on
 * the open descriptor and not on the path, so they belong to the very file that is read. The
 * result tells three cases apart: no file, a file with an error, and a file with its bytes, which
 * are filled in only after a complete read.
 */
#include "platform/StoredFileContents.h"

#include "platform/SystemError.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tooLarge(qint64 maximumBytes)
{
    return QStringLiteral("the file is larger than the %1 bytes it may hold").arg(maximumBytes);
}

}  // namespace

StoredFileContents StoredFileContents::read(const QString &path, qint64 maximumBytes)
{
    StoredFileContents contents;
    // Without blocking: a FIFO put in place of the file must not stop the reader at the open.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Only these two codes mean that there is no file. Any other failure, such as a missing
        // permission, counts as an existing file with an error, so it is not mistaken for absence.
        contents.exists = errno != ENOENT && errno != ENOTDIR;
        if (contents.exists)
            contents.error = systemError(errno);
        return contents;
    }
    contents.exists = true;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        contents.error = systemError(errno);
    } else if (!S_ISREG(info.st_mode)) {
        contents.error = QStringLiteral("it is not a regular file");
    } else if (info.st_size > maximumBytes) {
        contents.error = tooLarge(maximumBytes);
    } else {
        // Up to the bound and one byte more: a file that grew since it was measured is refused too.
        QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype length = 0;
        while (contents.error.isEmpty() && length <= maximumBytes) {
            // The spare byte lets an unchanged file reach its end without growing the buffer. A
            // file measured at 10 bytes under a limit of 15 starts with 11 and can grow to 16,
            // where the sixteenth byte proves it too large.
            if (length == bytes.size())
                bytes.resize(qsizetype(std::min<qint64>(maximumBytes + 1, qint64(bytes.size()) * 2)));
            const ssize_t count = ::read(descriptor, bytes.data() + length, size_t(bytes.size() - length));
            // A signal interrupted the read before it delivered anything, so it is tried again.
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                contents.error = systemError(errno);
            else if (count == 0)
                break;
            else
                length += count;
        }
        if (contents.error.isEmpty() && length > maximumBytes)
            contents.error = tooLarge(maximumBytes);
        if (contents.error.isEmpty()) {
            // Cuts off the part of the buffer that was never filled.
            bytes.truncate(length);
            contents.bytes = std::move(bytes);
        }
    }
    ::close(descriptor);
    return contents;
}
