#pragma once

#include <QString>

#include <optional>

// The lines in which a network client (ssh and what runs over it: scp, rsync, git; curl and
// the like) says that a connection failed: the name did not resolve, nothing listened or
// answered, or the server refused the login or could not be verified. Such a failure is about
// the connection and never about local files, also where its words are "Permission denied".
namespace ConnectionFailureText {

// Whether the lower-cased text holds such a failure.
bool mentionsConnectionFailure(const QString &lowered);
// The last line of the output that says so, trimmed; none when no line does. For a host key
// that could not be verified, the line that names the host and what was wrong.
std::optional<QString> lastFailureLine(const QString &output);
// A read-only command that checks the connection the line names: a port test of the host and
// port it could not connect to, a lookup of the name it could not resolve, for a host key the
// fingerprints recorded for the host beside the one it offers now, else a look at the keys
// this computer offers (a refused login). A host that is not a plain host name or address is
// never put into the command.
QString checkCommand(const QString &failureLine);

}  // namespace ConnectionFailureText
