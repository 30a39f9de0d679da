#include "preferences/AppIconManager.h"

#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace AppIconManager {
namespace {

// Puts the image where the desktop's icon lookup finds it before any installed copy. Written
// only when it differs, so a start with an unchanged choice touches nothing.
void installDesktopIcon(const QByteArray &image)
{
    const QString path = desktopIconPath();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == image)
        return;
    QString error;
    if (!AtomicFile::ensureFolder(QFileInfo(path).absolutePath(), AtomicFile::ordinaryFolderMode, &error)
        || !AtomicFile::write(path, image, AtomicFile::ordinaryFileMode, &error))
        Log::saveFailed(QStringLiteral("Tidewell"), QStringLiteral("application icon"), error);
}

}  // namespace

QString assetPath(const QString &assetName) { return QStringLiteral(":/app-icons/") + assetName + QStringLiteral(".svg"); }

QString desktopIconPath()
{
    return AppPaths::applicationSupport({QStringLiteral("icons"), QStringLiteral("hicolor"), QStringLiteral("scalable"),
                                         QStringLiteral("apps")})
           + QLatin1Char('/') + AppIdentity::bundleIdentifierString() + QStringLiteral(".svg");
}

void apply(AppIconChoice choice) { applyAsset(assetName(choice)); }

bool applyAsset(const QString &assetName)
{
    QFile asset(assetPath(assetName));
    if (!asset.open(QIODevice::ReadOnly))
        return false;
    // Without a GUI application (command-line tools, headless tests) there is no window to
    // give the icon to, and the desktop entry is left alone as well.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    QGuiApplication::setWindowIcon(QIcon(asset.fileName()));
    installDesktopIcon(asset.readAll());
    return true;
}

}  // namespace AppIconManager
