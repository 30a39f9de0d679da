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

// Scrolled into view in the sidebar, as the user scrolls to it.
inline void showInSidebar(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            ASSERT_TRUE(waitFor([&] {
                settleLayouts();
                area->ensureWidgetVisible(widget);
                return widget->visibleRegion().contains(widget->rect().center());
            }));
            return;
        }
    }
}

// The editor sheet the add button of a sidebar section opens (the section expanded first),
// once it has the keys; null when it never does.
template <typename Section>
auto *openSectionSheet(Section *section)
{
    if (!section->isExpanded()) {
        showInSidebar(section->header());
        clickAt(section->header());
        EXPECT_TRUE(waitFor([&] { return section->isExpanded() && !section->isAnimating(); }));
    }
    showInSidebar(section->addButton());
    clickAt(section->addButton());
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
