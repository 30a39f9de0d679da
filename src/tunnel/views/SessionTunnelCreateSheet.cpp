/*
 * Builds the dialog in which a tunnel is set up and hands the result to a start action supplied by
 * the caller. Name and target host are read from their fields when the configuration is asked for,
 * while the ports live in members that their fields update during typing. A recent preset fills
 * both the fields and those members. When the start action returns a text, the sheet shows it and
 * stays open for another try; otherwise it closes as accepted. The height is fixed, so it is
 * worked out again after every change of the error.
 */
#include "tunnel/views/SessionTunnelCreateSheet.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "preferences/views/RoleSymbolLabel.h"
#include "preferences/views/RoundedPanel.h"
#include "preferences/views/TextStyle.h"
#include "tunnel/SessionTunnelTab.h"
#include "tunnel/SessionTunnelTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label is made without a parent; the layout it is put in gives it one, and with it an owner.
// The same holds for the other helpers here.
QLabel *caption(const QString &key)
{
    auto *label = new QLabel(L10n::string(key));
    label->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Wrapped text makes the label's height depend on its width, which is why fitHeight asks the
// layout for a height at the sheet's width.
QLabel *help(const QString &key)
{
    auto *label = new QLabel(L10n::string(key));
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// Stacks the widgets in list order and takes them over as children of the box; the caller must
// place the box itself in a layout.
QWidget *column(int spacing, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return box;
}

// A symbol beside a text, as one row.
QWidget *symbolLabel(QLabel *icon, QLabel *text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Aligned to the top, the symbol stays beside the first line when the text wraps over several.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// A symbol in a colour of its own, as tall as the text beside it.
QLabel *tintedSymbol(const QString &symbol, const QColor &color, const QLabel *beside)
{
    auto *icon = new QLabel;
    // Measured once, so the text's font must be set before this is called; a later change of font
    // would not resize the symbol.
    const int size = QFontMetrics(beside->font()).height();
    icon->setPixmap(Icons::icon(symbol, color).pixmap(size, size));
    return icon;
}

QLabel *colon()
{
    return new QLabel(QStringLiteral(":"));
}

}  // namespace

// `tab` may be null, which leaves the session text empty. `presets` is needed only during
// construction, since each button keeps its own copy, and an empty `onStart` makes the start
// button simply accept the sheet.
SessionTunnelCreateSheet::SessionTunnelCreateSheet(SessionTunnelTab *tab, const QList<SessionTunnelPreset> &presets,
                                                   StartAction onStart, QWidget *parent)
    : QDialog(parent)
    , m_tab(tab)
    , m_onStart(std::move(onStart))
{
    setObjectName(QStringLiteral("SessionTunnelCreateSheet"));
    setWindowTitle(L10n::string(QStringLiteral("session_tunnel.create.title")));
    // The width stays fixed whatever the content would like (a layout that sizes the sheet
    // to its content would not); the height follows the content (fitHeight).
    setFixedWidth(sheetWidth);
    auto *sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(22, 22, 22, 22);
    sheet->setSpacing(18);

    auto *title = new QLabel(L10n::string(QStringLiteral("session_tunnel.create.title")));
    title->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    auto *subtitle = help(QStringLiteral("session_tunnel.create.subtitle"));
    subtitle->setFont(TextStyles::font(TextStyle::callout));
    sheet->addWidget(column(4, {title, subtitle}));

    // The tab the tunnel goes through.
    m_session = new QLabel;
    // QLabel guesses the format by default, so a tab title that looks like HTML would be drawn as
    // rich text.
    m_session->setTextFormat(Qt::PlainText);
    // Set before the symbol below is made, whose size is taken from this font.
    m_session->setFont(TextStyles::monospacedFont(TextStyle::callout));
    m_session->setObjectName(QStringLiteral("sessionTunnelCurrentSession"));
    auto *sessionBox = new RoundedPanel(QColor(128, 128, 128, 40), 7);
    sessionBox->setObjectName(QStringLiteral("sessionTunnelSessionBox"));
    auto *sessionLayout = new QHBoxLayout(sessionBox);
    sessionLayout->setContentsMargins(10, 8, 10, 8);
    sessionLayout->addWidget(symbolLabel(
        new RoleSymbolLabel(QStringLiteral("terminal"), QPalette::WindowText, QFontMetrics(m_session->font()).height()),
        m_session));
    sheet->addWidget(column(6, {caption(QStringLiteral("session_tunnel.current_session")), sessionBox}));
    if (tab) {
        connect(tab, &SessionTunnelTab::titleChanged, this, &SessionTunnelCreateSheet::refreshSessionDescription);
        connect(tab, &SessionTunnelTab::executionContextChanged, this, &SessionTunnelCreateSheet::refreshSessionDescription);
    }
    // The signals report only later changes, so the first text is fetched here, once the label
    // exists.
    refreshSessionDescription();

    auto *form = new QVBoxLayout;
    form->setSpacing(14);
    // Without presets the whole section is left out, its caption included.
    if (!presets.isEmpty()) {
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        for (const SessionTunnelPreset &preset : presets) {
            auto *button = new QPushButton;
            button->setObjectName(QStringLiteral("sessionTunnelPreset-") + PlainCoder::uuidText(preset.id));
            // The button has no text of its own; two labels in a layout inside it make up its
            // face, the name above the route.
            auto *label = new QVBoxLayout(button);
            label->setContentsMargins(10, 7, 10, 7);
            label->setSpacing(2);
            auto *name = new QLabel(preset.name.isEmpty() ? L10n::string(QStringLiteral("session_tunnel.default_name")) : preset.name);
            name->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
            // One format with three places: host, target port, local port.
            auto *route = new QLabel(L10n::format(QStringLiteral("session_tunnel.preset_route"), preset.targetHost,
                                                  preset.targetPort, preset.localPort));
            route->setFont(TextStyles::monospacedFont(TextStyle::caption2));
            route->setForegroundRole(QPalette::PlaceholderText);
            for (QLabel *line : {name, route}) {
                line->setTextFormat(Qt::PlainText);
                // The labels cover the button, so they let the mouse through for it to get hover
                // and clicks.
                line->setAttribute(Qt::WA_TransparentForMouseEvents);
                label->addWidget(line);
            }
            // A push button sizes itself by its own text and icon, not by a layout inside it;
            // without this the labels would be squeezed.
            button->setMinimumSize(label->sizeHint());
            // With no text on the button, assistive tools would otherwise have nothing to read
            // out.
            button->setAccessibleName(name->text() + u' ' + route->text());
            // The preset is captured by value, because the list passed in may be gone by the time
            // of a click.
            connect(button, &QPushButton::clicked, this, [this, preset] { applyPreset(preset); });
            rowLayout->addWidget(button);
            m_presetButtons.append(button);
        }
        // Takes up the spare width, so that a few presets stay at the left at their own size.
        rowLayout->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sessionTunnelPresets"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The row grows to the width of the view, yet can be wider than it: many presets then run
        // on past the edge instead of pressing against the sheet's fixed width.
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(row);
        // A scroll area asks for a height of its own choosing; here it gets exactly that of the
        // row, which suffices as no scroll bar takes space.
        scroll->setFixedHeight(row->sizeHint().height());
        form->addWidget(column(7, {caption(QStringLiteral("session_tunnel.recent_presets")), scroll}));
    }

    m_targetHost = new QLineEdit(QStringLiteral("127.0.0.1"));
    m_targetHost->setObjectName(QStringLiteral("sessionTunnelTargetHost"));
    m_targetHost->setPlaceholderText(L10n::string(QStringLiteral("session_tunnel.host")));
    // The field starts with the number the member already holds and writes back to it, so the
    // member must have its initial value by now.
    m_targetPortField = portField(QStringLiteral("sessionTunnelTargetPort"), &m_targetPort);
    auto *targetRow = new QWidget;
    auto *targetLayout = new QHBoxLayout(targetRow);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->setSpacing(8);
    targetLayout->addWidget(m_targetHost, 1);
    targetLayout->addWidget(colon());
    targetLayout->addWidget(m_targetPortField);
    form->addWidget(column(6, {caption(QStringLiteral("session_tunnel.remote_target")), targetRow,
                               help(QStringLiteral("session_tunnel.remote_target.help"))}));

    // Only decoration between the two ends of the tunnel: an arrow, then a line over the remaining
    // width.
    auto *direction = new QWidget;
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->setContentsMargins(0, 0, 0, 0);
    directionLayout->setSpacing(10);
    auto *arrow = new RoleSymbolLabel(QStringLiteral("arrow.down"), QPalette::PlaceholderText, 14);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    directionLayout->addWidget(arrow);
    directionLayout->addWidget(divider, 1);
    form->addWidget(direction);

    // Shown for information only: the field is disabled and kept in no member, and configuration()
    // takes just the local port from this row.
    auto *localHost = new QLineEdit(QStringLiteral("127.0.0.1"));
    localHost->setObjectName(QStringLiteral("sessionTunnelLocalHost"));
    localHost->setPlaceholderText(L10n::string(QStringLiteral("session_tunnel.host")));
    localHost->setEnabled(false);
    m_localPortField = portField(QStringLiteral("sessionTunnelLocalPort"), &m_localPort);
    auto *localRow = new QWidget;
    auto *localLayout = new QHBoxLayout(localRow);
    localLayout->setContentsMargins(0, 0, 0, 0);
    localLayout->setSpacing(8);
    localLayout->addWidget(localHost, 1);
    localLayout->addWidget(colon());
    localLayout->addWidget(m_localPortField);
    form->addWidget(column(6, {caption(QStringLiteral("session_tunnel.local_listener")), localRow,
                               help(QStringLiteral("session_tunnel.local_listener.help"))}));

    m_name = new QLineEdit(QStringLiteral("MySQL"));
    m_name->setObjectName(QStringLiteral("sessionTunnelName"));
    m_name->setPlaceholderText(L10n::string(QStringLiteral("session_tunnel.name.placeholder")));
    form->addWidget(column(6, {caption(QStringLiteral("session_tunnel.name")), m_name}));
    sheet->addLayout(form);

    auto *loopback = new QLabel(L10n::string(QStringLiteral("session_tunnel.loopback_only")));
    loopback->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    // The palette is a copy, so it has to be set back on the label; its colour is read again below
    // to give the symbol the same green.
    QPalette green = loopback->palette();
    green.setColor(QPalette::WindowText, QColor(0x28, 0xa7, 0x45));
    loopback->setPalette(green);
    auto *notice = help(QStringLiteral("session_tunnel.create.terminal_notice"));
    notice->setFont(TextStyles::font(TextStyle::caption));
    sheet->addWidget(column(7, {symbolLabel(tintedSymbol(QStringLiteral("lock.shield.fill"), green.color(QPalette::WindowText), loopback), loopback), notice}));

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("sessionTunnelError"));
    m_error->setFont(TextStyles::font(TextStyle::caption));
    m_error->setWordWrap(true);
    // The message comes from the start action and is shown literally, whatever markup it may
    // contain.
    m_error->setTextFormat(Qt::PlainText);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x3a, 0x31));
    m_error->setPalette(red);
    // The row is kept as well as the label, because hiding the label alone would leave the warning
    // symbol standing. A hidden row takes no space in the layout.
    m_errorRow = symbolLabel(tintedSymbol(QStringLiteral("exclamationmark.triangle.fill"), red.color(QPalette::WindowText), m_error), m_error);
    m_errorRow->hide();
    sheet->addWidget(m_errorRow);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(L10n::string(QStringLiteral("action.cancel")));
    cancel->setObjectName(QStringLiteral("sessionTunnelCancelButton"));
    // Push buttons in a dialog are automatic defaults; Cancel opts out so that it does not take
    // Return over from the start button when it has the focus.
    cancel->setAutoDefault(false);
    auto *startButton = new QPushButton(L10n::string(QStringLiteral("session_tunnel.start")));
    startButton->setObjectName(QStringLiteral("sessionTunnelStartButton"));
    startButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(startButton);
    sheet->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(startButton, &QPushButton::clicked, this, &SessionTunnelCreateSheet::start);
    m_targetHost->setFocus();
    // Comes last, as the height can be right only when every row is in the layout.
    fitHeight();
}

void SessionTunnelCreateSheet::fitHeight()
{
    // At the fixed width, so wrapped texts (the notice, an error) show whole.
    QLayout *sheet = layout();
    // The plain size hint is not worked out for this width and could cut off wrapped lines, so it
    // serves only when nothing in the layout depends on width.
    setFixedHeight(sheet->hasHeightForWidth() ? sheet->heightForWidth(sheetWidth) : sheet->sizeHint().height());
}

// Makes a number field bound to `*value`, which both connections use for as long as the field
// lives; the callers pass members of the sheet. Deleting 8080 digit by digit stores 808, 80 and 8,
// then the empty text changes nothing, so the value ends as 8.
QLineEdit *SessionTunnelCreateSheet::portField(const QString &objectName, qint64 *value)
{
    auto *field = new QLineEdit(QString::number(*value));
    field->setObjectName(objectName);
    field->setPlaceholderText(L10n::string(QStringLiteral("session_tunnel.port")));
    field->setFixedWidth(112);
    // Text that is not an integer leaves the value as it was; any integer is taken (the
    // range is the start action's to check). Shown without digit grouping.
    connect(field, &QLineEdit::textEdited, this, [value](const QString &text) {
        // A failed conversion returns 0, which must not be mistaken for a typed 0.
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (ok)
            *value = number;
    });
    // On leaving the field or pressing Return, the text is replaced by the stored value, so what
    // is shown agrees with what will be used. setText does not emit textEdited, so nothing is
    // parsed again.
    connect(field, &QLineEdit::editingFinished, this, [field, value] { field->setText(QString::number(*value)); });
    return field;
}

// Name and host go out exactly as typed, untrimmed. The ports come from the members, so a port
// field holding unreadable text still yields its last integer.
SessionTunnelConfiguration SessionTunnelCreateSheet::configuration() const
{
    return {m_name->text(), m_targetHost->text(), m_targetPort, m_localPort};
}

QString SessionTunnelCreateSheet::sessionDescription() const { return m_session->text(); }

void SessionTunnelCreateSheet::refreshSessionDescription()
{
    // Without a tab the label keeps the text it has.
    if (m_tab)
        m_session->setText(SessionTunnelTexts::sessionDescription(m_tab->tabTitle(), m_tab->executionContext()));
}

// Each port is set twice, in its member and in its field, because setText does not emit textEdited
// and the member would keep the old number. An unnamed preset leaves the name field empty,
// although its button shows the default name.
void SessionTunnelCreateSheet::applyPreset(const SessionTunnelPreset &preset)
{
    m_name->setText(preset.name);
    m_targetHost->setText(preset.targetHost);
    m_targetPort = preset.targetPort;
    m_targetPortField->setText(QString::number(preset.targetPort));
    m_localPort = preset.localPort;
    m_localPortField->setText(QString::number(preset.localPort));
    // An error shown for the former entries no longer applies to these.
    setErrorMessage({});
}

void SessionTunnelCreateSheet::start()
{
    // A returned text means refusal; no text, or no action at all, counts as success.
    const std::optional<QString> failure = m_onStart ? m_onStart(configuration()) : std::nullopt;
    if (failure) {
        // The sheet stays open with its entries untouched, so the user can correct them and start
        // again.
        setErrorMessage(*failure);
        return;
    }
    accept();
}

// An empty message hides the row and a new one replaces the last. The message is also kept in a
// member, apart from the label.
void SessionTunnelCreateSheet::setErrorMessage(const QString &message)
{
    m_errorMessage = message;
    m_error->setText(message);
    m_errorRow->setVisible(!message.isEmpty());
    // Runs after the row is shown or hidden: with a fixed height the sheet would otherwise not
    // grow for a long message, nor shrink once it is cleared.
    fitHeight();
}
