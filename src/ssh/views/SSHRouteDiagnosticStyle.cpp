/*
 * Maps statuses and probe kinds to colours, symbols and labels, and builds the small widgets the
 * diagnostic views have in common. The functions keep no state, so the same input gives the same
 * look wherever it is used. Widgets are returned without a parent: the caller has to put them into
 * a layout or give them a parent, which then owns them.
 */
#include "ssh/views/SSHRouteDiagnosticStyle.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace SSHRouteDiagnosticStyle {
namespace {

// The platform's standard colours, alike for every skin.
const QColor blue(0x0a, 0x84, 0xff);
// Serves both the needsAttention status and the tcpPort kind, as green serves passed and
// verboseRoute. Changing either constant therefore alters a status and a kind at once.
const QColor orange(0xff, 0x95, 0x00);
const QColor purple(0xaf, 0x52, 0xde);
const QColor green(0x28, 0xa7, 0x45);
const QColor red(0xe5, 0x39, 0x35);

}  // namespace

// No status and an unknown status share the palette's placeholder colour, so that colour follows
// the palette while the other three are fixed.
QColor statusColor(std::optional<SSHRouteDiagnosticResultStatus> status, const QPalette &palette)
{
    if (status) {
        switch (*status) {
        case SSHRouteDiagnosticResultStatus::passed: return green;
        case SSHRouteDiagnosticResultStatus::failed: return red;
        case SSHRouteDiagnosticResultStatus::needsAttention: return orange;
        case SSHRouteDiagnosticResultStatus::unknown: break;
        }
    }
    return palette.color(QPalette::PlaceholderText);
}

// Unlike statusColor, this tells a missing status from an unknown one: "checklist" against
// "questionmark.circle".
QString statusSymbol(std::optional<SSHRouteDiagnosticResultStatus> status)
{
    if (!status)
        return QStringLiteral("checklist");
    switch (*status) {
    case SSHRouteDiagnosticResultStatus::passed: return QStringLiteral("checkmark.seal");
    case SSHRouteDiagnosticResultStatus::failed: return QStringLiteral("xmark.octagon");
    case SSHRouteDiagnosticResultStatus::needsAttention: return QStringLiteral("exclamationmark.triangle");
    case SSHRouteDiagnosticResultStatus::unknown: return QStringLiteral("questionmark.circle");
    }
    // Reached only by a value that matches none of the cases. Without a default label, a compiler
    // that warns about switches can point out an enumerator added later.
    return QStringLiteral("checklist");
}

QColor kindColor(SSHRouteDiagnosticProbeKind kind)
{
    switch (kind) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return blue;
    case SSHRouteDiagnosticProbeKind::tcpPort: return orange;
    case SSHRouteDiagnosticProbeKind::generatedConfig: return purple;
    case SSHRouteDiagnosticProbeKind::verboseRoute: return green;
    }
    return blue;
}

// A kind outside the cases gives a null string, which a label shows as blank.
QString kindLabel(SSHRouteDiagnosticProbeKind kind)
{
    switch (kind) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return L10n::string(QStringLiteral("ssh.diagnostic_plan.kind.dns"));
    case SSHRouteDiagnosticProbeKind::tcpPort: return L10n::string(QStringLiteral("ssh.diagnostic_plan.kind.port"));
    case SSHRouteDiagnosticProbeKind::generatedConfig: return L10n::string(QStringLiteral("ssh.diagnostic_plan.kind.config"));
    case SSHRouteDiagnosticProbeKind::verboseRoute: return L10n::string(QStringLiteral("ssh.diagnostic_plan.kind.verbose"));
    }
    return {};
}

QColor faded(QColor color, double opacity)
{
    // Multiplies instead of overwriting, so a colour that is already translucent stays so: alpha
    // 0.5 at opacity 0.85 becomes 0.425.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QAbstractButton *iconButton(const QString &symbol, const QString &help, QSize size)
{
    auto *button = new QToolButton;
    button->setIcon(Icons::icon(symbol));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setFixedSize(size);
    button->setIconSize(QSize(15, 15));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *footerMessage()
{
    auto *message = new QLabel;
    message->setObjectName(QStringLiteral("statusMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(TextStyles::font(TextStyle::caption2));
    message->setForegroundRole(QPalette::PlaceholderText);
    // Measured after the font is set, since the limit depends on it: a line spacing of 13 gives 28
    // pixels. Text beyond that is cut off, not elided.
    message->setMaximumHeight(QFontMetrics(message->font()).lineSpacing() * 2 + 2);
    return message;
}

// Has no height limit, unlike footerMessage, so a long note wraps and shows in full.
QLabel *routeNote(const QString &note)
{
    auto *line = new QLabel(note);
    line->setObjectName(QStringLiteral("routeNote"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(TextStyles::font(TextStyle::caption2));
    line->setForegroundRole(QPalette::PlaceholderText);
    return line;
}

}  // namespace SSHRouteDiagnosticStyle
