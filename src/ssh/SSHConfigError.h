#pragma once

#include <QString>

// Why a profile's configuration could not be written or launched. The caller shows the
// localized description (in the tab, the copy-failure message or the preview sheet).
struct SSHConfigError {
    enum class Kind {
        // A folder could not be made or the file not written; `detail` is the system's text.
        fileSystem,
        // The control-socket folder is a link, not a folder, or another user's; `detail` is its path.
        controlSocketDirectoryNotOwned,
        // A value would break the file into more lines than it should (a line break or control
        // character inside); `detail` names the directive that would carry it.
        unsafeValue,
    };

    // The domain and code under which the ownership failure is reported.
    static constexpr char controlPathDomain[] = "Tidewell.SSHControlPath";
    static constexpr int controlPathNotOwnedCode = 1;

    Kind kind = Kind::fileSystem;
    QString detail;

    QString localizedDescription() const;
};
