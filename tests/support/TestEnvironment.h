#pragma once

#include <QString>

// The per-process test environment: a temporary home with its own XDG folders, created
// before the application object, removed when the process ends.
namespace TestEnvironment {

void prepare();
QString home();
// True inside tests/support/with-test-session (a private D-Bus session with a keyring).
bool hasTestSession();
// The project's source folder, for fixtures.
QString sourcePath(const QString &relative);
// The build's folder of executables (bin/).
QString binaryPath(const QString &name);
// The build folder itself.
QString buildFolder();

}  // namespace TestEnvironment
