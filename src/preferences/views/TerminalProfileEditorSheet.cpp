/*
 * Lays out a fixed-size dialog whose controls write each edit into m_form, the working copy made
 * from the given profile. refresh() derives from that copy which optional groups show and whether
 * Save is enabled; the name, shell and prompt controls call it after storing their value. Saving
 * builds a profile from the copy and passes it to the callback without closing the dialog.
 * Cancelling likewise leaves closing to its callback, and closes the dialog itself only when there
 * is none.
 */
#include "preferences/views/TerminalProfileEditorSheet.h"

#include "platform/L10n.h"
#include "preferences/views/SegmentedControl.h"
#include "preferences/views/SheetLayout.h"
#include "preferences/views/TextStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {


}  // namespace

TerminalProfileEditorSheet::TerminalProfileEditorSheet(const TerminalProfile &profile, std::function<void()> onCancel,
                                                       std::function<void(const TerminalProfile &)> onSave,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_form(TerminalProfileEditorForm::fromProfile(profile))
    , m_onCancel(std::move(onCancel))
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("TerminalProfileEditorSheet"));
    setWindowTitle(L10n::string(QStringLiteral("profile.editor.title")));
    setFixedSize(sheetWidth, sheetHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    auto *title = new QLabel(L10n::string(QStringLiteral("profile.editor.title")));
    title->setFont(TextStyles::font(TextStyle::headline));
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(SheetLayout::divider());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the form take the viewport's width and grow taller than it, so only vertical scrolling
    // is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Permanently shown, so the form's width does not jump when an optional group appears and
    // makes the content taller.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(makeForm());
    column->addWidget(scroll, 1);
    column->addWidget(SheetLayout::divider());
    column->addSpacing(12);
    column->addLayout(SheetLayout::cancelAndSaveRow(m_cancel, m_save));

    connect(m_cancel, &QPushButton::clicked, this, &TerminalProfileEditorSheet::reject);
    connect(m_save, &QPushButton::clicked, this, &TerminalProfileEditorSheet::save);
    // Has to follow both makeForm() and the button row, because it uses the two optional groups
    // and m_save. It sets their first state, as filling the controls did not trigger it.
    refresh();
    m_name->setFocus();
}

// Each control is filled from m_form before its signal is connected. Connecting first would write
// the values back and, for the name, call refresh() while m_save is still null.
QWidget *TerminalProfileEditorSheet::makeForm()
{
    auto *form = new QWidget;
    auto *groups = new QVBoxLayout(form);
    groups->setContentsMargins(0, 12, 12, 12);
    groups->setSpacing(12);

    m_name = new QLineEdit(m_form.name);
    m_name->setPlaceholderText(L10n::string(QStringLiteral("profile.name.placeholder")));
    // textChanged also fires for setText(), unlike textEdited, so a name set from code reaches the
    // form and updates Save as well.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &value) {
        m_form.name = value;
        refresh();
    });
    groups->addWidget(SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.name"))), m_name}));

    m_shell = new SegmentedControl;
    // Segments carry the enum as an int. The same int preselects the current shell and is cast
    // back when a segment is clicked.
    for (const ProfileShellKind kind : allCases<ProfileShellKind>())
        m_shell->addSegment(L10n::string(titleKey(kind)), int(kind));
    m_shell->setCurrentValue(int(m_form.shell));
    connect(m_shell, &SegmentedControl::valueChosen, this, [this](const QVariant &value) {
        m_form.shell = static_cast<ProfileShellKind>(value.toInt());
        refresh();
    });
    groups->addWidget(SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.shell"))), m_shell}));

    // The sample path is shown as it stands; nothing checks it.
    m_customShellPath = new QLineEdit(m_form.customShellPath);
    m_customShellPath->setPlaceholderText(QStringLiteral("/opt/homebrew/bin/nu"));
    connect(m_customShellPath, &QLineEdit::textChanged, this,
            [this](const QString &value) { m_form.customShellPath = value; });
    // Kept as a member so that refresh() can hide caption, field and help together. Hiding does
    // not clear the path: after a switch to another shell and back, the text typed before is still
    // there.
    m_customShellGroup = SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.shell.custom_path"))), m_customShellPath,
                                             SheetLayout::help(L10n::string(QStringLiteral("profile.shell.custom_path.help")))});
    groups->addWidget(m_customShellGroup);

    m_prompt = new QComboBox;
    for (const PromptStyle style : allCases<PromptStyle>())
        m_prompt->addItem(L10n::string(titleKey(style)), int(style));
    // Looked up by data, not by position, so the order of the items does not matter.
    m_prompt->setCurrentIndex(m_prompt->findData(int(m_form.promptStyle)));
    // activated reports a choice made by the user; setCurrentIndex() from code does not fire it
    // and so leaves m_form as it was.
    connect(m_prompt, &QComboBox::activated, this, [this](int index) {
        m_form.promptStyle = static_cast<PromptStyle>(m_prompt->itemData(index).toInt());
        refresh();
    });
    groups->addWidget(SheetLayout::group(
        {SheetLayout::caption(L10n::string(QStringLiteral("profile.prompt"))), m_prompt, SheetLayout::help(L10n::string(QStringLiteral("profile.prompt.help")))}));

    m_customPrompt = SheetLayout::codeEditor(54);
    m_customPrompt->setPlainText(m_form.customPrompt);
    // This signal carries no text, so the whole content is read again on each change. The other
    // two editors below work the same way.
    connect(m_customPrompt, &QPlainTextEdit::textChanged, this,
            [this] { m_form.customPrompt = m_customPrompt->toPlainText(); });
    m_customPromptGroup = SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.prompt.custom"))), m_customPrompt,
                                              SheetLayout::help(L10n::string(QStringLiteral("profile.prompt.custom.help")))});
    groups->addWidget(m_customPromptGroup);

    m_workingDirectory = new QLineEdit(m_form.workingDirectory);
    m_workingDirectory->setPlaceholderText(QStringLiteral("~/Projects"));
    connect(m_workingDirectory, &QLineEdit::textChanged, this,
            [this](const QString &value) { m_form.workingDirectory = value; });
    groups->addWidget(SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.working_directory"))), m_workingDirectory,
                                          SheetLayout::help(L10n::string(QStringLiteral("profile.working_directory.help")))}));

    m_environment = SheetLayout::codeEditor(76);
    m_environment->setPlainText(m_form.environmentText);
    // Stored as raw text; this handler neither splits nor checks the lines.
    connect(m_environment, &QPlainTextEdit::textChanged, this,
            [this] { m_form.environmentText = m_environment->toPlainText(); });
    groups->addWidget(SheetLayout::group({SheetLayout::caption(L10n::string(QStringLiteral("profile.environment"))), m_environment,
                                          SheetLayout::help(L10n::string(QStringLiteral("profile.environment.help")))}));

    m_startup = SheetLayout::codeEditor(62);
    m_startup->setPlainText(m_form.startupText);
    connect(m_startup, &QPlainTextEdit::textChanged, this, [this] { m_form.startupText = m_startup->toPlainText(); });
    groups->addWidget(SheetLayout::group(
        {SheetLayout::caption(L10n::string(QStringLiteral("profile.startup"))), m_startup, SheetLayout::help(L10n::string(QStringLiteral("profile.startup.help")))}));

    m_makeDefault = new QCheckBox(L10n::string(QStringLiteral("profile.make_default")));
    m_makeDefault->setChecked(m_form.makeDefault);
    // For a profile that was already the default the box is locked, so the user cannot untick it
    // here.
    m_makeDefault->setEnabled(!m_form.wasDefault);
    m_makeDefault->setToolTip(L10n::string(QStringLiteral("profile.make_default.help")));
    connect(m_makeDefault, &QCheckBox::toggled, this, [this](bool on) { m_form.makeDefault = on; });
    groups->addWidget(m_makeDefault);
    // Takes up the spare height, so the groups stay together at the top when optional ones are
    // hidden.
    groups->addStretch(1);
    return form;
}

// Asks for the hidden flag, not isVisible(), which would be false for both groups until the sheet
// itself is on screen.
bool TerminalProfileEditorSheet::showsCustomShellPath() const { return !m_customShellGroup->isHidden(); }

bool TerminalProfileEditorSheet::showsCustomPrompt() const { return !m_customPromptGroup->isHidden(); }

// The two groups are independent: a custom shell with a prompt style other than custom shows the
// path group alone.
void TerminalProfileEditorSheet::refresh()
{
    m_customShellGroup->setVisible(m_form.shell == ProfileShellKind::custom);
    m_customPromptGroup->setVisible(m_form.promptStyle == PromptStyle::custom);
    m_save->setEnabled(m_form.canSave());
}

void TerminalProfileEditorSheet::save()
{
    // The button is disabled in this state, but save() is public and can be called without it.
    if (!m_form.canSave())
        return;
    if (m_onSave)
        m_onSave(m_form.makeProfile());
}

void TerminalProfileEditorSheet::reject()
{
    // With a callback the base class is not called, so the dialog stays open until the callback's
    // owner closes it.
    if (m_onCancel)
        m_onCancel();
    else
        QDialog::reject();
}
