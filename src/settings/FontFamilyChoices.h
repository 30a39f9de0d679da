#pragma once

#include <QStringList>

#include <functional>
#include <optional>

// What the font choosers offer, as plain functions of the chosen names and the installed
// families (sorted, as TerminalFontResolver lists them), so the rules test without fonts.
// Names compare without regard to letter case, by Unicode's rules, as font matching does.
namespace FontFamilyChoices {

// The primary font's menu: monospaced families first, then the others, each in the given
// order; a chosen name that no installed family spells exactly comes first of all.
QStringList primaryMenuFamilies(const QString &selection, const QStringList &installed,
                                const std::function<bool(const QString &)> &isMonospaced);

// Installed families that no fallback row holds, except that row `row` keeps its own.
QStringList availableFamilies(const QStringList &families, std::optional<qsizetype> row, const QStringList &installed);
// A fallback row's menu: the available families, with the row's own name first when no
// available name matches it (a family that is not installed here).
QStringList rowMenuFamilies(const QStringList &families, qsizetype row, const QStringList &installed);

// Whether another fallback may be added: fewer than the most allowed and one left to add.
bool canAddFamily(const QStringList &families, const QStringList &installed);
// Each edit gives the new list, or nothing when it does not apply (a row outside the list,
// the first row moved up, nothing left to add).
std::optional<QStringList> addingFamily(const QStringList &families, const QStringList &installed);
std::optional<QStringList> replacingFamily(const QStringList &families, qsizetype row, const QString &family);
std::optional<QStringList> movingFamilyUp(const QStringList &families, qsizetype row);
std::optional<QStringList> movingFamilyDown(const QStringList &families, qsizetype row);
std::optional<QStringList> removingFamily(const QStringList &families, qsizetype row);

}  // namespace FontFamilyChoices
