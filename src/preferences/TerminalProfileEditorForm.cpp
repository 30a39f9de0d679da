/*
 * Turns a profile into editable texts and back, cleaning it in both directions. The id passes
 * through unchanged, so storing the result replaces the opened profile instead of adding a second
 * one.
 */
#include "preferences/TerminalProfileEditorForm.h"

#include "preferences/ProfileText.h"

TerminalProfileEditorForm TerminalProfileEditorForm::fromProfile(const TerminalProfile &profile)
{
    const TerminalProfile clean = profile.normalized();
    TerminalProfileEditorForm form;
    form.id = clean.id;
    form.name = clean.name;
    form.shell = clean.shell;
    form.customShellPath = clean.customShellPath;
    form.promptStyle = clean.promptStyle;
    form.customPrompt = clean.customPrompt;
    form.environmentText = ProfileText::makeEnvironmentText(clean.environment);
    form.startupText = ProfileText::makeStartupText(clean.startupCommands);
    form.workingDirectory = clean.workingDirectory;
    form.makeDefault = clean.isDefault;
    form.wasDefault = clean.isDefault;
    return form;
}

TerminalProfile TerminalProfileEditorForm::makeProfile() const
{
    TerminalProfile profile;
    profile.id = id;
    profile.name = name;
    profile.shell = shell;
    profile.customShellPath = customShellPath;
    profile.promptStyle = promptStyle;
    profile.customPrompt = customPrompt;
    profile.environment = ProfileText::parseEnvironmentText(environmentText);
    profile.startupCommands = ProfileText::parseStartupText(startupText);
    profile.workingDirectory = workingDirectory;
    // Turning the switch off cannot take the default away: with wasDefault true and makeDefault
    // false the result is still true. Another profile has to be made the default instead.
    profile.isDefault = wasDefault || makeDefault;
    profile.isFavorite = false;
    profile.sortIndex = 0;
    return profile.normalized();
}

// makeProfile() trims the name, so one made of blanks would end up empty.
bool TerminalProfileEditorForm::canSave() const { return !name.trimmed().isEmpty(); }
