/*
 * Lays out the editor for one SSH profile and ties each input to a member of the working copy
 * m_form. An edit writes its member and calls changed(), which brings the dependent controls, the
 * Save button and the previews into line with the form. The form is thus the single source of
 * state, and the widgets are never read back when saving. save() passes the edited profile to the
 * callback and shows any refusal, while reject() leaves closing to the cancel callback when there
 * is one.
 */
#include "sidebar/views/SSHProfileEditorSheet.h"

#include "platform/L10n.h"
#include "preferences/views/SegmentedControl.h"
#include "preferences/views/SheetLayout.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/SSHProfileEditorPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using L10n::text;
using Profile = SSHConnectionProfile;

// The fixed width and right alignment make the captions end at the same edge, next to their
// inputs. `key` is a translation key, not the text to show.
QLabel *gridLabel(const char *key)
{
    auto *label = new QLabel(text(key));
    label->setFont(TextStyles::font(TextStyle::caption));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFixedWidth(96);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel *smallLabel(const char *key)
{
    auto *label = new QLabel(text(key));
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Stacks the widgets in a holder, which becomes their parent. The zero margins let a nested stack
// line up with the plain fields in neighbouring grid cells.
QWidget *column(int spacing, const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

QWidget *row(const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare width, so the widgets stay together at the left.
    layout->addStretch(1);
    return holder;
}

}  // namespace

// m_form is filled before the body runs because the make functions read their starting values from
// it. They set those values before connecting signals: a signal during construction would run
// changed(), which uses m_save, and that pointer is null until the button row is built near the
// end.
SSHProfileEditorSheet::SSHProfileEditorSheet(const SSHConnectionProfile &profile, std::function<void()> onCancel,
                                             SaveAction onSave, QWidget *parent)
    : QDialog(parent)
    , m_form(SSHProfileEditorForm::fromProfile(profile))
    , m_onCancel(std::move(onCancel))
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("SSHProfileEditorSheet"));
    setWindowTitle(L10n::string(QStringLiteral("ssh.editor.title")));
    const QScreen *screen = QGuiApplication::primaryScreen();
    setFixedSize(sheetWidth, sheetHeight(screen ? std::optional(screen->availableGeometry().height()) : std::nullopt));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(0);
    auto *title = new QLabel(L10n::string(QStringLiteral("ssh.editor.title")));
    title->setFont(TextStyles::font(TextStyle::headline));
    outer->addWidget(title);
    outer->addSpacing(12);
    outer->addWidget(SheetLayout::divider());

    auto *content = new QWidget;
    auto *items = new QVBoxLayout(content);
    // The right margin keeps the inputs clear of the scroll bar, which is always shown.
    items->setContentsMargins(0, 12, 12, 12);
    items->setSpacing(12);
    items->addWidget(makeGrid());
    // This is the first text block to be built and the startup block is the last. changed() and
    // changeEvent() test these two editors to tell whether the previews can be refreshed, so keep
    // that order when adding blocks.
    items->addWidget(makeTextBlock(L10n::key("ssh.identities"), L10n::key("ssh.identities.help"), 58, &m_identities, m_form.identityText,
                                   &SSHProfileEditorForm::identityText));
    items->addWidget(makeTextBlock(L10n::key("ssh.jumps"), L10n::key("ssh.jumps.help"), 86, &m_jumps, m_form.jumpText,
                                   &SSHProfileEditorForm::jumpText));
    // The route: its symbol, then the summary on at most two lines.
    m_routeLine = new QWidget;
    m_routeLine->setObjectName(QStringLiteral("routeLine"));
    m_routeLine->setToolTip(L10n::string(QStringLiteral("ssh.route.help")));
    auto *routeRow = new QHBoxLayout(m_routeLine);
    routeRow->setContentsMargins(0, 0, 0, 0);
    routeRow->setSpacing(5);
    m_routeSymbol = new QLabel;
    m_routeSymbol->setObjectName(QStringLiteral("routeSymbol"));
    routeRow->addWidget(m_routeSymbol, 0, Qt::AlignTop);
    m_route = new ClampedLabel(2);
    m_route->setFont(TextStyles::font(TextStyle::caption2));
    m_route->setForegroundRole(QPalette::PlaceholderText);
    routeRow->addWidget(m_route, 1);
    items->addWidget(m_routeLine);
    items->addWidget(makeTextBlock(L10n::key("ssh.port_forwards"), L10n::key("ssh.port_forwards.help"), 86, &m_forwards,
                                   m_form.portForwardText, &SSHProfileEditorForm::portForwardText));
    // The panels start without rows. Their tints are mostly transparent (an alpha of 0.08 to
    // 0.10), so the sheet's own background shows through in light and dark palettes.
    m_forwardTable = new SSHProfileEditorPanel(QColor::fromRgbF(0.19f, 0.69f, 0.78f, 0.08f), 7);
    m_forwardWarning = new SSHProfileEditorPanel(QColor::fromRgbF(1.0f, 0.62f, 0.04f, 0.10f), 5);
    m_preflight = new SSHProfileEditorPanel(QColor::fromRgbF(0.04f, 0.52f, 1.0f, 0.09f), 5);
    items->addWidget(m_forwardTable);
    items->addWidget(m_forwardWarning);
    items->addWidget(m_preflight);
    items->addWidget(makeTextBlock(L10n::key("ssh.options"), L10n::key("ssh.options.help"), 62, &m_options, m_form.optionText,
                                   &SSHProfileEditorForm::optionText));
    // Every preview widget has to exist before the startup block below is made, since a non-null
    // m_startup counts as the sign that they all do.
    m_security = new SSHProfileEditorPanel(QColor::fromRgbF(1.0f, 0.62f, 0.04f, 0.10f), 5);
    items->addWidget(m_security);
    items->addWidget(makeTextBlock(L10n::key("ssh.startup"), L10n::key("ssh.startup.help"), 62, &m_startup, m_form.startupText,
                                   &SSHProfileEditorForm::startupText));
    items->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long help texts and summaries wrap. With the
    // horizontal bar switched off, anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(content);
    // Only the scroll area stretches; the title, the refusal and the buttons stay in view however
    // long the form grows.
    outer->addWidget(scroll, 1);
    outer->addWidget(SheetLayout::divider());

    // A refused save says why here, above the buttons, and the sheet stays open.
    m_refusal = new QLabel;
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->setFont(TextStyles::font(TextStyle::caption));
    QPalette red = m_refusal->palette();
    red.setColor(QPalette::WindowText, QColor::fromRgbF(0.78f, 0.22f, 0.22f));
    m_refusal->setPalette(red);
    // While hidden the label takes no height, and refusalText() reads this same flag to tell
    // whether a refusal is showing.
    m_refusal->hide();
    outer->addSpacing(8);
    outer->addWidget(m_refusal);
    outer->addSpacing(4);
    // Fills in m_cancel and m_save, so it has to come before the connections and before the first
    // changed().
    outer->addLayout(SheetLayout::cancelAndSaveRow(m_cancel, m_save));

    connect(m_cancel, &QPushButton::clicked, this, &SSHProfileEditorSheet::reject);
    connect(m_save, &QPushButton::clicked, this, &SSHProfileEditorSheet::save);
    // The first run sets what the make functions left open: the selected safety policy and its
    // summary, which number fields are enabled, the state of Save, and the previews.
    changed();
    m_name->setFocus();
}

int SSHProfileEditorSheet::sheetHeight(std::optional<int> visibleScreenHeight)
{
    if (!visibleScreenHeight)
        return 600;
    // The screen's height less 160, held within the limits: 1080 gives 920 and so 680, 800 gives
    // 640, and 600 gives 440 and so 520.
    return std::clamp(*visibleScreenHeight - 160, 520, 680);
}

// Binds a line edit to one string member of the form, named by a pointer to member, so that one
// function serves all the text rows. The same key supplies both the caption and the placeholder.
// textChanged also fires when code sets the text, so setting a field from a test updates the form
// as typing does.
QLineEdit *SSHProfileEditorSheet::makeField(QGridLayout *grid, int row, const char *labelKey,
                                            QString SSHProfileEditorForm::*field)
{
    auto *edit = new QLineEdit(m_form.*field);
    edit->setPlaceholderText(text(labelKey));
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &value) {
        m_form.*field = value;
        changed();
    });
    grid->addWidget(gridLabel(labelKey), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Like makeField(), but narrow and not placed in the grid; the caller puts it in a row. The number
// stays as typed text in the form, so a half-typed or wrong value can be held while editing, and
// save() asks numberRefusal() about it. The placeholder is only a hint and is not written to the
// form.
QLineEdit *SSHProfileEditorSheet::makeNumberField(const QString &placeholder, QString SSHProfileEditorForm::*field)
{
    auto *edit = new QLineEdit(m_form.*field);
    edit->setPlaceholderText(placeholder);
    edit->setFixedWidth(56);
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &value) {
        m_form.*field = value;
        changed();
    });
    return edit;
}

QCheckBox *SSHProfileEditorSheet::makeSwitch(const char *titleKey, bool SSHProfileEditorForm::*field)
{
    auto *box = new QCheckBox(text(titleKey));
    box->setFont(TextStyles::font(TextStyle::caption));
    // Set before connecting, so that the starting state does not come back as an edit.
    box->setChecked(m_form.*field);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        m_form.*field = on;
        changed();
    });
    return box;
}

QWidget *SSHProfileEditorSheet::makeGrid()
{
    auto *holder = new QWidget;
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    m_name = makeField(grid, 0, L10n::key("ssh.name"), &SSHProfileEditorForm::name);
    m_group = makeField(grid, 1, L10n::key("ssh.group"), &SSHProfileEditorForm::groupName);
    m_tags = makeField(grid, 2, L10n::key("ssh.tags"), &SSHProfileEditorForm::tagsText);
    m_host = makeField(grid, 3, L10n::key("ssh.host"), &SSHProfileEditorForm::host);
    m_user = makeField(grid, 4, L10n::key("ssh.user"), &SSHProfileEditorForm::user);
    m_port = makeField(grid, 5, L10n::key("ssh.port"), &SSHProfileEditorForm::portText);

    // Local is not offered: a profile that is local shows no choice until another is picked.
    m_environment = new SegmentedControl;
    m_environment->setAccessibleName(L10n::string(QStringLiteral("ssh.environment")));
    for (const TerminalEnvironmentKind kind : allCases<TerminalEnvironmentKind>()) {
        // The segment's value is the enum's integer, which the handler below casts back; the two
        // conversions have to stay a matching pair.
        if (kind != TerminalEnvironmentKind::local)
            m_environment->addSegment(localizedName(kind), int(kind));
    }
    m_environment->setCurrentValue(int(m_form.environment));
    connect(m_environment, &SegmentedControl::valueChosen, this, [this](const QVariant &value) {
        // The environment goes through the form's setter, while the other inputs write their
        // members directly. changed() then reads the form again, so the control shows what the
        // setter left there.
        m_form.setEnvironment(static_cast<TerminalEnvironmentKind>(value.toInt()));
        changed();
    });
    grid->addWidget(gridLabel(L10n::key("ssh.environment")), 6, 0);
    grid->addWidget(m_environment, 6, 1);

    // No policy is selected here; the first changed() at the end of the constructor does that.
    m_safetyPolicy = new SegmentedControl;
    m_safetyPolicy->setAccessibleName(L10n::string(QStringLiteral("ssh.safety_policy")));
    for (const SSHSafetyConfirmationPolicy policy : allCases<SSHSafetyConfirmationPolicy>())
        m_safetyPolicy->addSegment(localizedName(policy), int(policy));
    connect(m_safetyPolicy, &SegmentedControl::valueChosen, this, [this](const QVariant &value) {
        m_form.safetyPolicy = static_cast<SSHSafetyConfirmationPolicy>(value.toInt());
        changed();
    });
    m_safetySummary = new QLabel;
    m_safetySummary->setWordWrap(true);
    m_safetySummary->setFont(TextStyles::font(TextStyle::caption2));
    m_safetySummary->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(gridLabel(L10n::key("ssh.safety_policy")), 7, 0, Qt::AlignTop);
    grid->addWidget(column(4, {m_safetyPolicy, m_safetySummary}), 7, 1);

    m_keepAlive = makeSwitch(L10n::key("ssh.keep_alive.enabled"), &SSHProfileEditorForm::keepAliveEnabled);
    m_keepAliveInterval = makeNumberField(QStringLiteral("30"), &SSHProfileEditorForm::keepAliveIntervalText);
    m_keepAliveCount = makeNumberField(QStringLiteral("6"), &SSHProfileEditorForm::keepAliveCountText);
    grid->addWidget(gridLabel(L10n::key("ssh.keep_alive")), 8, 0, Qt::AlignTop);
    // The help text gets its limits from the profile's own ranges, so it follows them if they
    // change. The count's limits are passed before the interval's, the reverse of the order of the
    // fields, and the translated text relies on that order.
    grid->addWidget(column(6, {m_keepAlive,
                               row({smallLabel(L10n::key("ssh.keep_alive.interval")), m_keepAliveInterval,
                                    smallLabel(L10n::key("ssh.keep_alive.count")), m_keepAliveCount}),
                               SheetLayout::help(L10n::format(QStringLiteral("ssh.keep_alive.help"),
                                                              Profile::keepAliveCountRange.minimum,
                                                              Profile::keepAliveCountRange.maximum,
                                                              Profile::keepAliveIntervalRange.minimum,
                                                              Profile::keepAliveIntervalRange.maximum))}),
                    8, 1);

    m_reuse = makeSwitch(L10n::key("ssh.connection_reuse.enabled"), &SSHProfileEditorForm::connectionReuseEnabled);
    m_reusePersist = makeNumberField(QStringLiteral("10"), &SSHProfileEditorForm::connectionReusePersistText);
    grid->addWidget(gridLabel(L10n::key("ssh.connection_reuse")), 9, 0, Qt::AlignTop);
    grid->addWidget(column(6, {m_reuse, row({smallLabel(L10n::key("ssh.connection_reuse.persist")), m_reusePersist}),
                               SheetLayout::help(L10n::format(QStringLiteral("ssh.connection_reuse.help"),
                                                              Profile::connectionReusePersistRange.minimum,
                                                              Profile::connectionReusePersistRange.maximum))}),
                    9, 1);

    m_reconnect = makeSwitch(L10n::key("ssh.reconnect.enabled"), &SSHProfileEditorForm::automaticReconnectEnabled);
    m_reconnectAttempts = makeNumberField(QStringLiteral("3"), &SSHProfileEditorForm::automaticReconnectAttemptsText);
    m_reconnectDelay = makeNumberField(QStringLiteral("3"), &SSHProfileEditorForm::automaticReconnectDelayText);
    grid->addWidget(gridLabel(L10n::key("ssh.reconnect")), 10, 0, Qt::AlignTop);
    // Here the limits follow the order of the fields: attempts first, then delay.
    grid->addWidget(column(6, {m_reconnect,
                               row({smallLabel(L10n::key("ssh.reconnect.attempts")), m_reconnectAttempts,
                                    smallLabel(L10n::key("ssh.reconnect.delay")), m_reconnectDelay}),
                               SheetLayout::help(L10n::format(QStringLiteral("ssh.reconnect.help"),
                                                              Profile::automaticReconnectAttemptsRange.minimum,
                                                              Profile::automaticReconnectAttemptsRange.maximum,
                                                              Profile::automaticReconnectDelayRange.minimum,
                                                              Profile::automaticReconnectDelayRange.maximum))}),
                    10, 1);

    // The longer help text serves as the box's own caption, so this row has no separate help line.
    m_remoteShellIntegration =
        makeSwitch(L10n::key("ssh.remote_shell_integration.help"), &SSHProfileEditorForm::remoteShellIntegrationEnabled);
    grid->addWidget(gridLabel(L10n::key("ssh.remote_shell_integration")), 11, 0, Qt::AlignTop);
    grid->addWidget(m_remoteShellIntegration, 11, 1);
    return holder;
}

// Builds a titled editor with its help text and binds it to a string member of the form. The block
// is returned for the layout, while the editor itself is stored through `editor`, since the caller
// needs both.
QWidget *SSHProfileEditorSheet::makeTextBlock(const char *titleKey, const char *helpKey, int height,
                                              QPlainTextEdit **editor, const QString &initial,
                                              QString SSHProfileEditorForm::*field)
{
    auto *title = new QLabel(text(titleKey));
    title->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    QPlainTextEdit *edit = SheetLayout::codeEditor(height);
    QFont font = TextStyles::monospacedFont(TextStyle::caption);
    edit->setFont(font);
    // Filled before the connection is made, so loading the profile's text neither writes to the
    // form nor runs changed().
    edit->setPlainText(initial);
    edit->setAccessibleName(text(titleKey));
    // The signal carries no text, so the handler holds the editor and reads its whole content on
    // each change.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
        m_form.*field = edit->toPlainText();
        changed();
    });
    *editor = edit;
    return column(4, {title, SheetLayout::help(text(helpKey)), edit});
}

// Runs after each edit and once at the end of construction. It only reads the form and updates the
// widgets, so a new input has to write its member before calling it.
void SSHProfileEditorSheet::changed()
{
    // This also runs from inside the controls' own valueChosen handlers. It relies on
    // setCurrentValue() not emitting valueChosen every time, or the two would call each other
    // without end.
    m_environment->setCurrentValue(int(m_form.environment));
    m_safetyPolicy->setCurrentValue(int(m_form.safetyPolicy));
    m_safetySummary->setText(localizedSummary(m_form.safetyPolicy));
    // Switching a feature off only disables its number fields. Their text stays in the form and is
    // there again when the feature is switched back on.
    m_keepAliveInterval->setEnabled(m_form.keepAliveEnabled);
    m_keepAliveCount->setEnabled(m_form.keepAliveEnabled);
    m_reusePersist->setEnabled(m_form.connectionReuseEnabled);
    m_reconnectAttempts->setEnabled(m_form.automaticReconnectEnabled);
    m_reconnectDelay->setEnabled(m_form.automaticReconnectEnabled);
    m_save->setEnabled(m_form.canSave());
    // The first and the last text block both exist only once all the editors and preview panels
    // between them do, so this keeps the previews from touching null widgets.
    if (m_identities && m_startup)
        refreshPreviews();
}

void SSHProfileEditorSheet::save()
{
    // The button is disabled when the form cannot be saved, but save() is public and can be called
    // directly, so the condition is checked again. Without a callback nothing happens.
    if (!m_form.canSave() || !m_onSave)
        return;
    // The form's own check of the numbers comes first; if it gives a reason, the callback is not
    // run and the presenter never sees the profile.
    std::optional<QString> refusal = m_form.numberRefusal();
    if (!refusal)
        refusal = m_onSave(m_form.editedProfile());
    // The label is used after the callback returns, so a presenter that accepts the profile may
    // close the sheet but must not delete it on the spot; deleteLater() is the way. A successful
    // save also clears the message of an earlier refusal.
    m_refusal->setText(refusal.value_or(QString()));
    m_refusal->setVisible(refusal.has_value());
}

// QDialog calls this for Escape and for closing the window as well, so each way out reaches the
// callback. When a callback is set the base version is skipped: the sheet stays open until the
// presenter closes it. Without one the dialog closes in the usual way.
void SSHProfileEditorSheet::reject()
{
    if (m_onCancel)
        m_onCancel();
    else
        QDialog::reject();
}

void SSHProfileEditorSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Change events can arrive while the constructor is still building the sheet, hence the same
    // test of the first and last editor as in changed().
    if (event->type() == QEvent::PaletteChange && m_identities && m_startup)
        refreshPreviews();
}

// isHidden() reports only whether the label itself was hidden. isVisible() would also be false
// while the sheet is not on screen, and a refusal would then be missed.
QString SSHProfileEditorSheet::refusalText() const { return m_refusal->isHidden() ? QString() : m_refusal->text(); }
