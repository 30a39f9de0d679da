#include "host/views/TerminalScreenRows.h"

#include "screen/TerminalScreen.h"

namespace TerminalScreenRows {
namespace {

// A wrapped row keeps its trailing blanks: the line goes on after them.
SoftWrappedRows::Row rowOf(const terminal::Row &row, bool wrapped)
{
    return {QString::fromStdString(row.text(!wrapped)), wrapped};
}

}  // namespace

SoftWrappedRows visible(const terminal::TerminalScreen &screen)
{
    QList<SoftWrappedRows::Row> rows;
    // The alternate screen has no scroll-back; on the normal one, the top row's line may have
    // begun above it.
    if (!screen.isAlternateScreen()) {
        const terminal::Scrollback &history = screen.scrollback();
        int start = history.size();
        while (start > 0 && history.lineWrapped(start - 1))
            --start;
        for (int i = start; i < history.size(); ++i)
            rows.append(rowOf(history.line(i), true));
    }
    const qsizetype leading = rows.size();
    for (int r = 0; r < screen.size().rows; ++r)
        rows.append(rowOf(screen.row(r), screen.row(r).wrapped));
    return SoftWrappedRows(std::move(rows), leading);
}

}  // namespace TerminalScreenRows
