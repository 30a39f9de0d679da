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
// never put into the command. The host-key check reads the known-hosts file ssh named, when
// it named one.
QString checkCommand(const QString &failureLine, const std::optional<QString> &knownHostsFile = std::nullopt);
// The known-hosts file ssh named for a host key it could not verify ("Offending ED25519 key in
// FILE:N", "Add correct host key in FILE to get rid of this message."): the last one named,
// and only a path made of characters that need no quoting in any shell.
std::optional<QString> knownHostsFile(const QString &output);

}  // namespace ConnectionFailureText
