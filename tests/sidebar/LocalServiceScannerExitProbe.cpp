// The second process of LocalServiceScannerTest: starts a scan whose lsof (argument 1) writes
// its process ID to a file (argument 2) and then runs on, quits while it runs, and prints,
// once the application object is gone, whether that lsof still runs ("running") or was
// ended with the application ("ended").
#include "sidebar/LocalServiceScanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString pidFile = QString::fromLocal8Bit(argv[2]);
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        LocalServiceScanner scanner(QString::fromLocal8Bit(argv[1]));
        scanner.refresh();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &application, [&] {
            QFile file(pidFile);
            if (file.open(QIODevice::ReadOnly) && file.readAll().endsWith('\n'))
                application.quit();
        });
        poll.start(10);
        QTimer::singleShot(60000, &application, [&] { application.exit(3); });
        status = application.exec();
    }
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return 4;
    const pid_t lsof = pid_t(file.readAll().trimmed().toLongLong());
    std::printf("%s\n", lsof > 0 && ::kill(lsof, 0) == 0 ? "running" : "ended");
    std::fflush(stdout);
    return status;
}
