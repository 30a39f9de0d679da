// The live previews of the SSH profile editor: route, forward table, preflight and security.
#include "sidebar/views/SSHProfileEditorSheet.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SSHProfileEditorPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A value outside the three kinds gives an invalid color, which cell() draws in the placeholder
// role.
QColor kindColor(SSHPortForwardKind kind)
{
    switch (kind) {
    case SSHPortForwardKind::local: return {0x30, 0xb0, 0xc7};
    case SSHPortForwardKind::remote: return {0xaf, 0x52, 0xde};
    case SSHPortForwardKind::dynamic: return {0x0a, 0x84, 0xff};
    }
    return {};
}

// Builds a label without a parent, so the layout it is added to has to take it over. Plain text
// keeps markup in a profile's own strings from being rendered. A valid color is fixed in the
// label's palette; without one the label uses the placeholder role.
QLabel *cell(const QString &text, const QFont &font, const QColor &color = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    } else {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// The same values as SSHProfileHealthBadges::securityColor() and preflightColor(), written out
// again: change them together to keep the sheet and the badges alike.
const QColor orange(0xff, 0x9f, 0x0a);
const QColor blue(0x0a, 0x84, 0xff);

}  // namespace

// Takes one edited profile from the form and derives the route, forward table, preflight and
// security previews from it, so they describe the same state. The title lists are filled beside
// the panels and serve preflightTitles() and securityTitles().
void SSHProfileEditorSheet::refreshPreviews()
{
    const SSHConnectionProfile profile = m_form.editedProfile();
    const QString route = profile.routeSummary();
    m_route->setFullText(route);
    const int symbolSize = m_route->fontMetrics().height();
    // Drawn as tall as a line of the route text and at the screen's pixel ratio, so it stays sharp
    // on a scaled display.
    m_routeSymbol->setPixmap(Icons::icon(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                         palette().color(QPalette::PlaceholderText))
                                 .pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    m_routeLine->setVisible(!route.isEmpty());
    refreshForwardPreview(profile);

    // Preflight checks look at the identity files on disk each time.
    m_preflight->clear();
    m_preflightTitles.clear();
    // Each issue goes into both the list and the panel. The list starts empty on every call, so
    // titles of an earlier refresh don't pile up, and an empty list hides the panel.
    for (const SSHProfilePreflightIssue &issue : profile.preflightIssues()) {
        m_preflightTitles.append(localizedTitle(issue.kind));
        m_preflight->addFinding(QStringLiteral("checklist.unchecked"), localizedTitle(issue.kind),
                                issue.localizedSummary(), blue);
    }
    m_preflight->setVisible(!m_preflightTitles.isEmpty());

    m_security->clear();
    m_securityTitles.clear();
    for (const SSHProfileSecurityWarningKind warning : profile.securityWarnings()) {
        m_securityTitles.append(localizedTitle(warning));
        m_security->addFinding(QStringLiteral("exclamationmark.triangle.fill"), localizedTitle(warning),
                               localizedSummary(warning), orange);
    }
    m_security->setVisible(!m_securityTitles.isEmpty());
}

void SSHProfileEditorSheet::refreshForwardPreview(const SSHConnectionProfile &profile)
{
    const QList<SSHPortForward> forwards = profile.normalizedPortForwards();
    m_forwardTable->clear();
    m_forwardWarning->clear();
    m_forwardRows.clear();
    // Set before the early return, so a table shown by an earlier refresh disappears when the last
    // forward goes.
    m_forwardTable->setVisible(!forwards.isEmpty());
    m_forwardWarning->setVisible(m_form.forwardTextYieldsNothing());
    // Settled before the early return below, since the warning has to appear even when there are
    // no forwards to list.
    if (m_form.forwardTextYieldsNothing()) {
        auto *warning = new QWidget;
        auto *line = new QHBoxLayout(warning);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::icon(QStringLiteral("exclamationmark.circle"), orange).pixmap(QSize(11, 11)));
        line->addWidget(icon);
        line->addWidget(cell(L10n::string(QStringLiteral("ssh.port_forward.preview.empty")),
                             TextStyles::font(TextStyle::caption2), orange),
                        1);
        m_forwardWarning->rows()->addWidget(warning);
    }
    if (forwards.isEmpty())
        return;

    auto *title = new QWidget;
    auto *titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(5);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::icon(QStringLiteral("tablecells"), palette().color(QPalette::PlaceholderText)).pixmap(QSize(11, 11)));
    titleLine->addWidget(icon);
    titleLine->addWidget(cell(L10n::format("ssh.port_forward.preview.title", forwards.size()),
                              TextStyles::font(TextStyle::caption, QFont::DemiBold)),
                         1);
    m_forwardTable->rows()->addWidget(title);

    auto *table = new QWidget;
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    QFont header = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    // Nine tenths of the caption size, but at least 7 points: 10 becomes 9, while 7.5 would give
    // 6.75 and ends at 7.
    header.setPointSizeF(std::max(7.0, header.pointSizeF() * 0.9));
    const char *headings[] = {L10n::key("ssh.port_forward.preview.kind"), L10n::key("ssh.port_forward.preview.listen"),
                              L10n::key("ssh.port_forward.preview.target"), L10n::key("ssh.port_forward.preview.access")};
    for (int column = 0; column < 4; ++column)
        grid->addWidget(cell(L10n::string(QString::fromLatin1(headings[column])), header), 0, column);
    const QFont code = TextStyles::monospacedFont(TextStyle::caption2);
    const QColor primary = palette().color(QPalette::Text);
    int row = 1;
    for (const SSHPortForward &forward : forwards) {
        // In the order of the headings. The same strings go into m_forwardRows and into the cells,
        // so forwardPreviewRows() returns what the table shows.
        const QStringList texts{localizedName(forward.kind), forward.listenerDisplay(), forward.destinationDisplay(),
                                forward.accessEntryText()};
        m_forwardRows.append(texts);
        grid->addWidget(cell(texts[0], TextStyles::font(TextStyle::caption2, QFont::DemiBold), kindColor(forward.kind)),
                        row, 0);
        grid->addWidget(cell(texts[1], code, primary), row, 1);
        grid->addWidget(cell(texts[2], code, primary), row, 2);
        // Without an access URL the invalid color makes cell() fall back to the placeholder role,
        // which sets this text apart from a real address.
        grid->addWidget(cell(texts[3], code, forward.accessURLString() ? primary : QColor()), row, 3);
        ++row;
    }
    // The access column takes the spare width; the others stay as wide as their content.
    grid->setColumnStretch(3, 1);
    // Each text keeps its one line: a table wider than the sheet scrolls sideways by itself,
    // and the sheet around it keeps its width (its other texts wrap within it).
    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("forwardTableStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->viewport()->setAutoFillBackground(false);
    table->setAutoFillBackground(false);
    strip->setWidget(table);
    // Room for the scroll bar is kept even while it is hidden: a table of 60 pixels and a bar of
    // 14 give a strip of 74. Without it the bar would cover the last row, which could not be
    // scrolled into view.
    strip->setFixedHeight(table->sizeHint().height() + strip->horizontalScrollBar()->sizeHint().height());
    m_forwardTable->rows()->addWidget(strip);
}

// isHidden() reads the flag left by setVisible(), not whether the sheet is on screen, so the
// answer holds before the sheet is shown.
QString SSHProfileEditorSheet::routeText() const { return m_routeLine->isHidden() ? QString() : m_route->fullText(); }

QList<QStringList> SSHProfileEditorSheet::forwardPreviewRows() const { return m_forwardRows; }

bool SSHProfileEditorSheet::showsForwardWarning() const { return !m_forwardWarning->isHidden(); }

QStringList SSHProfileEditorSheet::preflightTitles() const { return m_preflightTitles; }

QStringList SSHProfileEditorSheet::securityTitles() const { return m_securityTitles; }
