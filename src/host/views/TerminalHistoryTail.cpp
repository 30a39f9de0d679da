#include "host/views/TerminalHistoryTail.h"

#include "screen/TerminalScreen.h"
#include "text/SensitiveTextTail.h"

#include <string>
#include <vector>

namespace TerminalHistoryTail {
namespace {

qsizetype characterCount(const std::string &utf8)
{
    qsizetype count = 0;
    for (const char byte : utf8)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// One row's text, and for a row the text wraps out of, how wide it is with its blanks.
struct RowText {
    std::string text;
    std::size_t wrappedWidth = 0;
    bool wrapped = false;
};

RowText rowText(const terminal::Row &row)
{
    RowText result{row.text(), 0, row.wrapped};
    if (row.wrapped)
        result.wrappedWidth = row.text(false).size();
    return result;
}

}  // namespace

QString capture(const terminal::TerminalScreen &screen, qsizetype maxCharacters)
{
    const int history = screen.isAlternateScreen() ? 0 : screen.scrollback().size();
    const int total = history + screen.size().rows;
    const auto rowAt = [&](int index) { return index < history ? screen.scrollback().line(index) : screen.row(index - history); };
    const auto wrappedAt = [&](int index) {
        return index < history ? screen.scrollback().lineWrapped(index) : screen.row(index - history).wrapped;
    };

    // From the bottom up, only as many rows as the characters asked for need.
    int start = total;
    qsizetype characters = 0;
    std::vector<RowText> rows;
    while (start > 0 && characters < maxCharacters) {
        rows.push_back(rowText(rowAt(--start)));
        // Blank rows below the text are no part of it.
        if (characters > 0 || !rows.back().text.empty())
            characters += characterCount(rows.back().text) + 1;
    }
    // Never begin inside a line the terminal wrapped.
    while (start > 0 && wrappedAt(start - 1))
        rows.push_back(rowText(rowAt(--start)));

    // In reading order, wrapped rows joined, as the whole buffer's text would read.
    std::string out;
    std::size_t keep = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        out += row->text;
        if (!row->text.empty())
            keep = out.size();
        if (row->wrapped)
            out.append(row->wrappedWidth - row->text.size(), ' ');
        else
            out += '\n';
    }
    out.resize(keep);
    // Cut at a line start, so the text still begins with a whole line; a last line longer than
    // all that is asked for is cut where no secret spans the cut, as the text leaves masked.
    return SensitiveTextTail::of(QString::fromStdString(out), maxCharacters);
}

}  // namespace TerminalHistoryTail
