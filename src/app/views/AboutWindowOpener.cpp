/*
 * Keeps one About window behind a weak pointer: open() builds it when the pointer is empty, then
 * shows, raises and centres it. Closing only hides the window, so the pointer stays set, and later
 * calls reuse the window with the preferences it was built for. Deleting the window clears the
 * pointer, and the next open() builds a new one.
 */
#include "app/views/AboutWindowOpener.h"

#include "app/views/AboutView.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/WindowCentering.h"

#include <QApplication>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace AboutWindowOpener {
namespace {

QPointer<QWidget> keptWindow;

void bringForward(QWidget *window)
{
    window->setFixedSize(contentSize);
    window->show();
    window->raise();
    window->activateWindow();
    WindowCentering::centerAndFocusWindow(window);
}

QWidget *makeWindow(TerminalPreferences &preferences)
{
    // The window has no parent that would delete it, so the two connections at the end of this
    // function decide when it goes.
    auto *window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                            | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window->setWindowTitle(L10n::string(QStringLiteral("about.window.title")));
    window->setObjectName(QStringLiteral("AboutWindow"));
    // Closing the main window quits even while this one is open.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AboutView(preferences));
    // The window lives as long as the preferences it shows, and no longer than the
    // application.
    QObject::connect(&preferences, &QObject::destroyed, window, [window] { delete window; });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    return window;
}

}  // namespace

void open(TerminalPreferences &preferences)
{
    if (!keptWindow)
        keptWindow = makeWindow(preferences);
    bringForward(keptWindow);
}

QWidget *window() { return keptWindow; }

}  // namespace AboutWindowOpener
