/*
 * Answers assistive technology's questions about the visible screen by treating it as one string
 * with a newline between rows. Offsets are UTF-16 indexes into that string, and the cursor, point
 * and rectangle queries convert between them and cells by counting newlines. The string is not
 * cached but fetched from the view anew for a query, so an offset is good only while the screen
 * stays the same.
 */
#include "view/TerminalAccessible.h"

#include "view/TerminalView.h"

#include <QAccessible>

#include <algorithm>

namespace terminal {

namespace {

QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    // Qt offers the object's own class name and then those of its base classes, so a subclass of
    // TerminalView is matched when its base's turn comes; null leaves the object to other
    // factories.
    if (auto *view = qobject_cast<TerminalView *>(object); view && className == QLatin1String("terminal::TerminalView"))
        return new TerminalAccessible(view);
    return nullptr;
}

}  // namespace

void installTerminalAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

TerminalAccessible::TerminalAccessible(TerminalView *view)
    : QAccessibleWidget(view, QAccessible::Terminal)
{
}

TerminalView *TerminalAccessible::view() const
{
    return static_cast<TerminalView *>(widget());
}

void *TerminalAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is a second base at its own address, so the cast must happen before the
    // pointer becomes void.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TerminalAccessible::screenText() const
{
    return view()->visibleText();
}

QString TerminalAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return screenText();
    return QAccessibleWidget::text(kind);
}

QString TerminalAccessible::text(int startOffset, int endOffset) const
{
    const QString all = screenText();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    // The start is the lower bound here, so a reversed range such as 7 to 3 gives an empty string.
    endOffset = std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TerminalAccessible::characterCount() const
{
    return int(screenText().size());
}

int TerminalAccessible::cursorPosition() const
{
    // Offset of the cursor cell within the visible text: whole rows above it, then its column.
    const QString all = screenText();
    const Point cursor = view()->emulator().screen().cursor();
    int offset = 0;
    for (int row = 0; row < cursor.row; ++row) {
        const qsizetype newline = all.indexOf(QLatin1Char('\n'), offset);
        if (newline < 0)
            return int(all.size());
        offset = int(newline) + 1;
    }
    const qsizetype lineEnd = all.indexOf(QLatin1Char('\n'), offset);
    const int length = int((lineEnd < 0 ? all.size() : lineEnd) - offset);
    // A cursor right of the row's text is put at the row's end, not in the next row: in "ab\ncd",
    // row 0 column 5 gives 2.
    return offset + std::min(cursor.column, length);
}

int TerminalAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void TerminalAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    const QString all = screenText();
    const qsizetype at = all.indexOf(view()->selectedText());
    if (at >= 0) {
        *startOffset = int(at);
        *endOffset = int(at + view()->selectedText().size());
    }
}

QRect TerminalAccessible::characterRect(int offset) const
{
    const QString all = screenText().left(std::max(0, offset));
    const int row = int(all.count(QLatin1Char('\n')));
    // In the first row lastIndexOf gives -1, which makes the row start 0. Offset 5 in "ab\ncdef"
    // leaves one newline, at 2, before it: row 1, column 5 - 3 = 2.
    const int column = int(all.size() - (all.lastIndexOf(QLatin1Char('\n')) + 1));
    const QSize cell = view()->cellSize();
    const QPoint topLeft = view()->viewport()->mapToGlobal(QPoint(column * cell.width(), row * cell.height()));
    return QRect(topLeft, cell);
}

int TerminalAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint cell = view()->cellAt(view()->viewport()->mapFromGlobal(point));
    const QString all = screenText();
    int offset = 0;
    for (int row = 0; row < cell.y(); ++row) {
        const qsizetype newline = all.indexOf(QLatin1Char('\n'), offset);
        if (newline < 0)
            return -1;
        offset = int(newline) + 1;
    }
    return offset + cell.x();
}

QString TerminalAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    // The whole text is reported as one run without attributes.
    return QString();
}

}  // namespace terminal
