#pragma once

#include <QString>

// Why the user's OpenSSH configuration could not be imported; nothing is imported then.
struct SSHConfigImportError {
    enum class Kind {
        // There is no configuration file at the path.
        missingDefaultConfig,
        // A file of the configuration, or one it includes, exists but cannot be read as text;
        // `path` names it and `detail` gives the system's reason.
        unreadableFile,
        // The configuration is beyond what an import takes; `detail` says which bound it passed.
        tooLarge,
    };

    Kind kind = Kind::missingDefaultConfig;
    QString path;
    QString detail;

    QString localizedDescription() const;
};
