/*
 * Checks the controls that choose fonts, skins and the application icon, on the settings pages
 * themselves. A test opens a page, reads what the menu, rows or tiles show, then clicks or presses
 * a key and compares the stored preference with what the control shows afterwards. Font
 * expectations are worked out from the fonts the resolver and Qt report, apart from a few families
 * that must be installed, such as DejaVu Sans Mono, Nimbus Mono PS and Noto Color Emoji.
 */
#include "SettingsViewFixture.h"

#include "TestFiles.h"

#include "platform/L10n.h"
#include "preferences/AppIconManager.h"
#include "preferences/TerminalFontResolver.h"
#include "settings/views/AppIconChoiceView.h"
#include "settings/views/FallbackFontListEditor.h"
#include "settings/views/FontFamilyPicker.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/SkinChoiceView.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QRawFont>
#include <QToolButton>

namespace {

using Property = TerminalPreferences::Property;

// Adds lookups for the font controls. picker() and fallbacks() both show the typography page
// first, so a call also switches the window to that page.
class SettingsChoosersTest : public SettingsViewFixture
{
protected:
    FontFamilyPicker *picker() { return show(SettingsTab::typography)->findChild<FontFamilyPicker *>(); }
    FallbackFontListEditor *fallbacks() { return show(SettingsTab::typography)->findChild<FallbackFontListEditor *>(); }
    // Collects the families a menu offers from its item data, not from its text, since the text
    // may carry a remark such as "not installed".
    static QStringList families(const QComboBox *menu)
    {
        QStringList names;
        for (int index = 0; index < menu->count(); ++index) {
            // An item without data is the separator, not a family.
            if (!menu->itemData(index).isNull())
                names << menu->itemData(index).toString();
        }
        return names;
    }
};

// The stored defaults name fonts Linux lacks: the picker keeps the name, marks it as not
// installed and says which family is drawn in its place, the one the tab's font draws with.
TEST_F(SettingsChoosersTest, APrimaryFontThatIsNotInstalledShowsTheFamilyDrawnInstead)
{
    // Guards the premise: the rest of the test needs a stored family that this system lacks.
    ASSERT_EQ(preferences().fontFamily(), "SF Mono");
    FontFamilyPicker *font = picker();
    EXPECT_EQ(font->menu()->currentIndex(), 0);
    const QString drawnByTheTab = QFontInfo(preferences().terminalFont()).family();
    ASSERT_NE(drawnByTheTab, "SF Mono");
    // Compared as standard strings so that a failure prints readable text.
    EXPECT_EQ(font->menu()->currentText().toStdString(),
              QStringLiteral("SF Mono (not installed; %1 drawn)").arg(drawnByTheTab).toStdString());
    // The caption is checked against the resolver's answer and the menu text against the tab's
    // font, so the two sources have to name the family that is really drawn.
    const QString drawn = TerminalFontResolver::drawnFamily("SF Mono");
    EXPECT_EQ(font->caption(), L10n::format("settings.primary_font.drawn_instead", drawn, "SF Mono"));

    const QStringList menu = font->menuFamilies();
    ASSERT_EQ(menu.first(), "SF Mono");
    qsizetype firstProportional = menu.size();
    // Entry 0 is the missing SF Mono, which belongs to neither group, so the search for the first
    // proportional family starts at 1.
    for (qsizetype index = 1; index < menu.size(); ++index) {
        if (!TerminalFontResolver::isMonospaced(menu[index])) {
            firstProportional = index;
            break;
        }
    }
    // From the first proportional family on, no monospaced one may follow. If none is
    // proportional, firstProportional stays at the menu's size and this loop has nothing to check.
    for (qsizetype index = firstProportional; index < menu.size(); ++index)
        EXPECT_FALSE(TerminalFontResolver::isMonospaced(menu[index])) << "monospaced families come first";
    EXPECT_TRUE(menu.contains("DejaVu Sans Mono"));
    EXPECT_LT(menu.indexOf("DejaVu Sans Mono"), menu.indexOf("DejaVu Sans"));

    font->menu()->setFocus();
    // The menu stands at entry 0, so one press of Down chooses entry 1, the first installed
    // family.
    QTest::keyClick(font->menu(), Qt::Key_Down);
    EXPECT_EQ(preferences().fontFamily(), menu.at(1));
    EXPECT_EQ(font->caption(), menu.at(1));
    EXPECT_FALSE(font->menuFamilies().contains("SF Mono")) << "an installed choice needs no extra entry";
}

// One family from several foundries (the URW fonts come as OpenType and as Type 1) is one entry;
// a colour emoji font, evenly spaced as it is, is no monospaced text font.
TEST_F(SettingsChoosersTest, TheFontMenuListsEachFamilyOnceAndOnlyTextFontsAsMonospaced)
{
    const QComboBox *menu = picker()->menu();
    QStringList shown;
    // Becomes the number of families listed above the separator, so an index in shown below this
    // value is in the monospaced group and one from it on is not.
    qsizetype separator = -1;
    for (int index = 0; index < menu->count(); ++index) {
        if (menu->itemData(index).isNull())
            separator = shown.size();
        else
            shown << menu->itemText(index);
    }
    // Fails both when there is no separator, which leaves -1, and when no family stands above it.
    ASSERT_GT(separator, 0);
    EXPECT_EQ(shown.count("Nimbus Mono PS"), 1) << shown.join(", ").toStdString();
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << "a family shown twice";
    for (const QString &name : shown)
        EXPECT_FALSE(name.endsWith(QLatin1Char(']'))) << name.toStdString() << ": a foundry in the name";
    EXPECT_LT(shown.indexOf("Nimbus Mono PS"), separator) << "a monospaced text font";
    // indexOf gives -1 for a missing name, so the presence of the font is asserted before its
    // place is compared.
    ASSERT_TRUE(shown.contains("Noto Color Emoji"));
    EXPECT_GT(shown.indexOf("Noto Color Emoji"), separator) << "listed among the monospaced fonts";
    const QList<FallbackFontListEditor::Row> rows = fallbacks()->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(families(rows[0].menu).count("Nimbus Sans"), 1) << "the fallback rows offer each family once too";
}

TEST_F(SettingsChoosersTest, FallbackRowsAddMoveAndRemoveWithinEight)
{
    FallbackFontListEditor *editor = fallbacks();
    ASSERT_EQ(editor->rows().size(), 1);
    // The Chinese family the stored default names is missing: the row names the family the
    // tab's font draws Chinese with instead.
    const QString drawnByTheTab =
        QRawFont::fromFont(preferences().terminalFont(), QFontDatabase::SimplifiedChinese).familyName();
    ASSERT_NE(drawnByTheTab, "PingFang SC");
    EXPECT_EQ(editor->rows()[0].menu->currentText().toStdString(),
              QStringLiteral("PingFang SC (not installed; %1 drawn)").arg(drawnByTheTab).toStdString());
    // A single row is first and last at once, so it can be removed but not moved.
    EXPECT_FALSE(editor->rows()[0].moveUp->isEnabled());
    EXPECT_FALSE(editor->rows()[0].moveDown->isEnabled());
    EXPECT_TRUE(editor->rows()[0].remove->isEnabled());
    EXPECT_TRUE(editor->emptyText()->isHidden());

    const QStringList installed = TerminalFontResolver::availableFontFamilies();
    // The steps below use the first two installed families by index, so a short list has to stop
    // the test here.
    ASSERT_GE(installed.size(), 3);
    // The first click adds installed[0]; that family is then listed, so the second click goes on
    // to installed[1].
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    EXPECT_EQ(preferences().fallbackFontFamilies(), (QStringList{"PingFang SC", installed[0], installed[1]}));
    ASSERT_EQ(editor->rows().size(), 3);
    EXPECT_TRUE(editor->rows()[1].moveUp->isEnabled() && editor->rows()[1].moveDown->isEnabled());
    EXPECT_FALSE(editor->rows()[2].moveDown->isEnabled());
    EXPECT_FALSE(families(editor->rows()[2].menu).contains(installed[0])) << "another row holds it";

    // Moving row 2 up swaps it with row 1. The rows are asked for again after each click, because
    // a click changes the list they stand for.
    QTest::mouseClick(editor->rows()[2].moveUp, Qt::LeftButton);
    EXPECT_EQ(preferences().fallbackFontFamilies(), (QStringList{"PingFang SC", installed[1], installed[0]}));
    // Row 0 is removed three times, since the next row takes its place after each removal.
    QTest::mouseClick(editor->rows()[0].remove, Qt::LeftButton);
    QTest::mouseClick(editor->rows()[0].remove, Qt::LeftButton);
    QTest::mouseClick(editor->rows()[0].remove, Qt::LeftButton);
    EXPECT_TRUE(preferences().fallbackFontFamilies().isEmpty());
    EXPECT_TRUE(editor->rows().isEmpty());
    EXPECT_FALSE(editor->emptyText()->isHidden());

    // Placeholder names fill the list to its limit, so the button is disabled although installed
    // families are still free.
    preferences().setFallbackFontFamilies({"A", "B", "C", "D", "E", "F", "G", "H"});
    EXPECT_FALSE(editor->addButton()->isEnabled()) << "eight is the most";
    // The last row holds H, which is not installed and so heads its own menu; one press of Down
    // moves on to the first installed family.
    editor->rows()[7].menu->setFocus();
    QTest::keyClick(editor->rows()[7].menu, Qt::Key_Down);
    EXPECT_EQ(preferences().fallbackFontFamilies().at(7), installed[0]) << "a row's menu replaces its family";
}

TEST_F(SettingsChoosersTest, TilesMarkTheChoiceAndAClickChoosesAgain)
{
    QWidget *skins = show(SettingsTab::appearance);
    QList<SkinChoiceView *> tiles = skins->findChildren<SkinChoiceView *>();
    ASSERT_EQ(tiles.size(), 16);
    // With the default settings the sea salt tile carries the mark and the other fifteen do not.
    for (const SkinChoiceView *tile : tiles)
        EXPECT_EQ(tile->showsCheckMark(), tile->skin() == TerminalVisualSkin::seaSalt);
    // A click on the chosen tile must not switch it off as a toggle would.
    QTest::mouseClick(skins->findChild<SkinChoiceView *>("seaSalt"), Qt::LeftButton);
    EXPECT_EQ(preferences().skin(), TerminalVisualSkin::seaSalt) << "the chosen tile chooses again";
    QTest::mouseClick(skins->findChild<SkinChoiceView *>("garnet"), Qt::LeftButton);
    EXPECT_TRUE(skins->findChild<SkinChoiceView *>("garnet")->showsCheckMark());
    EXPECT_FALSE(skins->findChild<SkinChoiceView *>("seaSalt")->showsCheckMark());

    QWidget *icons = show(SettingsTab::appIcon);
    ASSERT_EQ(icons->findChildren<AppIconChoiceView *>().size(), 6);
    QTest::mouseClick(icons->findChild<AppIconChoiceView *>("owl"), Qt::LeftButton);
    EXPECT_EQ(preferences().appIcon(), AppIconChoice::owl);
    EXPECT_TRUE(icons->findChild<AppIconChoiceView *>("owl")->showsCheckMark());
    EXPECT_FALSE(icons->findChild<AppIconChoiceView *>("owl")->showsPlaceholder());
    // Compares the contents of the two files, so the icon written for the desktop has to be the
    // owl asset itself.
    EXPECT_EQ(TestFiles::read(AppIconManager::desktopIconPath()), TestFiles::read(AppIconManager::assetPath("AppIconOwl")))
        << "the running application took the icon";
}

}  // namespace
