/*
 * Gives store code a throwaway home for the whole process. prepare() makes the temporary folder,
 * points the environment variables into it, silences Qt's log and creates the application object.
 * home() and defaultsPath() derive their paths from that folder, and writeStoredValue() saves
 * through writeFile(), so prepare() has to run before them.
 */
#include "FuzzEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace FuzzEnvironment {
namespace {

std::unique_ptr<QTemporaryDir> temporaryHome;
// Never destroyed: at exit Qt's own statics may already be gone.
QCoreApplication *application = nullptr;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

}  // namespace

void prepare()
{
    // Entry points may call this for every input; the folder doubles as the mark that the setup is
    // done.
    if (temporaryHome)
        return;
    temporaryHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tidewell-fuzz.XXXXXX"));
    const QString root = temporaryHome->path();
    const auto set = [&root](const char *variable, const QString &relative) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    set("XDG_RUNTIME_DIR", QStringLiteral("run"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("LANG", "C.UTF-8");
    qInstallMessageHandler(dropMessage);
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must outlive this call.
    static int argc = 1;
    static char name[] = "tidewell-fuzz";
    static char *argv[] = {name, nullptr};
    application = new QCoreApplication(argc, argv);
}

QString home() { return temporaryHome ? temporaryHome->path() + QStringLiteral("/home") : QString(); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString defaultsPath() { return home() + QStringLiteral("/.config/Tidewell/defaults.json"); }

void writeStoredValue(const char *key, const QByteArray &value)
{
    // Starts from an empty object, so values stored earlier are dropped.
    QJsonObject stored;
    stored.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    writeFile(defaultsPath(), QJsonDocument(stored).toJson());
}

}  // namespace FuzzEnvironment
