/*
 * Checks the round trip from a profile to editable form fields and back: fromProfile fills the
 * form, a test changes some fields as a user would, and makeProfile builds the profile to save.
 * The environment and the startup commands are edited as plain text, one entry per line, so much
 * of the work is in how that text is parsed and written out. The form also remembers whether it
 * was opened on the default profile, which limits what a save can change.
 */
#include "preferences/TerminalProfileEditorForm.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalProfileEditorForm, ANewProfileOpensEmptyAndNeedsANameToSave)
{
    TerminalProfileEditorForm form = TerminalProfileEditorForm::fromProfile(TerminalProfile());
    EXPECT_TRUE(form.name.isEmpty() && form.customShellPath.isEmpty() && form.customPrompt.isEmpty()
                && form.environmentText.isEmpty() && form.startupText.isEmpty() && form.workingDirectory.isEmpty());
    EXPECT_EQ(form.shell, ProfileShellKind::login);
    EXPECT_EQ(form.promptStyle, PromptStyle::system);
    EXPECT_FALSE(form.makeDefault);
    EXPECT_FALSE(form.wasDefault);
    EXPECT_FALSE(form.canSave());
    // Spaces and line breaks alone do not count as a name, and makeProfile trims the same
    // characters from the ends.
    form.name = QStringLiteral("   \n");
    EXPECT_FALSE(form.canSave());
    form.name = QStringLiteral("  Rust  ");
    ASSERT_TRUE(form.canSave());
    EXPECT_EQ(form.makeProfile().name, "Rust");
}

TEST(TerminalProfileEditorForm, TheDefaultProfileStaysTheDefault)
{
    TerminalProfile profile;
    profile.name = QStringLiteral("Default");
    profile.isDefault = true;
    TerminalProfileEditorForm form = TerminalProfileEditorForm::fromProfile(profile);
    EXPECT_TRUE(form.makeDefault);
    EXPECT_TRUE(form.wasDefault);
    // wasDefault still holds true here, so unticking makeDefault has no effect; the flag can only
    // be handed on by promoting another profile, as below.
    form.makeDefault = false;
    EXPECT_TRUE(form.makeProfile().isDefault);

    TerminalProfile other;
    other.name = QStringLiteral("Other");
    TerminalProfileEditorForm promote = TerminalProfileEditorForm::fromProfile(other);
    promote.makeDefault = true;
    EXPECT_TRUE(promote.makeProfile().isDefault);
}

TEST(TerminalProfileEditorForm, EnvironmentLinesReadAndWriteBackSorted)
{
    TerminalProfileEditorForm form = TerminalProfileEditorForm::fromProfile(TerminalProfile());
    form.name = QStringLiteral("env");
    // A line splits at its first '=', so "KEY=a=b" gives "a=b". In "  C = x y  " the outer spaces
    // and the one before '=' go, but the one after it stays, giving " x y". Lines without '=' or
    // without a key are dropped, and the later "A=3" replaces "A=1".
    form.environmentText = QStringLiteral("B=2\nA=1\n\n  C = x y  \nnoequals\n=5\nA=3\nKEY=a=b\nEMPTY=\npath=/p\nPATH=/q");
    const TerminalProfile saved = form.makeProfile();
    const QMap<QString, QString> expected{{"A", "3"},      {"B", "2"},      {"C", " x y"},
                                          {"KEY", "a=b"},  {"EMPTY", ""},   {"path", "/p"},
                                          {"PATH", "/q"}};
    EXPECT_EQ(saved.environment, expected);
    // QMap iterates in key order, which is case-sensitive, so "PATH" precedes "path" and both
    // survive as separate variables.
    EXPECT_EQ(TerminalProfileEditorForm::fromProfile(saved).environmentText,
              "A=3\nB=2\nC= x y\nEMPTY=\nKEY=a=b\nPATH=/q\npath=/p");
}

TEST(TerminalProfileEditorForm, StartupLinesCustomFieldsAndTheFieldsOutsideTheForm)
{
    TerminalProfile profile;
    profile.name = QStringLiteral("Work");
    profile.shell = ProfileShellKind::custom;
    profile.customShellPath = QStringLiteral("/usr/bin/nu");
    profile.promptStyle = PromptStyle::custom;
    profile.customPrompt = QStringLiteral("%~ > ");
    profile.isFavorite = true;
    profile.sortIndex = 7;
    TerminalProfileEditorForm form = TerminalProfileEditorForm::fromProfile(profile);
    form.startupText = QStringLiteral("ls\n\n  date  \n");
    // Switching away from custom keeps what was typed for it.
    form.shell = ProfileShellKind::zsh;
    form.promptStyle = PromptStyle::git;
    const TerminalProfile saved = form.makeProfile();
    EXPECT_EQ(saved.startupCommands, (QStringList{"ls", "date"}));
    EXPECT_EQ(saved.customShellPath, "/usr/bin/nu");
    // The trailing space of "%~ > " is trimmed on save, even though the style is no longer custom.
    EXPECT_EQ(saved.customPrompt, "%~ >");
    EXPECT_EQ(saved.id, profile.id);
    // The form carries the id but neither isFavorite nor sortIndex, so the result holds their
    // defaults instead of true and 7.
    EXPECT_FALSE(saved.isFavorite);
    EXPECT_EQ(saved.sortIndex, 0);
}

}  // namespace
