/*
 * Tests the settings sidebar within the whole settings window. Clicks and typed text go into the
 * sidebar, and the results are read from its rows, from the window's navigation and from the page
 * on show, which have to agree. The search both filters the rows and can move the selection, so
 * the tests follow the two together. The last test checks that a new skin reaches the window's
 * palette and its painted background.
 */
#include "SettingsViewFixture.h"

#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/views/GlassPage.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/ToolsPage.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

class SettingsSidebarTest : public SettingsViewFixture
{
protected:
    SettingsSidebar *sidebar() const { return view().sidebar(); }
    // Clicks the field first to give it the focus. The text is added to what is there, so a test
    // that needs a fresh search has to empty the field before.
    void type(const QString &text)
    {
        QTest::mouseClick(sidebar()->searchField(), Qt::LeftButton);
        QTest::keyClicks(sidebar()->searchField(), text);
    }
    // The pages in the order of the rows, without those the search has filtered out.
    QList<SettingsTab> listed() const
    {
        QList<SettingsTab> tabs;
        for (const SettingsTabRow *row : sidebar()->rows())
            tabs << row->tab();
        return tabs;
    }
    // Gives null for a page that is not listed, so callers ask only for rows the current search
    // leaves in place.
    SettingsTabRow *row(SettingsTab tab) const
    {
        for (SettingsTabRow *candidate : sidebar()->rows()) {
            if (candidate->tab() == tab)
                return candidate;
        }
        return nullptr;
    }
};

TEST_F(SettingsSidebarTest, ListsTheBuiltPagesInTheirGroupsAndSelectsByClick)
{
    EXPECT_EQ(sidebar()->groupTitles(),
              (QStringList{"APPEARANCE", "TERMINAL", "CONNECTIONS", "NOTIFICATIONS", "INTELLIGENCE", "AUTOMATION"}));
    EXPECT_EQ(listed().size(), 10);
    EXPECT_FALSE(sidebar()->clearButton()->isVisible());
    EXPECT_TRUE(row(SettingsTab::appearance)->isSelectedRow());

    QTest::mouseClick(row(SettingsTab::tools), Qt::LeftButton);
    EXPECT_EQ(view().navigation().selectedTab(), SettingsTab::tools);
    EXPECT_NE(qobject_cast<ToolsPage *>(view().currentPage()), nullptr);
    EXPECT_TRUE(row(SettingsTab::tools)->isSelectedRow());
    EXPECT_FALSE(row(SettingsTab::appearance)->isSelectedRow());
}

TEST_F(SettingsSidebarTest, TypingFiltersThePagesAndMovesAHiddenSelection)
{
    // Capitals on purpose: the search ignores case. The selected appearance page is filtered out,
    // so the selection moves to the first page left.
    type("GLA");
    EXPECT_EQ(listed(), QList<SettingsTab>{SettingsTab::glass});
    EXPECT_EQ(sidebar()->groupTitles(), QStringList{"APPEARANCE"});
    EXPECT_NE(qobject_cast<GlassPage *>(view().currentPage()), nullptr) << "the first listed page is shown";
    EXPECT_TRUE(sidebar()->clearButton()->isVisible());

    QTest::mouseClick(sidebar()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(sidebar()->searchField()->text(), "");
    EXPECT_EQ(listed().size(), 10);
    EXPECT_EQ(view().navigation().selectedTab(), SettingsTab::glass) << "clearing keeps the new selection";
    EXPECT_TRUE(row(SettingsTab::glass)->isSelectedRow());

    type("zzz");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(sidebar()->showsNoResults());
    EXPECT_NE(qobject_cast<GlassPage *>(view().currentPage()), nullptr) << "the page stays when nothing is listed";
    // One Backspace for each typed letter, which empties the field by keyboard instead of the
    // clear button.
    for (int count = 0; count < 3; ++count)
        QTest::keyClick(sidebar()->searchField(), Qt::Key_Backspace);
    EXPECT_FALSE(sidebar()->showsNoResults());

    // The field is empty at this point, so the search consists of blanks alone.
    type("   ");
    EXPECT_EQ(listed().size(), 10) << "blanks match everything";
    EXPECT_TRUE(sidebar()->clearButton()->isVisible()) << "but the clear button shows";
}

TEST_F(SettingsSidebarTest, ASkinChangeRecoloursTheWindowAtOnce)
{
    preferences().setSkin(TerminalVisualSkin::midnight);
    // The expected colour is the skin's panel fill made opaque.
    const QColor panel = TerminalSkinPalette::opaque(TerminalVisualSkin::midnight,
                                                     TerminalSkin::panelFill(TerminalVisualSkin::midnight));
    EXPECT_EQ(view().palette().color(QPalette::Window), panel);
    // The pixel lies 3 in from the bottom right corner. Comparing names compares red, green and
    // blue only, without alpha.
    EXPECT_EQ(view().grab().toImage().pixelColor(view().width() - 3, view().height() - 3).name(), panel.name())
        << "the background is painted in it";
}

}  // namespace
