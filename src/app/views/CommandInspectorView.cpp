/*
 * Builds the inspector panel and keeps its widgets in step with CommandInspectorModel. What the
 * user types or toggles goes to the model's setters; the model's stateChanged and contentChanged
 * signals lead to refreshState and refreshContent, which write its values back into the widgets. A
 * press on a card travels from the list through runCardAction to the model. The constructor has to
 * build the header, the search section and the content before it applies the skin and refreshes,
 * because those passes use widgets from each of them.
 */
#include "app/views/CommandInspectorView.h"

#include "app/CommandBlockListModel.h"
#include "app/CommandInspectorModel.h"
#include "app/views/AIExplainPanel.h"
#include "app/views/CommandBlockListView.h"
#include "app/views/CommandInspectorEmptyState.h"
#include "app/views/IconButton.h"
#include "app/views/RunbookExportButtons.h"
#include "app/views/RunbookOptionToggles.h"
#include "app/views/RunbookReplayVariablesBox.h"
#include "app/views/ToggleChip.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/SearchFieldEscape.h"
#include "preferences/views/SegmentedControl.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/SidebarCard.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An action listed here needs its case in runCardAction, where the press ends up; the six here
// match the six there.
QList<CommandBlockCard::Action> cardActions()
{
    using Action = CommandBlockCard::Action;
    return {Action::copyCommand,       Action::copyOutput,   Action::copyAIContext,
            Action::copyOutputSummary, Action::stageCommand, Action::explainCommand};
}

}  // namespace

// The model is made in the initializer list because the section builders below already hand it to
// child widgets and connect to it.
CommandInspectorView::CommandInspectorView(TerminalWorkspace &workspace, TerminalPreferences &preferences,
                                           QWidget *parent)
    : QWidget(parent)
    , m_preferences(&preferences)
    , m_model(std::make_unique<CommandInspectorModel>(workspace, preferences))
{
    setObjectName(QStringLiteral("CommandInspectorView"));
    setFixedWidth(panelWidth);
    // The lambda captures nothing, so the model may keep it without depending on this panel's
    // lifetime.
    m_model->setPasteboard([](const QString &text) { QGuiApplication::clipboard()->setText(text); });
    // Built over the inspector model, and declared after it in the class, so that it is also
    // destroyed before it.
    m_listModel = std::make_unique<CommandBlockListModel>(*m_model);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each line is kept in m_dividers so that applySkin can recolour it; the auto fill is what
    // paints its Window colour, as a plain QWidget draws nothing itself.
    const auto divider = [this] {
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        m_dividers.append(line);
        return line;
    };
    column->addWidget(makeHeader());
    column->addWidget(divider());
    column->addWidget(makeSearchSection());
    column->addWidget(divider());
    m_content = new QStackedWidget;
    m_empty = new CommandInspectorEmptyState;
    m_list = new CommandBlockListView(*m_listModel, cardActions());
    m_content->addWidget(m_empty);
    m_content->addWidget(m_list);
    // The stretch gives the stack the height that the sections above leave over.
    column->addWidget(m_content, 1);

    connect(m_list, &CommandBlockListView::cardAction, this, &CommandInspectorView::runCardAction);
    connect(m_list, &CommandBlockListView::copyHistorySnippet, m_model.get(),
            &CommandInspectorModel::copyHistorySnippet);
    connect(m_model.get(), &CommandInspectorModel::stateChanged, this, &CommandInspectorView::refreshState);
    connect(m_model.get(), &CommandInspectorModel::contentChanged, this, &CommandInspectorView::refreshContent);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &CommandInspectorView::applySkin);
    // The signals report later changes, so the first colours, values and page are pulled in here
    // by hand.
    applySkin();
    refreshState();
    refreshContent();
}

// QWidget's destructor deletes the children after this class's own members are gone, so leaving
// the list to it would let the list outlive both models.
CommandInspectorView::~CommandInspectorView()
{
    // The list reads the models: it goes before them.
    delete m_content;
}

QWidget *CommandInspectorView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_icon = new QLabel;
    row->addWidget(m_icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = new QLabel(L10n::string(QStringLiteral("command_inspector.title")));
    m_title->setFont(TextStyles::font(TextStyle::headline));
    m_subtitle = new QLabel;
    // A tab title can hold characters that look like markup; plain text shows them as they are
    // instead of letting the label detect rich text.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(TextStyles::font(TextStyle::caption2));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    // With the width hint ignored, a long tab title is cut to the space there is rather than
    // widening the row and pushing at the close button.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_close = new IconButton(QStringLiteral("xmark"), L10n::string(QStringLiteral("action.close")));
    row->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, &CommandInspectorView::closeRequested);
    return header;
}

QWidget *CommandInspectorView::makeSearchSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(5);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("CommandInspectorSearch"));
    m_search->setPlaceholderText(L10n::string(QStringLiteral("command_inspector.search_placeholder")));
    m_search->setClearButtonEnabled(true);
    connect(new SearchFieldEscape(m_search), &SearchFieldEscape::dismissed, this,
            &CommandInspectorView::searchDismissed);
    column->addWidget(m_search);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_failuresOnly = new ToggleChip(L10n::string(QStringLiteral("command_inspector.failures_only")));
    filters->addWidget(m_failuresOnly, 1);
    m_advancedButton = new QToolButton;
    m_advancedButton->setObjectName(QStringLiteral("CommandInspectorAdvancedButton"));
    m_advancedButton->setAutoRaise(true);
    m_advancedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With the text beside the icon, right-to-left order puts the chevron after the text.
    m_advancedButton->setLayoutDirection(Qt::RightToLeft);
    m_advancedButton->setText(L10n::string(QStringLiteral("command_inspector.advanced")));
    m_advancedButton->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    m_advancedButton->setIconSize(QSize(10, 10));
    m_advancedButton->setCursor(Qt::PointingHandCursor);
    filters->addWidget(m_advancedButton);
    column->addLayout(filters);

    column->addWidget(makeAdvancedControls());

    // The notice is a child of the panel, not of this section, and is put in no layout:
    // placeNotice sets its geometry in the panel's coordinates.
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("CommandInspectorNotice"));
    m_notice->setFont(TextStyles::font(TextStyle::caption2));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(8, 5, 8, 5);
    m_notice->setAutoFillBackground(true);
    // Clicks go to the card under it.
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->hide();

    m_explainPanel = new AIExplainPanel(m_model->explainPanel(), m_preferences->skin());
    column->addWidget(m_explainPanel);

    // This also fires when refreshState writes the field, and then hands the model the query it
    // already holds.
    connect(m_search, &QLineEdit::textChanged, m_model.get(), &CommandInspectorModel::setQuery);
    connect(m_failuresOnly, &QCheckBox::toggled, m_model.get(), &CommandInspectorModel::setFailuresOnly);
    // The button keeps no state of its own: a click flips the model's flag, and refreshState reads
    // that flag for the controls, the chevron and the spoken description.
    connect(m_advancedButton, &QToolButton::clicked, this,
            [this] { m_model->setShowsAdvancedControls(!m_model->showsAdvancedControls()); });
    return section;
}

QWidget *CommandInspectorView::makeAdvancedControls()
{
    m_advanced = new QWidget;
    m_advanced->setObjectName(QStringLiteral("CommandInspectorAdvancedControls"));
    auto *column = new QVBoxLayout(m_advanced);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_options = new RunbookOptionToggles(*m_model);
    column->addWidget(m_options);
    m_variables = new RunbookReplayVariablesBox(*m_model);
    column->addWidget(m_variables);

    m_scope = new SegmentedControl;
    m_scope->setObjectName(QStringLiteral("AIContextScopePicker"));
    m_scope->setToolTip(L10n::string(QStringLiteral("ai_explain.context_scope")));
    m_scope->setAccessibleName(L10n::string(QStringLiteral("ai_explain.context_scope")));
    // Each segment carries its scope as an int, which valueChosen casts back and refreshState uses
    // to select the current one. The text key ends in the scope's raw value, so a new scope also
    // needs a text under that key.
    for (const AIExplainContextScope scope : allCases<AIExplainContextScope>()) {
        const QString titleKey = QStringLiteral("ai_explain.context_scope.") + rawValue(scope);
        m_scope->addSegment(L10n::string(titleKey), QVariant::fromValue(int(scope)));
    }
    m_scope->setFont(TextStyles::font(TextStyle::caption));
    column->addWidget(m_scope);

    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("RunbookNote"));
    m_note->setPlaceholderText(L10n::string(QStringLiteral("runbook.note_placeholder")));
    m_note->setFont(TextStyles::font(TextStyle::caption));
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    // Room for two lines plus 12 pixels: a line spacing of 14 gives 2 * 14 + 12 = 40. The font has
    // to be set before this, as the metrics come from it.
    m_note->setFixedHeight(2 * m_note->fontMetrics().lineSpacing() + 12);
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_note);

    m_exports = new RunbookExportButtons(*m_model);
    column->addWidget(m_exports);

    m_sensitive = new SidebarCard;
    m_sensitive->setObjectName(QStringLiteral("SensitiveOutputNotice"));
    auto *sensitive = new QHBoxLayout(m_sensitive);
    sensitive->setContentsMargins(8, 8, 8, 8);
    sensitive->setSpacing(7);
    m_sensitiveIcon = new QLabel;
    // This colour is fixed: applySkin recolours the card around the icon but not the icon.
    m_sensitiveIcon->setPixmap(Icons::icon(QStringLiteral("exclamationmark.shield"), QColor(0xff, 0x95, 0x00)).pixmap(12, 12));
    m_sensitiveText = new QLabel;
    m_sensitiveText->setFont(TextStyles::font(TextStyle::caption2));
    m_sensitiveText->setForegroundRole(QPalette::PlaceholderText);
    m_sensitiveText->setWordWrap(true);
    sensitive->addWidget(m_sensitiveIcon, 0, Qt::AlignTop);
    sensitive->addWidget(m_sensitiveText, 1);
    column->addWidget(m_sensitive);

    connect(m_scope, &SegmentedControl::valueChosen, this, [this](const QVariant &value) {
        m_model->setAiContextScope(AIExplainContextScope(value.toInt()));
    });
    // The signal carries no text, so the whole note is read again at each change.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_model->setRunbookNote(m_note->toPlainText()); });
    return m_advanced;
}

void CommandInspectorView::focusSearch() { m_search->setFocus(Qt::OtherFocusReason); }

// Copies the model's values into the widgets. Writing a widget can fire the signal that calls the
// model's setter, so the text fields are written only when they differ from the model.
void CommandInspectorView::refreshState()
{
    CommandInspectorModel &model = *m_model;
    const TerminalSession *tab = model.selectedSession();
    // The title is the tab's folder or a program's choice, either of which may hold a secret.
    QString title = tab ? tab->tabTitle() : L10n::string(QStringLiteral("command_inspector.no_tab"));
    if (tab && model.redactSensitiveData())
        title = RunbookSensitiveRedactor::redact(title);
    m_subtitle->setText(title);
    // While the user types, the field and the query agree and the field is left alone; setting the
    // text again would move the cursor to the end.
    if (m_search->text() != model.query())
        m_search->setText(model.query());
    // This needs no such check: setChecked emits toggled only when the state really changes.
    m_failuresOnly->setChecked(model.failuresOnly());

    const bool advanced = model.showsAdvancedControls();
    m_advanced->setVisible(advanced);
    // The preferences are held by a QPointer and may be gone before the panel; the button then
    // keeps its last icon.
    if (m_preferences)
        m_advancedButton->setIcon(Icons::icon(advanced ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                              TerminalSkin::accent(m_preferences->skin())));
    m_advancedButton->setAccessibleDescription(
        L10n::string(advanced ? QStringLiteral("accessibility.expanded") : QStringLiteral("accessibility.collapsed")));
    // Both options must be on: a replay script that is included but not parameterized leaves the
    // box hidden.
    m_variables->setVisible(model.includeReplayScript() && model.parameterizeReplayScript());
    m_scope->setCurrentValue(QVariant::fromValue(int(model.aiContextScope())));
    // Setting the same note again would reset the cursor and the undo history in the middle of
    // typing.
    if (m_note->toPlainText() != model.runbookNote())
        m_note->setPlainText(model.runbookNote());

    // The order matters: placeNotice skips a hidden notice and measures its height from the text,
    // so the text and the visibility come first. An empty message hides the notice.
    m_notice->setText(model.copiedMessage());
    m_notice->setVisible(!model.copiedMessage().isEmpty());
    // While the controls are closed the sensitive-output card may hold an old count, but its
    // parent hides it; opening them passes through here and counts again.
    placeNotice();
    // The count of blocks with secrets is only needed while the notice can be seen.
    if (advanced) {
        const qsizetype sensitive = model.sensitiveOutputBlocks().size();
        m_sensitive->setVisible(sensitive > 0);
        if (sensitive > 0)
            m_sensitiveText->setText(L10n::format(model.redactSensitiveData()
                                                      ? QStringLiteral("safety.sensitive_output.redacted")
                                                      : QStringLiteral("safety.sensitive_output.visible"),
                                                  sensitive));
    }
}

// Picks the page of the stack. The three cases with nothing to list share one widget, so its texts
// are set before it is brought to the front.
void CommandInspectorView::refreshContent()
{
    switch (m_model->content()) {
    case CommandInspectorModel::Content::noTab:
        m_empty->setTexts(L10n::string(QStringLiteral("command_inspector.no_tab.title")),
                          L10n::string(QStringLiteral("command_inspector.no_tab.detail")));
        m_content->setCurrentWidget(m_empty);
        break;
    case CommandInspectorModel::Content::emptyFiltered:
        m_empty->setTexts(L10n::string(QStringLiteral("command_inspector.empty.filtered.title")),
                          L10n::string(QStringLiteral("command_inspector.empty.filtered.detail")));
        m_content->setCurrentWidget(m_empty);
        break;
    case CommandInspectorModel::Content::empty:
        m_empty->setTexts(L10n::string(QStringLiteral("command_inspector.empty.title")),
                          L10n::string(QStringLiteral("command_inspector.empty.detail")));
        m_content->setCurrentWidget(m_empty);
        break;
    case CommandInspectorModel::Content::list:
        m_content->setCurrentWidget(m_list);
        break;
    }
    // The sensitive-output count and the subtitle follow the blocks too.
    refreshState();
}

// The block comes with the signal from the list, so the action applies to that card's block and
// needs no selection here.
void CommandInspectorView::runCardAction(const TerminalCommandBlock &block, CommandBlockCard::Action action)
{
    using Action = CommandBlockCard::Action;
    switch (action) {
    case Action::copyCommand: m_model->copyCommand(block); break;
    case Action::copyOutput: m_model->copyOutput(block); break;
    case Action::copyAIContext: m_model->copyAIContext(block); break;
    case Action::copyOutputSummary: m_model->copyOutputSummary(block); break;
    case Action::stageCommand: m_model->stageCommand(block); break;
    case Action::explainCommand: m_model->explainBlock(block); break;
    }
}

// No layout moves the notice, so it is placed again whenever the panel changes size.
void CommandInspectorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNotice();
}

void CommandInspectorView::placeNotice()
{
    // isHidden asks whether the notice itself was hidden. Unlike isVisible, it lets a notice be
    // placed while the panel around it is not on screen yet.
    if (m_notice->isHidden())
        return;
    constexpr int inset = 12;
    // At the panel's width of 340 the notice is 340 - 2 * 12 = 316 wide. The wrapped text decides
    // the height: 24 high in a panel of 600, it starts at 600 - 12 - 24 = 564.
    const int width = this->width() - 2 * inset;
    const int height = m_notice->heightForWidth(width);
    m_notice->setGeometry(inset, this->height() - inset - height, width, height);
    // The content stack joins the panel after the notice was made and would otherwise lie over it.
    m_notice->raise();
}

// Runs once from the constructor and again at each skinChanged. A widget that keeps skin colours
// of its own has to be updated here, or it stays in the old skin.
void CommandInspectorView::applySkin()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    // The panel's palette goes first: children inherit from it, and the palettes copied below then
    // start from the new skin's colours.
    setPalette(TerminalSkinPalette::palette(skin));
    m_icon->setPixmap(Icons::icon(QStringLiteral("magnifyingglass"), TerminalSkin::accent(skin)).pixmap(16, 16));
    m_close->setSymbolColor(TerminalSkinPalette::text(skin));
    QPalette accent = m_advancedButton->palette();
    accent.setColor(QPalette::ButtonText, TerminalSkin::accent(skin));
    m_advancedButton->setPalette(accent);
    QColor hairline = TerminalSkin::hairline(skin);
    // Scales the hairline's own alpha instead of replacing it: 0.2 becomes 0.2 * 0.45 = 0.09.
    hairline.setAlphaF(hairline.alphaF() * 0.45f);
    // as_const keeps the loop from detaching, and so copying, the list.
    for (QWidget *line : std::as_const(m_dividers)) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, TerminalSkinPalette::opaque(skin, hairline));
        line->setPalette(palette);
    }
    QPalette notice = m_notice->palette();
    notice.setColor(QPalette::Window, TerminalSkinPalette::opaque(skin, TerminalSkin::controlFill(skin)));
    m_notice->setPalette(notice);
    m_variables->setSkin(skin);
    m_exports->setSkin(skin);
    // The member is declared as a QWidget, but makeAdvancedControls creates a SidebarCard; the
    // cast holds only as long as it does.
    static_cast<SidebarCard *>(m_sensitive)->setFill(TerminalSkin::controlFill(skin));
    m_list->setSkin(skin);
    m_explainPanel->setSkin(skin);
    // The empty state leaves its symbol blank, so this is where the picture comes from.
    m_empty->symbol()->setPixmap(
        Icons::icon(QStringLiteral("terminal"), TerminalSkinPalette::secondaryText(skin)).pixmap(22, 22));
    // The chevron's icon is tinted with the skin's accent in refreshState, so a new skin has to
    // pass through it too.
    refreshState();
    update();
}

// The gradient is laid over the backdrop, so the backdrop must be filled first. The list paints
// its own background from the gradient's last stop, so a change to the colours here must be
// matched in its setSkin.
void CommandInspectorView::paintEvent(QPaintEvent *)
{
    if (!m_preferences)
        return;
    QPainter painter(this);
    const TerminalVisualSkin skin = m_preferences->skin();
    painter.fillRect(rect(), TerminalSkinPalette::backdrop(skin));
    painter.fillRect(rect(), TerminalSkin::sidebarGradient(skin));
}
