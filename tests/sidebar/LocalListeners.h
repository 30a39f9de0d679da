#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// Real servers on loopback ports for the scanner and panel tests: python's http.server and
// nc, each started in a folder of its own; all are ended (by their own process) when this
// goes away.
class LocalListeners
{
public:
    struct Listener {
        qint64 pid = 0;
        quint16 port = 0;
        QString directory;
    };

    LocalListeners();
    ~LocalListeners();

    // `python3 -m http.server --bind 127.0.0.1 <port>`, once it listens (on a free port).
    Listener startHttpServer();
    // `nc -l 127.0.0.1 <port>`, once it listens.
    Listener startNetcat();

    // /usr/bin/python3 where it exists (a user's version manager may not follow a test's
    // home), else python3 from PATH.
    static QString python();

private:
    // Starts the program with "{port}" in its arguments replaced by a free port, in a folder
    // of its own, once it listens there itself.
    Listener start(const QString &name, const QString &program, const QStringList &arguments);

    QTemporaryDir m_folder;
    QList<QProcess *> m_processes;
};
