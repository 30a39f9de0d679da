/*
 * Claims the single-instance folder before building the application object, so that a second start
 * only asks the running one to show its window and then exits, with 0 if that worked and 1 if not.
 */
#include "app/views/TidewellApp.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/SignalQuit.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Has to run before QApplication is constructed, since that reads the locale from the
    // environment. A LANG that is already set stays as it is.
    if (qEnvironmentVariableIsEmpty("LANG"))
        qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppIdentity::productName));
    QApplication::setOrganizationDomain(QStringLiteral("tidewell.app"));
    // Wayland compositors match the windows to the desktop entry by this name.
    QApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::bundleIdentifier));

    const QString instanceFolder =
        (AppPaths::runtime().isEmpty() ? AppPaths::caches() : AppPaths::runtime()) + QStringLiteral("/Tidewell");
    SingleInstance instance(instanceFolder);
    if (!instance.acquire())
        return instance.activateRunningInstance() ? 0 : 1;
    SignalQuit::install();

    TidewellApp tidewell(UserDefaults::standard(), QStringLiteral(TIDEWELL_UPDATE_FEED_BASE_URL));
    QObject::connect(&instance, &SingleInstance::activationRequested, &tidewell, &TidewellApp::showMainWindow);
    tidewell.showMainWindow();
    return QApplication::exec();
}
