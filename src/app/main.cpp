#include "app/UpdateController.h"
#include "app/views/AboutWindowOpener.h"
#include "app/views/UpdatePresenter.h"
#include "host/TerminalHostController.h"
#include "host/views/TerminalHostView.h"
#include "host/views/TerminalShortcutBridge.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/SignalQuit.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "preferences/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalWorkspace.h"
#include "session/views/SystemTerminalTabCloseConfirmer.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

using namespace std::chrono_literals;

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

    // The update checks start before anything else and use no settings object.
    UpdateController updates(UserDefaults::standard(), QStringLiteral(TIDEWELL_UPDATE_FEED_BASE_URL), 10s);
    updates.start();

    // The one settings object; loading it also applies the chosen application icon.
    TerminalPreferences preferences(UserDefaults::standard());

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(AppIdentity::productName));
    window.setMinimumSize(920, 560);
    UpdatePresenter updatePresenter(updates, &window);
    QMenu *help = window.menuBar()->addMenu(L10n::string(QStringLiteral("menu.help")));
    help->addAction(L10n::string(QStringLiteral("halvon.update.check")), &updates, &UpdateController::checkForUpdates);
    help->addAction(L10n::string(QStringLiteral("menu.about")), &window,
                    [&preferences] { AboutWindowOpener::open(preferences); });

    // The tabs, each running the user's shell; the window shows the selected one.
    TerminalWorkspace workspace(TerminalHostController::factory(),
                                std::make_unique<SystemTerminalTabCloseConfirmer>(UserDefaults::standard(), &window),
                                &TerminalProfileStore::shared());
    workspace.setProfileStore(&TerminalProfileStore::shared());
    workspace.setPreferences(&preferences);
    const auto showSelectedTab = [&window, &workspace, &preferences] {
        TerminalSession *selected = workspace.selectedSession();
        const auto *shown = qobject_cast<TerminalHostView *>(window.centralWidget());
        if (selected && (!shown || shown->session() != selected))
            window.setCentralWidget(new TerminalHostView(selected, &preferences));
    };
    QObject::connect(&workspace, &TerminalWorkspace::selectedIDChanged, &window, showSelectedTab);
    QObject::connect(&workspace, &TerminalWorkspace::tabsChanged, &window, showSelectedTab);
    workspace.setOnAllTabsClosed([&window] { window.close(); });
    showSelectedTab();
    TerminalShortcutBridge shortcuts(&window);
    shortcuts.setWorkspace(&workspace);
    shortcuts.setPreferences(&preferences);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
