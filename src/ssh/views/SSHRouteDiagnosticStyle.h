#pragma once

#include "ssh/SSHRouteDiagnosticProbeKind.h"
#include "ssh/SSHRouteDiagnosticResultStatus.h"

#include <QColor>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QPalette;

// The colours and symbols the route diagnostic views share: a status's colour and symbol
// (green, red, orange or the secondary text colour; no status is the plain checklist), a
// probe kind's colour and label. Both sheets use the same, so a status reads alike in each.
namespace SSHRouteDiagnosticStyle {

QColor statusColor(std::optional<SSHRouteDiagnosticResultStatus> status, const QPalette &palette);
QString statusSymbol(std::optional<SSHRouteDiagnosticResultStatus> status);
QColor kindColor(SSHRouteDiagnosticProbeKind kind);
QString kindLabel(SSHRouteDiagnosticProbeKind kind);

// The colour at a fraction of its own opacity.
QColor faded(QColor color, double opacity);
// A borderless symbol button of a fixed size with a tooltip, as the rows use.
QAbstractButton *iconButton(const QString &symbol, const QString &help, QSize size);
// The sheets' footer message: plain caption text in the secondary colour, wrapped to at most
// two lines.
QLabel *footerMessage();
// A note of the plan (what it leaves out and why): plain caption text in the secondary colour.
QLabel *routeNote(const QString &note);

}  // namespace SSHRouteDiagnosticStyle
