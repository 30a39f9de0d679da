#pragma once

#include <QByteArray>
#include <QString>

// Where the terminal tool bridge and its outside clients exchange files: the tool folder
// (Application Support, then "Orvex/Tools") with the published "state.json", the "requests"
// folder that clients write into and the "responses" folder the bridge answers in. Every
// path is computed from the environment on each call; nothing is cached.
namespace TerminalToolPaths {

QString rootPath();
QString statePath();
QString requestsPath();
QString responsesPath();

// Creates the tool folder (with missing parents), "requests" and "responses", each 0700, and
// puts mode 0700 back on all three; false with the first failure's description otherwise.
bool prepareDirectories(QString *error = nullptr);

// Replaces `name` in `folder` with `data` in one step: the bytes go to a new file (mode 0600
// from its creation) that is then renamed over the name. Links are never followed: a link
// standing at the name is replaced by the file, never written through.
bool writePrivateFile(const QString &folder, const QString &name, const QByteArray &data, QString *error = nullptr);

}  // namespace TerminalToolPaths
