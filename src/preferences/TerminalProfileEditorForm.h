#pragma once

#include "preferences/TerminalProfile.h"

#include <QString>
#include <QUuid>

// The working copy the local profile editor edits: the profile's fields as texts, choices and
// a default switch. It opens from the cleaned profile and turns back into a cleaned profile on
// demand; the profile it came from is never touched. The environment is edited as KEY=VALUE
// lines and the startup commands one per line, in the forms ProfileText reads and writes.
struct TerminalProfileEditorForm {
    QUuid id;
    QString name;
    ProfileShellKind shell = ProfileShellKind::login;
    QString customShellPath;
    PromptStyle promptStyle = PromptStyle::system;
    QString customPrompt;
    QString environmentText;
    QString startupText;
    QString workingDirectory;
    bool makeDefault = false;
    // Whether the profile was the default when the editor opened: it stays the default.
    bool wasDefault = false;

    bool operator==(const TerminalProfileEditorForm &) const = default;

    static TerminalProfileEditorForm fromProfile(const TerminalProfile &profile);
    // The profile the current values describe, cleaned; it leaves with no favourite mark and
    // sort index 0, whatever the opened profile carried.
    TerminalProfile makeProfile() const;
    // Save is offered only while the name holds something besides blanks.
    bool canSave() const;
};
