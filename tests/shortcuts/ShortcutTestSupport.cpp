/*
 * Gives the shortcut tests a private store folder, a record of logged messages and ready-made
 * shortcuts. The folder object redirects TerminalShortcutStore for as long as it lives and lifts
 * the override at its end. The log capture puts its own Qt message handler in front of the
 * previous one. Its lines and that previous handler are file-level state, so one capture may live
 * at a time.
 */
#include "ShortcutTestSupport.h"

#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>

#include <sys/stat.h>

ShortcutFolder::ShortcutFolder()
{
    // path() is a subfolder that is not created here, so a test can see whether the store creates
    // it and with which mode.
    TerminalShortcutStore::setDirectoryOverride(path());
}

ShortcutFolder::~ShortcutFolder()
{
    TerminalShortcutStore::setDirectoryOverride(std::nullopt);
}

QByteArray ShortcutFolder::allBytes() const
{
    QByteArray bytes;
    // The walk starts at the temporary root, not at path(), so files written beside the store's
    // folder are searched as well, hidden ones included.
    QDirIterator files(m_folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

namespace {

QMutex logMutex;
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends before the message is passed on, so the previous handler does not run
        // under logMutex.
        QMutexLocker lock(&logMutex);
        capturedLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

}  // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    capturedLines.clear();
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() { qInstallMessageHandler(previousHandler); }

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return capturedLines;
}

int fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    return int(info.st_mode & 07777);
}

TerminalShortcut recordedWithPassword(const QByteArray &password, const QDateTime &updatedAt)
{
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = QStringLiteral("Elevate");
    shortcut.createdAt = updatedAt.addSecs(-5);
    shortcut.updatedAt = updatedAt;
    shortcut.durationMilliseconds = 5000;
    // The password sits in the transient bytes, with plain bytes and reference empty, because
    // nothing has been sealed yet.
    shortcut.events = {TerminalShortcutEvent(QUuid::createUuid(), 300, "sudo true\r", false, std::nullopt, {}),
                       TerminalShortcutEvent(QUuid::createUuid(), 900, {}, true, std::nullopt, password + "\r")};
    shortcut.hasProtectedInput = true;
    return shortcut;
}

TerminalShortcut plainShortcut(const QString &title, const QDateTime &updatedAt, const QByteArray &bytes)
{
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.createdAt = updatedAt;
    shortcut.updatedAt = updatedAt;
    shortcut.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, bytes, false, std::nullopt, {})};
    return shortcut;
}
