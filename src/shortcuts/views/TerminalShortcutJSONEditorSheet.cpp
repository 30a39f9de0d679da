/*
 * Shows the shortcuts as editable JSON, with a help panel and a panel for the passwords of
 * protected steps. Each text change decodes the text again, settles which input is selected and
 * rebuilds the picker from the result. Passwords go straight from their field to the vault under
 * the selected input's account and never into the text. The text itself goes to the caller's save
 * handler, whose answer decides whether the dialog closes. The selection is held as an input id,
 * which may go stale while the user types, so it is matched against the current text whenever it
 * is used.
 */
#include "shortcuts/views/TerminalShortcutJSONEditorSheet.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int editorWidth = 720;
constexpr int editorHeight = 320;
// Two panels and the 12-pixel gap between them match the editor: 354 + 12 + 354 = 720.
constexpr int panelWidth = 354;

QLabel *secondaryLine(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    // Without this, QLabel guesses the format and could render content that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(TextStyle::caption2));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// A panel title: a symbol and a semibold caption.
QWidget *panelTitle(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *icon = new QLabel(row);
    // The symbol is as tall as a caption line, so it follows the font's size.
    const int size = QFontMetrics(TextStyles::font(TextStyle::caption)).height();
    icon->setPixmap(Icons::icon(symbol).pixmap(size, size));
    auto *label = new QLabel(title, row);
    label->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

QFrame *panelFrame(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFixedWidth(panelWidth);
    // The style sheet selects by this name. QLabel derives from QFrame, so a plain QFrame rule
    // would also paint the background behind the labels inside the panel.
    panel->setObjectName(QStringLiteral("shortcutEditorPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#shortcutEditorPanel { background: rgba(128, 128, 128, 20); border-radius: 7px; }"));
    return panel;
}

}  // namespace

TerminalShortcutJSONEditorSheet::TerminalShortcutJSONEditorSheet(const QString &initialText, SaveHandler onSave,
                                                                 QWidget *parent)
    : QDialog(parent)
    , m_onSave(std::move(onSave))
{
    setWindowTitle(L10n::string(QStringLiteral("shortcut.edit_json")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto *title = new QLabel(L10n::string(QStringLiteral("shortcut.edit_json")), this);
    title->setFont(TextStyles::font(TextStyle::headline));
    layout->addWidget(title);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("jsonEditor"));
    m_editor->setFont(TextStyles::monospacedFont(TextStyle::caption));
    m_editor->setFixedSize(editorWidth, editorHeight);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgba(128, 128, 128, 64); border-radius: 7px; }"));
    // Set before `textChanged` is connected, because the handler uses password widgets that do not
    // exist yet.
    m_editor->setPlainText(initialText);
    layout->addWidget(m_editor);

    // Created without a parent; `addLayout` below hands it to the dialog's layout.
    auto *panels = new QHBoxLayout;
    panels->setSpacing(12);
    panels->addWidget(makeHelpPanel(), 0, Qt::AlignTop);
    panels->addWidget(makePasswordPanel(), 0, Qt::AlignTop);
    panels->addStretch();
    layout->addLayout(panels);

    m_errorLine = new QLabel(this);
    // Plain text shows characters such as "<" in an error as they are.
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setObjectName(QStringLiteral("errorMessage"));
    m_errorLine->setFont(TextStyles::font(TextStyle::caption));
    m_errorLine->setStyleSheet(QStringLiteral("color: red;"));
    m_errorLine->setWordWrap(true);
    // Takes no room until `saveJSON` has an error to show.
    m_errorLine->hide();
    layout->addWidget(m_errorLine);

    auto *footer = new QHBoxLayout;
    auto *path = new QLabel(TerminalShortcutStore::filePath(), this);
    path->setTextFormat(Qt::PlainText);
    path->setFont(TextStyles::monospacedFont(TextStyle::caption2));
    path->setForegroundRole(QPalette::PlaceholderText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer->addWidget(path, 1);
    auto *cancel = new QPushButton(L10n::string(QStringLiteral("action.cancel")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default and take over Return while they have the focus;
    // turning that off leaves Return to Save. The password panel's buttons do the same.
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(L10n::string(QStringLiteral("action.save")), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    footer->addWidget(cancel);
    footer->addWidget(save);
    layout->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TerminalShortcutJSONEditorSheet::saveJSON);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TerminalShortcutJSONEditorSheet::refreshPasswordSelection);
    // The initial text raised no signal here, so the first selection is made by hand, now that all
    // the widgets it touches exist.
    refreshPasswordSelection();
}

QWidget *TerminalShortcutJSONEditorSheet::makeHelpPanel()
{
    QFrame *panel = panelFrame(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(7);
    layout->addWidget(panelTitle(QStringLiteral("questionmark.circle"), L10n::string(QStringLiteral("shortcut.edit_help.title")), panel));
    for (const char *key : {L10n::key("shortcut.edit_help.text_input"), L10n::key("shortcut.edit_help.password_input"),
                            L10n::key("shortcut.edit_help.wait")}) {
        QLabel *line = secondaryLine(L10n::string(QString::fromLatin1(key)), panel);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(line);
    }
    layout->addStretch();
    return panel;
}

QWidget *TerminalShortcutJSONEditorSheet::makePasswordPanel()
{
    QFrame *panel = panelFrame(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(panelTitle(QStringLiteral("key"), L10n::string(QStringLiteral("shortcut.password.section")), panel));

    // Page 0 is the one-line state, page 1 the picker and field. `refreshPasswordPanel` switches
    // by these numbers, so the order of the two `addWidget` calls matters.
    m_passwordStates = new QStackedWidget(panel);
    m_passwordStateLine = secondaryLine(QString(), m_passwordStates);
    m_passwordStateLine->setObjectName(QStringLiteral("passwordStateLine"));
    m_passwordStates->addWidget(m_passwordStateLine);

    auto *editor = new QWidget(m_passwordStates);
    auto *editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(8);
    m_passwordPicker = new QComboBox(editor);
    m_passwordPicker->setObjectName(QStringLiteral("passwordPicker"));
    m_passwordPicker->setAccessibleName(L10n::string(QStringLiteral("shortcut.password.choose")));
    m_passwordField = new QLineEdit(editor);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(L10n::string(QStringLiteral("shortcut.password.value")));
    m_appendReturn = new QCheckBox(L10n::string(QStringLiteral("shortcut.password.append_return")), editor);
    m_appendReturn->setObjectName(QStringLiteral("appendReturn"));
    m_appendReturn->setFont(TextStyles::font(TextStyle::caption2));
    m_appendReturn->setChecked(true);
    m_passwordMessageLine = secondaryLine(QString(), editor);
    m_passwordMessageLine->setObjectName(QStringLiteral("passwordMessage"));
    m_passwordMessageLine->hide();
    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(L10n::string(QStringLiteral("shortcut.password.clear")), editor);
    clear->setObjectName(QStringLiteral("passwordClear"));
    clear->setAutoDefault(false);
    auto *store = new QPushButton(L10n::string(QStringLiteral("shortcut.password.save")), editor);
    store->setObjectName(QStringLiteral("passwordSave"));
    store->setAutoDefault(false);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(store);
    editorLayout->addWidget(m_passwordPicker);
    editorLayout->addWidget(m_passwordField);
    editorLayout->addWidget(m_appendReturn);
    editorLayout->addWidget(m_passwordMessageLine);
    editorLayout->addLayout(buttons);
    m_passwordStates->addWidget(editor);
    layout->addWidget(m_passwordStates);

    // Reacts to the user's choice; `refreshPasswordPanel` blocks the picker's signals while it
    // refills it. An index of -1 means no current item and so no id to select.
    connect(m_passwordPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            selectPassword(m_passwordPicker->itemData(index).toString());
    });
    connect(store, &QPushButton::clicked, this, &TerminalShortcutJSONEditorSheet::saveSelectedPassword);
    connect(clear, &QPushButton::clicked, this, &TerminalShortcutJSONEditorSheet::clearSelectedPassword);
    return panel;
}

QString TerminalShortcutJSONEditorSheet::text() const { return m_editor->toPlainText(); }

QString TerminalShortcutJSONEditorSheet::protectedInputLabel(const TerminalShortcutProtectedInput &input)
{
    // Event indexes count from 0 and the shown number from 1: the input at index 0 with a default
    // account is numbered 1. Any other input shows its account as the name.
    const QString name = input.usesDefaultAccount()
                             ? L10n::format(QStringLiteral("shortcut.password.default_name"), input.eventIndex + 1)
                             : input.account;
    return L10n::format(QStringLiteral("shortcut.password.item"), input.shortcutTitle, name);
}

// The inputs of the text as it stands, decoded anew each time: nothing is cached.
QList<TerminalShortcutProtectedInput> TerminalShortcutJSONEditorSheet::protectedInputs(bool *readable) const
{
    // Text that cannot be read and text without protected steps both give an empty list;
    // `readable` tells them apart for the panel's state line.
    const auto inputs = TerminalShortcutStore::protectedInputsInJSONText(text());
    if (readable)
        *readable = inputs.has_value();
    return inputs.value_or(QList<TerminalShortcutProtectedInput>());
}

// Resolves the stored id against the current text. While the text has inputs there is a result: an
// id that is no longer among them falls back to the first input, without changing the stored id.
std::optional<TerminalShortcutProtectedInput> TerminalShortcutJSONEditorSheet::selectedProtectedInput() const
{
    const QList<TerminalShortcutProtectedInput> inputs = protectedInputs();
    if (inputs.isEmpty())
        return std::nullopt;
    for (const TerminalShortcutProtectedInput &input : inputs) {
        if (input.id() == m_selectedPasswordID)
            return input;
    }
    return inputs.first();
}

// Keeps the selection as long as its id is still in the text, along with the typed password and
// the message. With A and B in the text and B selected, deleting B selects A. Unreadable text
// counts as having no inputs, so a half-typed edit also resets the selection.
void TerminalShortcutJSONEditorSheet::refreshPasswordSelection()
{
    const QList<TerminalShortcutProtectedInput> inputs = protectedInputs();
    if (inputs.isEmpty()) {
        m_selectedPasswordID.reset();
        m_passwordField->clear();
        setPasswordMessage(QString());
    } else if (!m_selectedPasswordID
               || std::none_of(inputs.cbegin(), inputs.cend(),
                               [&](const TerminalShortcutProtectedInput &input) { return input.id() == m_selectedPasswordID; })) {
        m_selectedPasswordID = inputs.first().id();
        // The field's content was typed for the input that has just gone; left in place, it could
        // be stored under the newly selected account.
        m_passwordField->clear();
        updatePasswordMessage();
    }
    // Comes last, since the picker takes its current item from the selection settled above. It
    // runs even when the selection stayed, because titles and accounts in the labels may have
    // changed.
    refreshPasswordPanel();
}

// Rebuilds the panel from the text without touching the stored id or the message. The text is
// decoded here and once more for the selected item; both calls see the same text, as nothing edits
// it in between.
void TerminalShortcutJSONEditorSheet::refreshPasswordPanel()
{
    bool readable = false;
    const QList<TerminalShortcutProtectedInput> inputs = protectedInputs(&readable);
    if (inputs.isEmpty()) {
        m_passwordStateLine->setText(readable ? L10n::string(QStringLiteral("shortcut.password.empty"))
                                               : L10n::string(QStringLiteral("shortcut.password.invalid_json")));
        m_passwordStates->setCurrentIndex(0);
        return;
    }
    // Emptying and refilling the picker moves its current index: the first item added becomes
    // current. Unblocked, that would select the first input and lose the user's choice. The
    // blocker lasts until the method returns, so it covers `setCurrentIndex` too.
    const QSignalBlocker blocker(m_passwordPicker);
    m_passwordPicker->clear();
    // The id travels as item data, so finding an item does not depend on its label, which two
    // inputs may share.
    for (const TerminalShortcutProtectedInput &input : inputs)
        m_passwordPicker->addItem(protectedInputLabel(input), input.id());
    if (const std::optional<TerminalShortcutProtectedInput> selected = selectedProtectedInput())
        m_passwordPicker->setCurrentIndex(m_passwordPicker->findData(selected->id()));
    m_passwordStates->setCurrentIndex(1);
}

void TerminalShortcutJSONEditorSheet::selectPassword(const std::optional<QString> &id)
{
    // Choosing the same input again leaves the message alone, so a notice such as "saved" is not
    // replaced by the plain stored state.
    if (id == m_selectedPasswordID)
        return;
    m_selectedPasswordID = id;
    updatePasswordMessage();
}

void TerminalShortcutJSONEditorSheet::updatePasswordMessage()
{
    const std::optional<TerminalShortcutProtectedInput> input = selectedProtectedInput();
    if (!input) {
        setPasswordMessage(QString());
        return;
    }
    // The vault is asked by account, not by input id, so inputs that name the same account show
    // the same state.
    setPasswordMessage(TerminalShortcutProtectedVault::hasStoredInput(input->account)
                           ? L10n::string(QStringLiteral("shortcut.password.stored"))
                           : L10n::string(QStringLiteral("shortcut.password.not_stored")));
}

void TerminalShortcutJSONEditorSheet::setPasswordMessage(const QString &message)
{
    m_passwordMessage = message;
    m_passwordMessageLine->setText(message);
    // Hiding an empty line frees its space in the layout.
    m_passwordMessageLine->setVisible(!message.isEmpty());
}

void TerminalShortcutJSONEditorSheet::saveSelectedPassword()
{
    // Looked up at the click, so an account renamed in the text a moment ago is the one that
    // receives the password.
    const std::optional<TerminalShortcutProtectedInput> input = selectedProtectedInput();
    if (!input)
        return;
    // Taken untrimmed, since spaces can belong to a password; a field of spaces alone therefore
    // passes the check below.
    const QString value = m_passwordField->text();
    if (value.isEmpty()) {
        setPasswordMessage(L10n::string(QStringLiteral("shortcut.password.empty_value")));
        return;
    }
    // Writes to the vault at once, apart from the sheet's own Save: cancelling the dialog later
    // does not take the password back.
    if (!TerminalShortcutProtectedVault::storeProtectedText(value, input->account, m_appendReturn->isChecked()))
        return;
    // The password is not left in the field once the vault has it.
    m_passwordField->clear();
    setPasswordMessage(L10n::format(QStringLiteral("shortcut.password.saved"), protectedInputLabel(*input)));
}

void TerminalShortcutJSONEditorSheet::clearSelectedPassword()
{
    const std::optional<TerminalShortcutProtectedInput> input = selectedProtectedInput();
    if (!input)
        return;
    // Takes effect at once, like storing. The JSON is not changed, so the step still names its
    // account and a new password can be stored for it.
    TerminalShortcutProtectedVault::deleteStoredInput(input->account);
    m_passwordField->clear();
    setPasswordMessage(L10n::format(QStringLiteral("shortcut.password.cleared"), protectedInputLabel(*input)));
}

void TerminalShortcutJSONEditorSheet::saveJSON()
{
    QString error;
    // The handler gets the text unchecked and does the validation. On true the dialog closes; on
    // false it stays open with the text as typed, so nothing has to be entered again. It is called
    // without a test, so the constructor needs a callable handler.
    if (m_onSave(text(), &error)) {
        accept();
        return;
    }
    m_errorMessage = error;
    m_errorLine->setText(error);
    // A failure without a text hides the line, so the message of an earlier attempt does not stay
    // on screen.
    m_errorLine->setVisible(!error.isEmpty());
}
