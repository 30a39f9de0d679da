/*
 * Drives the JSON editor sheet through its widgets: the text, the password panel beside it and the
 * save button. The panel lists the protected inputs found in the current text and writes typed
 * values straight to the vault, apart from the text itself. Saving hands the text to a callback
 * given by the caller, whose answer decides whether the sheet closes or shows an error. The
 * keychain in memory and the temporary folder have to be in place before text() is called, since
 * encoding already seals a password.
 */
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/views/TerminalShortcutJSONEditorSheet.h"

#include "platform/L10n.h"

#include "ShortcutTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class JSONEditorSheetTest : public ::testing::Test
{
protected:
    void SetUp() override { TidewellKeychain::installInMemoryStore(); }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // Two macros: the second has a plain step, then two passwords (one with its own reference).
    QString text()
    {
        TerminalShortcut first = plainShortcut("Build", QDateTime::currentDateTimeUtc().addSecs(-60));
        second = recordedWithPassword("first-pw");
        // This step has a reference but no bytes, so nothing is sealed for its account and it
        // starts out as not stored.
        second.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true,
                                                   QStringLiteral("terminal-shortcut/shared/db"), {}));
        // Encoding seals "first-pw" in the vault as a side effect, which is why the sheet later
        // reports the first password as stored.
        return TerminalShortcutStore::encodeJSONText({first, second});
    }
    // Widgets are looked up by type and object name. findChild gives null when either does not
    // match, and the callers use the result unchecked, so a renamed widget crashes the test
    // instead of failing an expectation.
    template <typename T>
    T *child(TerminalShortcutJSONEditorSheet &sheet, const char *name)
    {
        return sheet.findChild<T *>(QLatin1String(name));
    }
    void setText(TerminalShortcutJSONEditorSheet &sheet, const QString &value)
    {
        child<QPlainTextEdit>(sheet, "jsonEditor")->setPlainText(value);
    }

    TerminalShortcut second;
    ShortcutFolder folder;
};

TEST_F(JSONEditorSheetTest, OpensOnTheFirstPasswordAndTellsWhetherItIsStored)
{
    TerminalShortcutJSONEditorSheet sheet(text(), [](const QString &, QString *) { return true; });
    auto *picker = child<QComboBox>(sheet, "passwordPicker");
    ASSERT_EQ(picker->count(), 2);
    // The default name counts steps from one: the password is at index 1 of its macro, so it is
    // shown with the number 2. An input with a reference of its own is shown by that reference, as
    // the next check expects.
    EXPECT_EQ(picker->itemText(0), L10n::format("shortcut.password.item", "Elevate", L10n::format("shortcut.password.default_name", 2)));
    EXPECT_EQ(picker->itemText(1), L10n::format("shortcut.password.item", "Elevate", "terminal-shortcut/shared/db"));
    EXPECT_EQ(sheet.passwordMessage(), L10n::string("shortcut.password.stored"));
    EXPECT_TRUE(child<QCheckBox>(sheet, "appendReturn")->isChecked());
    // A stored value is not copied into the field; the message alone tells that there is one.
    EXPECT_TRUE(child<QLineEdit>(sheet, "passwordField")->text().isEmpty());

    picker->setCurrentIndex(1);
    EXPECT_EQ(sheet.passwordMessage(), L10n::string("shortcut.password.not_stored"));
}

TEST_F(JSONEditorSheetTest, StoresAndClearsValuesTypedIntoThePanel)
{
    TerminalShortcutJSONEditorSheet sheet(text(), [](const QString &, QString *) { return true; });
    sheet.show();
    child<QComboBox>(sheet, "passwordPicker")->setCurrentIndex(1);
    auto *field = child<QLineEdit>(sheet, "passwordField");
    // Saving an empty field stores nothing, even though the checkbox would add a Return to it.
    QTest::mouseClick(child<QPushButton>(sheet, "passwordSave"), Qt::LeftButton);
    EXPECT_EQ(sheet.passwordMessage(), L10n::string("shortcut.password.empty_value"));
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput("terminal-shortcut/shared/db"));

    QTest::keyClicks(field, "abc");
    QTest::mouseClick(child<QPushButton>(sheet, "passwordSave"), Qt::LeftButton);
    // The Return comes from the appendReturn checkbox, which is on when the sheet opens: "abc" is
    // stored as four bytes.
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes("terminal-shortcut/shared/db").bytes, QByteArray("abc\r"));
    EXPECT_TRUE(field->text().isEmpty());
    // The saved message also contains the input's label, so just the first five characters of the
    // translated text are compared.
    EXPECT_TRUE(sheet.passwordMessage().startsWith(L10n::format("shortcut.password.saved", "").left(5)));

    child<QCheckBox>(sheet, "appendReturn")->setChecked(false);
    // Spaces count as a value and are not trimmed. With the checkbox off, exactly these three
    // bytes replace the earlier "abc" and Return.
    QTest::keyClicks(field, "   ");
    QTest::mouseClick(child<QPushButton>(sheet, "passwordSave"), Qt::LeftButton);
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes("terminal-shortcut/shared/db").bytes, QByteArray("   "));

    QTest::mouseClick(child<QPushButton>(sheet, "passwordClear"), Qt::LeftButton);
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput("terminal-shortcut/shared/db"));
    // The expected label is built from the second input in the sheet's text, the same one that
    // index 1 of the picker selects.
    EXPECT_EQ(sheet.passwordMessage(),
              L10n::format("shortcut.password.cleared", TerminalShortcutJSONEditorSheet::protectedInputLabel(
                                                             TerminalShortcutStore::protectedInputsInJSONText(sheet.text())->at(1))));
}

TEST_F(JSONEditorSheetTest, ThePanelFollowsTheTextBeingEdited)
{
    const QString original = text();
    TerminalShortcutJSONEditorSheet sheet(original, [](const QString &, QString *) { return true; });
    auto *picker = child<QComboBox>(sheet, "passwordPicker");
    auto *field = child<QLineEdit>(sheet, "passwordField");
    picker->setCurrentIndex(1);
    QTest::keyClicks(field, "typed");

    // An edit elsewhere keeps the selection and the typed value.
    setText(sheet, QString(original).replace("\"Build\"", "\"Build all\""));
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(field->text(), "typed");

    // Broken JSON empties the panel; repaired, the first input is selected again.
    setText(sheet, original.left(original.size() / 2));
    EXPECT_FALSE(sheet.selectedPasswordID());
    EXPECT_EQ(child<QLabel>(sheet, "passwordStateLine")->text(), L10n::string("shortcut.password.invalid_json"));
    setText(sheet, original);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_TRUE(field->text().isEmpty());

    // An empty array is valid JSON without protected inputs, and it has a message different from
    // the one for broken text.
    setText(sheet, "[]");
    EXPECT_EQ(child<QLabel>(sheet, "passwordStateLine")->text(), L10n::string("shortcut.password.empty"));
}

TEST_F(JSONEditorSheetTest, SaveShowsTheErrorOrCloses)
{
    QString saved;
    // The callback reports a failure by filling error and returning false; saved is set just for
    // text that decodes.
    TerminalShortcutJSONEditorSheet sheet(text(), [&](const QString &value, QString *error) {
        if (!TerminalShortcutStore::decodeJSONText(value, error))
            return false;
        saved = value;
        return true;
    });
    sheet.show();
    setText(sheet, "{");
    QTest::mouseClick(child<QPushButton>(sheet, "saveButton"), Qt::LeftButton);
    // After a refused save the sheet stays open with the message visible, so the text can be
    // corrected in place.
    EXPECT_FALSE(sheet.errorMessage().isEmpty());
    EXPECT_TRUE(child<QLabel>(sheet, "errorMessage")->isVisible());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(saved.isEmpty());

    setText(sheet, "[]");
    QTest::mouseClick(child<QPushButton>(sheet, "saveButton"), Qt::LeftButton);
    // The callback receives the text exactly as it stands in the editor.
    EXPECT_EQ(saved, "[]");
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

}  // namespace
