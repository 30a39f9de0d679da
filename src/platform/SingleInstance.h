#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps Tidewell to one running instance per user, because only one process may write the
// user-defaults file. The first instance holds a lock file and listens on a local socket; a
// later launch finds the lock taken, asks the first instance to come forward, and exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `folder` holds the lock file and the socket (the runtime folder in the app).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance.
    bool acquire();
    // Asks the running instance to activate its window. Returns true when it answered.
    bool activateRunningInstance() const;

signals:
    void activationRequested();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
