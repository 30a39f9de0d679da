#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/SignalQuit.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("LANG"))
        qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppIdentity::productName));
    QApplication::setOrganizationDomain(QStringLiteral("tidewell.app"));
    QApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::bundleIdentifier));

    const QString instanceFolder =
        (AppPaths::runtime().isEmpty() ? AppPaths::caches() : AppPaths::runtime()) + QStringLiteral("/Tidewell");
    SingleInstance instance(instanceFolder);
    if (!instance.acquire())
        return instance.activateRunningInstance() ? 0 : 1;
    SignalQuit::install();

    // The one settings object; loading it also applies the chosen application icon.
    TerminalPreferences preferences(UserDefaults::standard());

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(AppIdentity::productName));
    window.setMinimumSize(920, 560);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
