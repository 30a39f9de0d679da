#pragma once

#include <QByteArray>
#include <QString>

// Control over the test keyring that tests/support/with-test-session starts (gnome-keyring
// on a private session bus, its login collection unlocked with a fixed password).
namespace TestKeyring {

// Whether a Secret Service owns its name on the session bus, waiting up to 30 s for one
// that is still starting (a loaded machine starts the keyring slowly).
bool isRunning();
// A keyring service name of the running test's own, so tests never share items.
QString serviceForCurrentTest();
// Locks the default collection, as a user who locks the keyring would.
bool lock();
// Unlocks it again with the test keyring's password, without a prompt.
bool unlock();
// The test keyring's password, as a keyring daemon started with --unlock reads it.
QByteArray password();

// Stops the keyring process for the lifetime of the object, so calls to it hang; resumes
// it when destroyed.
class Suspension
{
public:
    Suspension();
    ~Suspension();
    Suspension(const Suspension &) = delete;
    Suspension &operator=(const Suspension &) = delete;
    bool isActive() const { return m_pid > 0; }

private:
    qint64 m_pid = 0;
};

}  // namespace TestKeyring
