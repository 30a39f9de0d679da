/*
 * Picks the localized message for the kind of import failure; only the unreadable-file message
 * carries the path.
 */
#include "ssh/SSHConfigImportError.h"

#include "platform/L10n.h"

QString SSHConfigImportError::localizedDescription() const
{
    switch (kind) {
    case Kind::missingDefaultConfig: return L10n::string("ssh.import.error.missing_config");
    case Kind::unreadableFile: return L10n::format("ssh.import.error.unreadable_file", path, detail);
    case Kind::tooLarge: return L10n::format("ssh.import.error.too_large", detail);
    }
    // No enumerator gets here.
    return {};
}
