/*
 * Builds the assistant's card once in the constructor and refills its middle whenever the model
 * reports a change. Header, note and footer stay for the panel's life, while rebuild empties
 * m_content and lets the builder for the model's current phase fill it again. Button clicks call
 * back into the model, whose changed signal leads to the next rebuild, so the panel keeps no phase
 * or selection of its own. As the panel is not in a layout, heightChanged tells its owner when to
 * size it again.
 */
#include "ai/views/AICommandFloatingPanel.h"

#include "ai/AICommandAssistantModel.h"
#include "ai/views/AIActivityIndicator.h"
#include "ai/views/AICommandRiskBadge.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalWorkspace.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The line has no parent yet; the layout it is added to gives it one, and that parent then owns
// it. The same goes for the labels and buttons made by the helpers below.
QFrame *divider(const QColor &color)
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(color.name(QColor::HexArgb)));
    return line;
}

// Makes a wrapping label. A maximumLines above 0 caps the height at that many line spacings, so 3
// lines at a spacing of 15 give 45; text beyond the cap is cut off without an ellipsis. 0 sets no
// limit.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, int maximumLines = 0)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    // QLabel otherwise detects rich text by itself, and a command or error message holding
    // something like <b> would lose those characters.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (maximumLines > 0)
        label->setMaximumHeight(maximumLines * QFontMetrics(font).lineSpacing());
    return label;
}

// A symbol and a text side by side, like a label with an icon.
QWidget *symbolLabel(const QString &symbol, const QString &text, const QFont &font, const QColor &color)
{
    auto *widget = new QWidget;
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel;
    // The icon is a little smaller than the text line: a font height of 16 gives a side of 14.
    const int side = QFontMetrics(font).height() - 2;
    icon->setPixmap(Icons::icon(symbol, color).pixmap(side, side));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(textLabel(text, font, color), 1);
    return widget;
}

}  // namespace

// Lays out the fixed parts from top to bottom: header, divider, body with note and content,
// divider, footer. The skin is read once here for them, whereas the phase builders read it again
// at each rebuild.
AICommandFloatingPanel::AICommandFloatingPanel(AICommandAssistantModel &model, TerminalWorkspace &workspace,
                                               TerminalPreferences &preferences, QWidget *parent)
    : AIRoundedSurface(12, parent)
    , m_model(&model)
    , m_workspace(&workspace)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("AICommandFloatingPanel"));
    setFocusPolicy(Qt::StrongFocus);
    const TerminalVisualSkin skin = preferences.skin();
    setPalette(TerminalSkinPalette::palette(skin));
    setColors(TerminalSkinPalette::opaque(skin, TerminalSkin::panelFill(skin)), TerminalSkin::hairline(skin));
    setShadow(0.24, 22, 10);
    // With the width fixed only the height varies, and buildReview can work out how a command
    // wraps before the panel is laid out.
    setFixedWidth(panelWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 11, 14, 11);
    header->setSpacing(8);
    auto *sparkles = new QLabel;
    sparkles->setPixmap(Icons::icon(QStringLiteral("sparkles"), TerminalSkin::accent(skin)).pixmap(16, 16));
    header->addWidget(sparkles);
    auto *title = textLabel(L10n::string(QStringLiteral("ai_command.title")),
                            TextStyles::font(TextStyle::headline, QFont::DemiBold), TerminalSkinPalette::text(skin));
    title->setWordWrap(false);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(title);
    header->addStretch(1);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("AICommandPanelCloseButton"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(24, 24);
    m_close->setIcon(Icons::icon(QStringLiteral("xmark"), TerminalSkinPalette::secondaryText(skin)));
    m_close->setIconSize(QSize(11, 11));
    m_close->setToolTip(L10n::string(QStringLiteral("ai_command.close_help")));
    // A click here must not take the keyboard focus from whatever holds it.
    m_close->setFocusPolicy(Qt::NoFocus);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(divider(TerminalSkin::hairline(skin)));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(12);
    auto *note = new AIRoundedSurface(8);
    note->setColors(withAlpha(TerminalSkin::accent(skin), 0.08), Qt::transparent);
    auto *noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(10, 10, 10, 10);
    noteColumn->setSpacing(7);
    // Empty for now; rebuild sets the text and hides the label when the model has no context.
    m_summary = textLabel({}, TextStyles::monospacedFont(TextStyle::caption), TerminalSkinPalette::text(skin), 2);
    m_summary->setObjectName(QStringLiteral("AICommandPanelSummary"));
    noteColumn->addWidget(m_summary);
    noteColumn->addWidget(symbolLabel(QStringLiteral("checkmark.shield"),
                                      L10n::string(QStringLiteral("ai_command.never_auto_executes")),
                                      TextStyles::font(TextStyle::caption), TerminalSkin::accent(skin)));
    body->addWidget(note);
    // The container whose layout and children rebuild replaces. Its place in the body stays the
    // same, so the parts around it need no rebuilding.
    m_content = new QWidget;
    body->addWidget(m_content);
    column->addLayout(body);
    column->addWidget(divider(TerminalSkin::hairline(skin)));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 9, 14, 9);
    footer->addWidget(symbolLabel(QStringLiteral("info.circle"),
                                  L10n::string(QStringLiteral("ai_command.close_ends_session")),
                                  TextStyles::font(TextStyle::caption2), TerminalSkinPalette::secondaryText(skin)));
    column->addLayout(footer);

    // The model is held by a QPointer, which turns null when the model is destroyed, so this and
    // the other handlers test it first.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->close(true);
    });
    // Every change rebuilds the whole content. The direct call after it shows the phase the model
    // is already in, since no signal may follow for that.
    connect(&model, &AICommandAssistantModel::changed, this, &AICommandFloatingPanel::rebuild);
    rebuild();
}

bool AICommandFloatingPanel::event(QEvent *event)
{
    const bool handled = AIRoundedSurface::event(event);
    // The panel is placed by hand, not by a layout: when its content asks for another size
    // (new rows shown, text wrapped anew), the layer sizes it again.
    if (event->type() == QEvent::LayoutRequest)
        emit heightChanged();
    return handled;
}

void AICommandFloatingPanel::keyPressEvent(QKeyEvent *event)
{
    // Escape is used up here only while the model exists; otherwise it goes the base class's way
    // like other keys.
    if (event->key() == Qt::Key_Escape && m_model) {
        m_model->close(true);
        return;
    }
    AIRoundedSurface::keyPressEvent(event);
}

// Makes a button for the row under the content. A prominent one gets the accent colour and bold
// text and marks the phase's main action; the others keep the platform's look.
QPushButton *AICommandFloatingPanel::actionButton(const QString &titleKey, bool prominent)
{
    auto *button = new QPushButton(L10n::string(titleKey));
    button->setFont(TextStyles::font(TextStyle::caption, prominent ? QFont::DemiBold : QFont::Normal));
    button->setCursor(Qt::PointingHandCursor);
    if (prominent) {
        // darker(120) divides the colour's brightness by 1.2, so a value of 240 becomes 200 while
        // the button is pressed.
        const QColor accent = TerminalSkin::accent(m_preferences.skin());
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 5px; padding: 4px 12px; }"
                                             "QPushButton:pressed { background: %2; }")
                                  .arg(accent.name(), accent.darker(120).name()));
    }
    return button;
}

// Runs in a fixed order: summary, removal of the old content, clearing of the pointers into it,
// the new content, then the signal. heightChanged comes last so that a listener measures the
// finished content.
void AICommandFloatingPanel::rebuild()
{
    if (!m_model)
        return;
    const std::optional<AICommandContext> &context = m_model->context();
    m_summary->setText(context ? context->displaySummary() : QString());
    m_summary->setVisible(context.has_value());

    // The old content may hold the button whose click led here: it goes once that returned.
    delete m_content->layout();
    // Deleting the layout also deletes the layouts nested in it but leaves the widgets as children
    // of m_content. Removing the direct children is enough, as their own children go with them.
    // Each is hidden and detached at once, so nothing old is drawn or counted in the size while
    // its deletion is pending.
    for (QWidget *child : m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // These point into the content just removed. Clearing them keeps the accessors from handing
    // out widgets about to be deleted, and the builders set only those their phase has.
    m_rows.clear();
    m_explanation = nullptr;
    m_error = nullptr;
    m_askAgain = m_copy = m_fill = m_retry = nullptr;
    // A widget accepts a layout only when it has none, so this relies on the old one being deleted
    // above.
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    switch (m_model->phase()) {
    case AICommandAssistantPhase::generating: buildGenerating(content); break;
    case AICommandAssistantPhase::review: buildReview(content); break;
    case AICommandAssistantPhase::failed: buildFailed(content); break;
    // These phases have no content here, so the container stays empty with an empty layout.
    case AICommandAssistantPhase::hidden:
    case AICommandAssistantPhase::composing: break;
    }
    emit heightChanged();
}

// Shows a spinner with a title and three fixed step lines. The steps are plain text that does not
// follow the real progress: all three appear at once with the same symbol.
void AICommandFloatingPanel::buildGenerating(QVBoxLayout *content)
{
    const TerminalVisualSkin skin = m_preferences.skin();
    content->setSpacing(10);
    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(9);
    progressRow->addWidget(new AIActivityIndicator(14, TerminalSkin::accent(skin)));
    progressRow->addWidget(textLabel(L10n::string(QStringLiteral("ai_command.generating")),
                                     TextStyles::font(TextStyle::subheadline, QFont::DemiBold),
                                     TerminalSkinPalette::text(skin)),
                           1);
    content->addLayout(progressRow);
    for (const char *key : {"ai_command.generating.context", "ai_command.generating.risk",
                            "ai_command.generating.candidates"})
        content->addWidget(symbolLabel(QStringLiteral("circle.dotted"), L10n::string(QString::fromLatin1(key)),
                                       TextStyles::font(TextStyle::caption), TerminalSkinPalette::secondaryText(skin)));
}

// Lists the candidates as clickable rows, then the selected one's explanation and the actions. A
// row click only tells the model the new id; the marks, tint and explanation change when the
// model's signal rebuilds the list.
void AICommandFloatingPanel::buildReview(QVBoxLayout *content)
{
    const TerminalVisualSkin skin = m_preferences.skin();
    const QColor accent = TerminalSkin::accent(skin);
    content->setSpacing(12);
    content->addWidget(textLabel(L10n::string(QStringLiteral("ai_command.suggestions")),
                                 TextStyles::font(TextStyle::caption, QFont::DemiBold), TerminalSkinPalette::text(skin)));

    auto *list = new AIRoundedSurface(8);
    list->setObjectName(QStringLiteral("AICommandSuggestionList"));
    list->setColors(Qt::transparent, TerminalSkin::hairline(skin));
    auto *rows = new QVBoxLayout(list);
    // One point on each side keeps the rows from covering the list's outline.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    const std::optional<AICommandSuggestion> selected = m_model->selectedSuggestion();
    const QList<AICommandSuggestion> &candidates = m_model->candidates();
    for (const AICommandSuggestion &suggestion : candidates) {
        // Compared by id, so two candidates with the same command text are still told apart. With
        // nothing selected no row is marked.
        const bool isSelected = selected && selected->id == suggestion.id;
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("AICommandSuggestionRow"));
        row->setProperty("selected", isSelected);
        row->setCursor(Qt::PointingHandCursor);
        // Rows are replaced at each rebuild, so a focus held by one would be lost with it.
        row->setFocusPolicy(Qt::NoFocus);
        // HexArgb writes the alpha into the colour name; the plain name() would drop it and tint
        // the row with the full accent.
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: %1; text-align: left; }")
                               .arg(isSelected ? withAlpha(accent, 0.10).name(QColor::HexArgb) : QStringLiteral("transparent")));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(9);
        auto *mark = new QLabel;
        mark->setPixmap(Icons::icon(isSelected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), accent)
                            .pixmap(14, 14));
        // The mark, the command and the badge let the mouse through, so a click on any of them
        // lands on the row button.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark, 0, Qt::AlignTop);
        QLabel *command = textLabel(suggestion.command, TextStyles::monospacedFont(TextStyle::caption),
                                    TerminalSkinPalette::text(skin), 3);
        // The row's style sheet governs the widgets in it, their palettes too: the ink is given in
        // a sheet of the label's own.
        command->setStyleSheet(QStringLiteral("color: %1;").arg(TerminalSkinPalette::text(skin).name()));
        command->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(command, 1, Qt::AlignTop);
        auto *badge = new AICommandRiskBadge(suggestion.riskProfile);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(badge, 0, Qt::AlignTop);
        // The row is as tall as its wrapped command needs at the list's width.
        constexpr int rowWidth = panelWidth - 2 * 14 - 2;
        // rowWidth is 470 less the body's margins of 14 on both sides and the list's of 1 on both
        // sides: 470 - 28 - 2 = 440. A QPushButton takes its size hint from its own text and icon,
        // not from a layout inside it, so without this minimum a wrapped command would be
        // squeezed. A change to either margin must be made here too.
        row->setMinimumHeight(line->hasHeightForWidth() ? line->heightForWidth(rowWidth) : line->sizeHint().height());
        // The handler keeps a copy of the id, because the suggestion is a reference into the
        // model's list, which may have changed by the time of the click.
        const QUuid id = suggestion.id;
        connect(row, &QPushButton::clicked, this, [this, id] {
            if (m_model)
                m_model->setSelectedCandidateID(id);
        });
        rows->addWidget(row);
        m_rows.append(row);
        // Dividers go between rows only: three candidates get two.
        if (suggestion.id != candidates.last().id)
            rows->addWidget(divider(TerminalSkin::hairline(skin)));
    }
    content->addWidget(list);

    // Without a selection there is no heading either, and m_explanation stays null.
    if (selected) {
        content->addWidget(textLabel(L10n::string(QStringLiteral("ai_command.explanation")),
                                     TextStyles::font(TextStyle::caption, QFont::DemiBold),
                                     TerminalSkinPalette::text(skin)));
        // Capped at five lines, so a long explanation cannot stretch the card without limit.
        m_explanation = textLabel(selected->explanation, TextStyles::font(TextStyle::caption),
                                  TerminalSkinPalette::secondaryText(skin), 5);
        m_explanation->setObjectName(QStringLiteral("AICommandExplanation"));
        content->addWidget(m_explanation);
    }

    // The stretch pushes the fill button to the right edge, away from the other two. All three are
    // built even when nothing is selected.
    auto *actions = new QHBoxLayout;
    m_askAgain = actionButton(QStringLiteral("ai_command.ask_again"), false);
    m_copy = actionButton(QStringLiteral("ai_command.copy"), false);
    m_fill = actionButton(QStringLiteral("ai_command.fill_terminal"), true);
    m_fill->setObjectName(QStringLiteral("AICommandFillButton"));
    actions->addWidget(m_askAgain);
    actions->addWidget(m_copy);
    actions->addStretch(1);
    actions->addWidget(m_fill);
    content->addLayout(actions);
    connect(m_askAgain, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->askAgain();
    });
    connect(m_copy, &QPushButton::clicked, this, &AICommandFloatingPanel::copySelected);
    connect(m_fill, &QPushButton::clicked, this, [this] {
        // The workspace is passed by reference, so its QPointer must be tested before it is
        // dereferenced.
        if (m_model && m_workspace)
            m_model->fillSelectedCommand(*m_workspace);
    });
}

// Shows a heading, the model's error message and two ways on: asking again, or running generate
// once more with the current preferences.
void AICommandFloatingPanel::buildFailed(QVBoxLayout *content)
{
    const TerminalVisualSkin skin = m_preferences.skin();
    content->setSpacing(12);
    content->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"),
                                   L10n::string(QStringLiteral("ai_command.failed")),
                                   TextStyles::font(TextStyle::subheadline, QFont::DemiBold), QColor(0xe0, 0x80, 0x10)));
    m_error = textLabel(m_model->errorMessage(), TextStyles::font(TextStyle::caption),
                        TerminalSkinPalette::secondaryText(skin), 6);
    m_error->setObjectName(QStringLiteral("AICommandError"));
    // Lets the user select the message and copy it out; a QLabel's text cannot be selected by
    // default.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    content->addWidget(m_error);
    auto *actions = new QHBoxLayout;
    m_askAgain = actionButton(QStringLiteral("ai_command.ask_again"), false);
    m_retry = actionButton(QStringLiteral("ai_command.retry"), true);
    actions->addWidget(m_askAgain);
    actions->addStretch(1);
    actions->addWidget(m_retry);
    content->addLayout(actions);
    connect(m_askAgain, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->askAgain();
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->generate(m_preferences);
    });
}

// Puts the selected command's text on the clipboard. With no selection the clipboard keeps what it
// had.
void AICommandFloatingPanel::copySelected()
{
    if (!m_model)
        return;
    if (const std::optional<AICommandSuggestion> suggestion = m_model->selectedSuggestion())
        QApplication::clipboard()->setText(suggestion->command);
}
