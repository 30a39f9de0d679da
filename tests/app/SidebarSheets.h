#pragma once

// The editor sheets of the sidebar's sections, opened and awaited as a person opens them: the
// section scrolled into view and expanded with a click on its header, then its add button
// clicked; for the suites on a private X display (X11Input.h).
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "sidebar/views/SidebarSectionHeader.h"

#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QToolButton>

// A click on a widget of the sidebar, scrolled into view as the user scrolls to it, and again
// whenever it leaves the view before the pointer gets there: the sidebar's content changes
// height while tab rows and sections update, and the scroll position falls back to the top
// whenever the content is, for a moment, no taller than the view.
inline void clickInSidebar(QWidget *widget)
{
    QScrollArea *area = nullptr;
    for (QWidget *parent = widget->parentWidget(); parent && !area; parent = parent->parentWidget())
        area = qobject_cast<QScrollArea *>(parent);
    ASSERT_NE(area, nullptr) << "a " << widget->metaObject()->className() << " outside the sidebar";
    clickAt(widget, 1, 1, [area, widget] { area->ensureWidgetVisible(widget); });
}

// The editor sheet the add button of a sidebar section opens (the section expanded first),
// once it has the keys; null when it never does.
template <typename Section>
auto *openSectionSheet(Section *section)
{
    if (!section->isExpanded()) {
        clickInSidebar(section->header());
        EXPECT_TRUE(waitFor([&] { return section->isExpanded() && !section->isAnimating(); }));
    }
    clickInSidebar(section->addButton());
    decltype(section->editorSheet()) sheet = nullptr;
    const bool active = waitFor([&] {
        sheet = section->editorSheet();
        return sheet && sheet->isActiveWindow();
    });
    EXPECT_TRUE(active) << "the sheet " << (sheet ? (sheet->isVisible() ? "shows" : "is hidden") : "is missing")
                        << "; the active window is "
                        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                        << "; the pointer is on a "
                        << (QApplication::widgetAt(QCursor::pos()) ? QApplication::widgetAt(QCursor::pos())->metaObject()->className()
                                                                   : "place outside the app");
    return active ? sheet : nullptr;
}

template <typename Section>
bool sectionSheetGone(Section *section)
{
    return waitFor([section] { return !section->editorSheet() && !QApplication::activeModalWidget(); });
}
