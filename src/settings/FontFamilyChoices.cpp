/*
 * Works out which family names the font choosers list and what each edit of the fallback rows
 * produces. availableFamilies carries the main rule, and rowMenuFamilies, canAddFamily and
 * addingFamily build on it. Edits change a copy and return it, so the caller's list stays as it
 * was and nothing is kept between calls.
 */
#include "settings/FontFamilyChoices.h"

#include "preferences/TerminalFontResolver.h"

#include <QSet>

namespace FontFamilyChoices {
namespace {

bool inside(const QStringList &families, qsizetype row) { return row >= 0 && row < families.size(); }

}  // namespace

QStringList primaryMenuFamilies(const QString &selection, const QStringList &installed,
                                const std::function<bool(const QString &)> &isMonospaced)
{
    QStringList monospaced;
    QStringList others;
    for (const QString &family : installed)
        (isMonospaced(family) ? monospaced : others).append(family);
    QStringList menu;
    // This test respects letter case: with "Arial" installed, a selection of "arial" is listed
    // first as an entry of its own.
    if (!selection.isEmpty() && !installed.contains(selection))
        menu.append(selection);
    return menu + monospaced + others;
}

QStringList availableFamilies(const QStringList &families, std::optional<qsizetype> row, const QStringList &installed)
{
    QSet<QString> taken;
    for (const QString &family : families)
        taken.insert(family.toLower());
    // For rows "Menlo" and "Arial" with row 1 given, only "menlo" stays taken, so "Arial" is still
    // offered to its own row.
    if (row && inside(families, *row))
        taken.remove(families.at(*row).toLower());
    QStringList available;
    for (const QString &family : installed) {
        if (!taken.contains(family.toLower()))
            available.append(family);
    }
    return available;
}

QStringList rowMenuFamilies(const QStringList &families, qsizetype row, const QStringList &installed)
{
    QStringList menu = availableFamilies(families, row, installed);
    const QString own = inside(families, row) ? families.at(row) : QString();
    // Ignoring case avoids a double entry: a row holding "arial" finds the installed "Arial" in
    // the menu and adds nothing.
    if (!own.isEmpty() && !menu.contains(own, Qt::CaseInsensitive))
        menu.prepend(own);
    return menu;
}

bool canAddFamily(const QStringList &families, const QStringList &installed)
{
    return families.size() < TerminalFontResolver::maximumFallbackFontFamilies
           && !availableFamilies(families, std::nullopt, installed).isEmpty();
}

// Appends the first available family. The maximum is not checked here, so callers need
// canAddFamily for that.
std::optional<QStringList> addingFamily(const QStringList &families, const QStringList &installed)
{
    const QStringList available = availableFamilies(families, std::nullopt, installed);
    if (available.isEmpty())
        return std::nullopt;
    return families + QStringList{available.first()};
}

// Takes the name as given, without comparing it with the other rows or the installed families.
std::optional<QStringList> replacingFamily(const QStringList &families, qsizetype row, const QString &family)
{
    if (!inside(families, row))
        return std::nullopt;
    QStringList changed = families;
    changed[row] = family;
    return changed;
}

std::optional<QStringList> movingFamilyUp(const QStringList &families, qsizetype row)
{
    if (!inside(families, row) || row == 0)
        return std::nullopt;
    QStringList changed = families;
    changed.swapItemsAt(row, row - 1);
    return changed;
}

std::optional<QStringList> movingFamilyDown(const QStringList &families, qsizetype row)
{
    // With three rows, row 2 is the last: 2 + 1 >= 3, so it cannot move down.
    if (!inside(families, row) || row + 1 >= families.size())
        return std::nullopt;
    QStringList changed = families;
    changed.swapItemsAt(row, row + 1);
    return changed;
}

std::optional<QStringList> removingFamily(const QStringList &families, qsizetype row)
{
    if (!inside(families, row))
        return std::nullopt;
    QStringList changed = families;
    changed.removeAt(row);
    return changed;
}

}  // namespace FontFamilyChoices
