/*
 * Builds a settings page once from four builder methods and then keeps it current by rewriting its
 * controls in place. User input goes out through signals to the preferences or to the model
 * object. Their change signals come back to refresh(), which reads the stored values again and
 * pushes them into the controls, so the widgets hold no settings of their own. The builders leave
 * state-dependent text blank, and refresh() may run only after all of them, because it uses the
 * widgets they create without checking for null. Tile columns and model chips are rearranged only
 * when their inputs change.
 */
#include "ai/views/AIProviderSettingsSection.h"

#include "ai/AIProviderSettingsModel.h"
#include "ai/views/AIActivityIndicator.h"
#include "ai/views/AIProviderChoiceView.h"
#include "ai/views/AIRoundedSurface.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/SegmentedControl.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label starts without a parent and is owned once the caller puts it in a layout. Plain text
// format makes Qt show markup characters literally, which matters because the status, login and
// model messages are set later on labels made here.
QLabel *label(const QString &text, TextStyle style, QFont::Weight weight, const QColor &color, bool wraps = false)
{
    auto *widget = new QLabel(text);
    widget->setFont(TextStyles::font(style, weight));
    widget->setWordWrap(wraps);
    widget->setTextFormat(Qt::PlainText);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
    return widget;
}

// A title over a text field.
QWidget *fieldRow(const QString &title, QLineEdit *field, const QColor &textColor)
{
    // The row has no parent yet. Adding it to the caller's layout gives it one, and the field is
    // reparented to the row as soon as that layout takes it in.
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(title, TextStyle::subheadline, QFont::Medium, textColor));
    column->addWidget(field);
    return row;
}

// Keeps a field showing a preference without moving the cursor while the user types in it.
void showText(QLineEdit *field, const QString &text)
{
    // setText() puts the cursor at the end, so an edit in the middle of a word would jump if the
    // same text were set again. It also does not emit textEdited, so showing a stored value never
    // triggers the handlers that write it back.
    if (field->text() != text)
        field->setText(text);
}

}  // namespace

// The model is created in the initializer list because the builders connect buttons to it. As a
// child of this widget it is deleted with the page. The preferences are held by reference and must
// outlive the page.
AIProviderSettingsSection::AIProviderSettingsSection(TerminalPreferences &preferences, UserDefaults &defaults,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_model(new AIProviderSettingsModel(preferences, defaults, this))
{
    setObjectName(QStringLiteral("AIProviderSettingsSection"));
    // Headings, cards and tiles take their colours from the skin read during construction.
    // refresh() reads the skin again for the connect icon, the key state and newly built chips.
    const TerminalVisualSkin skin = preferences.skin();
    const QColor text = TerminalSkinPalette::text(skin);
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);

    auto *page = new QVBoxLayout(this);
    page->setSpacing(12);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(label(L10n::string(QStringLiteral("settings.ai")), TextStyle::headline, QFont::DemiBold, text));
    heading->addWidget(label(L10n::string(QStringLiteral("settings.ai.summary")), TextStyle::caption, QFont::Normal,
                             secondary, true));
    page->addLayout(heading);
    page->addWidget(buildAccountCard());

    auto *grid = new QWidget;
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        auto *tile = new AIProviderChoiceView(provider, skin);
        // The provider is captured by value, since the loop variable is gone when the click
        // arrives. The click only informs the model. Which tile looks selected is decided in
        // refresh(), by comparing each tile with the stored provider.
        connect(tile, &AIProviderChoiceView::clicked, this, [this, provider] { m_model->selectProvider(provider); });
        // The list keeps the order of allCases(), and layoutTiles() turns a tile's index into its
        // row and column.
        m_tiles.append(tile);
    }
    page->addWidget(grid);
    // The tiles have no parent until this call adds them to the grid. The page may not have its
    // final width yet, in which case resizeEvent() corrects the column count later.
    layoutTiles();

    m_customName = new QLineEdit;
    m_customName->setPlaceholderText(L10n::string(QStringLiteral("settings.ai.custom_name.placeholder")));
    // textEdited reports typing only, unlike textChanged, which would also fire when refresh()
    // sets the field and would send the stored value straight back to the preferences.
    connect(m_customName, &QLineEdit::textEdited, this,
            [this](const QString &name) { m_preferences.setAiCustomProviderName(name); });
    m_customNameRow = fieldRow(L10n::string(QStringLiteral("settings.ai.custom_name")), m_customName, text);
    page->addWidget(m_customNameRow);
    page->addWidget(buildEndpoint());
    page->addWidget(buildModels());
    page->addWidget(buildAPIKey());
    // Created empty, then filled and shown by refresh() when the model has a status message.
    m_status = label({}, TextStyle::caption, QFont::Normal, secondary, true);
    m_status->setObjectName(QStringLiteral("AIStatusLine"));
    page->addWidget(m_status);
    page->addWidget(label(L10n::string(QStringLiteral("settings.ai.privacy")), TextStyle::caption, QFont::Normal,
                          secondary, true));
    // Takes up spare height at the bottom, so the rows above stay together at the top instead of
    // spreading out.
    page->addStretch(1);

    // All three signals lead to the same full refresh. One user action may therefore run it more
    // than once, which is harmless because it only copies current state into the controls.
    connect(m_model, &AIProviderSettingsModel::changed, this, &AIProviderSettingsSection::refresh);
    connect(&preferences, &TerminalPreferences::propertyChanged, this, &AIProviderSettingsSection::refresh);
    connect(&preferences, &TerminalPreferences::aiAPIKeyChanged, this, &AIProviderSettingsSection::refresh);
    // Nothing has been signalled yet, so this first call gives the blank labels, placeholders,
    // presets and chips their contents. It has to stay after the last builder.
    refresh();
}

// Creates the connect icon, button and message without their changing contents. refresh() supplies
// the pixmap, the button text and the message according to the login state.
QWidget *AIProviderSettingsSection::buildAccountCard()
{
    const TerminalVisualSkin skin = m_preferences.skin();
    auto *card = new AIRoundedSurface(8);
    card->setObjectName(QStringLiteral("AIAccountCard"));
    card->setColors(TerminalSkinPalette::opaque(skin, TerminalSkin::controlFill(skin)), TerminalSkin::hairline(skin));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_connectIcon = new QLabel;
    // The icon is drawn at 20 by 20 in both login states, and the fixed column of 24 keeps the
    // text beside it from shifting when the symbol changes.
    m_connectIcon->setFixedWidth(24);
    row->addWidget(m_connectIcon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(L10n::string(QStringLiteral("settings.ai.halvon.connect.title")), TextStyle::subheadline,
                           QFont::DemiBold, TerminalSkinPalette::text(skin)));
    texts->addWidget(label(L10n::string(QStringLiteral("settings.ai.halvon.connect.subtitle")), TextStyle::caption,
                           QFont::Normal, TerminalSkinPalette::secondaryText(skin), true));
    // The stretch factor hands the text column the width left over by the icon and button, giving
    // the wrapping subtitle room.
    row->addLayout(texts, 1);
    m_connect = new QPushButton;
    m_connect->setObjectName(QStringLiteral("AIAccountConnectButton"));
    m_connect->setIcon(Icons::icon(QStringLiteral("arrow.up.right.square")));
    connect(m_connect, &QPushButton::clicked, m_model, &AIProviderSettingsModel::openBrowserLogin);
    row->addWidget(m_connect, 0, Qt::AlignTop);
    column->addLayout(row);
    m_loginMessage = label({}, TextStyle::caption2, QFont::Normal, TerminalSkinPalette::secondaryText(skin), true);
    m_loginMessage->setObjectName(QStringLiteral("AIAccountMessage"));
    column->addWidget(m_loginMessage);
    return card;
}

// The preset picker and the URL field edit the same preference. Choosing a preset stores its URL,
// and refresh() then shows it in the field. Typing a URL makes refreshPresets() look for a
// matching segment.
QWidget *AIProviderSettingsSection::buildEndpoint()
{
    const QColor text = TerminalSkinPalette::text(m_preferences.skin());
    auto *endpoint = new QWidget;
    auto *column = new QVBoxLayout(endpoint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_presetRow = new QWidget;
    auto *presetRow = new QHBoxLayout(m_presetRow);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->addWidget(label(L10n::string(QStringLiteral("settings.ai.base_url_preset")), TextStyle::subheadline,
                               QFont::Medium, text));
    presetRow->addStretch(1);
    // The control starts without segments. refreshPresets() adds them the first time the current
    // provider has presets.
    m_presets = new SegmentedControl;
    m_presets->setObjectName(QStringLiteral("AIBaseURLPresets"));
    m_presets->setFixedWidth(presetPickerWidth);
    connect(m_presets, &SegmentedControl::valueChosen, this,
            [this](const QVariant &url) { m_preferences.setAiBaseURL(url.toString()); });
    presetRow->addWidget(m_presets);
    column->addWidget(m_presetRow);

    m_baseURL = new QLineEdit;
    m_baseURL->setObjectName(QStringLiteral("AIBaseURLField"));
    connect(m_baseURL, &QLineEdit::textEdited, this, [this](const QString &url) { m_preferences.setAiBaseURL(url); });
    column->addWidget(fieldRow(L10n::string(QStringLiteral("settings.ai.base_url")), m_baseURL, text));
    m_modelField = new QLineEdit;
    m_modelField->setObjectName(QStringLiteral("AIModelField"));
    connect(m_modelField, &QLineEdit::textEdited, this, [this](const QString &model) { m_preferences.setAiModel(model); });
    column->addWidget(fieldRow(L10n::string(QStringLiteral("settings.ai.model")), m_modelField, text));
    return endpoint;
}

// Stacks a header with the refresh button, a loading row, the chip strip and a message line.
// refreshModelArea() decides which of the last three are visible.
QWidget *AIProviderSettingsSection::buildModels()
{
    const TerminalVisualSkin skin = m_preferences.skin();
    const QColor secondary = TerminalSkinPalette::secondaryText(skin);
    auto *models = new QWidget;
    auto *column = new QVBoxLayout(models);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::icon(QStringLiteral("list.bullet.rectangle"), secondary).pixmap(14, 14));
    header->addWidget(icon);
    header->addWidget(label(L10n::string(QStringLiteral("settings.ai.models")), TextStyle::caption, QFont::DemiBold, secondary));
    header->addStretch(1);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("AIRefreshModelsButton"));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refresh->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_refresh->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_model->refreshModels(true, true); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_loadingRow = new QWidget;
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new AIActivityIndicator(10, secondary));
    loading->addWidget(label(L10n::string(QStringLiteral("settings.ai.models.loading")), TextStyle::caption2, QFont::Normal,
                             secondary));
    loading->addStretch(1);
    column->addWidget(m_loadingRow);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("AIModelChips"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars stay hidden because refreshModelArea() fixes the area's height to a single row of
    // chips, and a horizontal bar would take its height out of that row.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip widen to the viewport when the chips need less room than that, so the
    // trailing stretch can hold them to the left.
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget;
    m_chips = new QHBoxLayout(strip);
    // The one-point margins above and below are the 2 that refreshModelArea() adds to the row
    // height.
    m_chips->setContentsMargins(0, 1, 0, 1);
    m_chips->setSpacing(6);
    // This stretch must remain the last item. Chips are inserted by index in front of it, and
    // modelChips() passes over it.
    m_chips->addStretch(1);
    scroll->setWidget(strip);
    m_chipArea = scroll;
    column->addWidget(m_chipArea);

    m_modelMessage = label({}, TextStyle::caption2, QFont::Normal, secondary, true);
    m_modelMessage->setObjectName(QStringLiteral("AIModelMessage"));
    column->addWidget(m_modelMessage);
    return models;
}

// Typing changes only the model's key draft. Nothing is saved until the save button is clicked,
// which is why refresh() fills this field from the draft and reports a stored key through the
// state label and placeholder instead.
QWidget *AIProviderSettingsSection::buildAPIKey()
{
    const QColor text = TerminalSkinPalette::text(m_preferences.skin());
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(label(L10n::string(QStringLiteral("settings.ai.api_key")), TextStyle::subheadline, QFont::Medium, text));
    header->addStretch(1);
    m_keyStateSymbol = new QLabel;
    header->addWidget(m_keyStateSymbol);
    m_keyState = new QLabel;
    m_keyState->setObjectName(QStringLiteral("AIKeyState"));
    m_keyState->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    header->addWidget(m_keyState);
    column->addLayout(header);
    m_apiKey = new QLineEdit;
    m_apiKey->setObjectName(QStringLiteral("AIAPIKeyField"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    connect(m_apiKey, &QLineEdit::textEdited, m_model, &AIProviderSettingsModel::setAPIKeyDraft);
    column->addWidget(m_apiKey);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_save = new QPushButton(Icons::icon(QStringLiteral("key.fill")), L10n::string(QStringLiteral("settings.ai.api_key.save")));
    m_save->setObjectName(QStringLiteral("AISaveKeyButton"));
    m_clear = new QPushButton(Icons::icon(QStringLiteral("trash"), QColor(0xd9, 0x30, 0x25)),
                              L10n::string(QStringLiteral("settings.ai.api_key.clear")));
    m_clear->setObjectName(QStringLiteral("AIClearKeyButton"));
    connect(m_save, &QPushButton::clicked, m_model, &AIProviderSettingsModel::saveAPIKeyDraft);
    connect(m_clear, &QPushButton::clicked, m_model, &AIProviderSettingsModel::clearAPIKey);
    buttons->addWidget(m_save);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return block;
}

// Reads the chips from the layout itself, so no second list has to be kept in step. The trailing
// stretch has no widget, the cast of its null pointer gives null, and it is skipped. The result is
// a separate list, so callers may remove chips from the layout while walking it.
QList<QToolButton *> AIProviderSettingsSection::modelChips() const
{
    QList<QToolButton *> chips;
    for (int i = 0; i < m_chips->count(); ++i) {
        if (auto *chip = qobject_cast<QToolButton *>(m_chips->itemAt(i)->widget()))
            chips.append(chip);
    }
    return chips;
}

// Empty until refreshPresets() has met a provider with presets. After that the buttons exist even
// while their row is hidden.
QList<QToolButton *> AIProviderSettingsSection::presetButtons() const
{
    QList<QToolButton *> buttons;
    for (int i = 0; i < m_presets->count(); ++i)
        buttons.append(m_presets->segment(i));
    return buttons;
}

void AIProviderSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt also sends show events when a minimized window is restored, so this can run many times
    // during the page's life, not just once after construction.
    m_model->pageShown();
}

void AIProviderSettingsSection::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->pageHidden();
}

void AIProviderSettingsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs for every step of a window drag, but layoutTiles() returns early unless the number of
    // columns changes.
    layoutTiles();
}

// Rearranges the tiles when the width allows a different number of columns. The count starts at 0
// and the computed one is at least 1, so the first call always places the tiles.
void AIProviderSettingsSection::layoutTiles()
{
    // Columns of at least 150 points with 10 between them, as many as fit.
    const int available = std::max(AIProviderChoiceView::minimumTileWidth, width() - 2 * 11);
    // The extra 10 makes up for the last column having no gap after it. A width of 522 leaves 500,
    // and 510 / 160 gives 3 columns, which need 470. A width of 100 is raised to 150 and gives 160
    // / 160, one column.
    const int columns = std::max(1, (available + 10) / (AIProviderChoiceView::minimumTileWidth + 10));
    if (columns == m_gridColumns)
        return;
    m_gridColumns = columns;
    // Removing a widget from a layout neither deletes nor reparents it, so the same tiles are
    // placed again below. All are taken out first so that no tile stays in its old cell.
    for (AIProviderChoiceView *tile : m_tiles)
        m_grid->removeWidget(tile);
    // With 3 columns, the tile at index 4 goes to row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], i / columns, i % columns);
}

// Copies the whole current state into the controls and can be called at any time after
// construction. It changes no preference, and the text it sets emits no textEdited, so it does not
// start another round through the field handlers.
void AIProviderSettingsSection::refresh()
{
    const AIProviderKind provider = m_preferences.aiProvider();
    for (AIProviderChoiceView *tile : m_tiles)
        tile->setSelected(tile->provider() == provider);

    const bool watching = m_model->isWatchingLogin();
    const QColor accent = TerminalSkin::accent(m_preferences.skin());
    m_connectIcon->setPixmap(
        Icons::icon(watching ? QStringLiteral("person.badge.clock") : QStringLiteral("safari"), accent).pixmap(20, 20));
    m_connect->setText(L10n::string(watching ? QStringLiteral("settings.ai.halvon.connect.waiting")
                                             : QStringLiteral("settings.ai.halvon.connect.open")));
    // The button is disabled only while a login is being watched and no login request exists yet.
    // Once there is a request it can be clicked again even though its text still says waiting.
    m_connect->setEnabled(!(watching && !m_model->loginRequest()));
    m_loginMessage->setText(m_model->loginMessage());
    m_loginMessage->setVisible(!m_model->loginMessage().isEmpty());

    m_customNameRow->setVisible(provider == AIProviderKind::custom);
    showText(m_customName, m_preferences.aiCustomProviderName());
    refreshPresets();
    showText(m_baseURL, m_preferences.aiBaseURL());
    // The provider's default appears as a placeholder, visible only while the field is empty, so
    // the default is never mistaken for a stored value.
    m_baseURL->setPlaceholderText(defaultBaseURL(provider));
    showText(m_modelField, m_preferences.aiModel());
    m_modelField->setPlaceholderText(defaultModel(provider));
    refreshModelArea();

    const bool hasKey = m_preferences.hasAIAPIKey();
    m_keyState->setText(L10n::string(hasKey ? QStringLiteral("settings.ai.api_key.saved")
                                            : QStringLiteral("settings.ai.api_key.not_saved")));
    const QColor stateColor = hasKey ? accent : TerminalSkinPalette::secondaryText(m_preferences.skin());
    QPalette state = m_keyState->palette();
    state.setColor(QPalette::WindowText, stateColor);
    m_keyState->setPalette(state);
    m_keyStateSymbol->setPixmap(
        Icons::icon(hasKey ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("key"), stateColor).pixmap(12, 12));
    // While the user types, the draft already equals the field and nothing is set. When the
    // model's draft differs from the field, the field follows it.
    showText(m_apiKey, m_model->apiKeyDraft());
    m_apiKey->setPlaceholderText(L10n::string(hasKey ? QStringLiteral("settings.ai.api_key.placeholder.saved")
                                                     : QStringLiteral("settings.ai.api_key.placeholder")));
    // A draft of spaces alone trims to empty and leaves the save button disabled.
    m_save->setEnabled(!m_model->apiKeyDraft().trimmed().isEmpty());
    m_clear->setEnabled(hasKey);
    m_status->setText(m_model->statusMessage());
    m_status->setVisible(!m_model->statusMessage().isEmpty());
}

// Hides the picker row for providers without presets and creates the segments on the first
// provider that has some. Before that the loop runs over an empty list, the count stays 0 and the
// next refresh tries again.
void AIProviderSettingsSection::refreshPresets()
{
    const QList<AIProviderBaseURLPreset> presets = baseURLPresets(m_preferences.aiProvider());
    m_presetRow->setVisible(!presets.isEmpty());
    // Only one provider has presets, and always the same: the segments are made once.
    if (m_presets->count() == 0) {
        // The title is what the segment shows. The URL is its value, which comes back through
        // valueChosen and is compared with the stored base URL below.
        for (const AIProviderBaseURLPreset &preset : presets)
            m_presets->addSegment(preset.title(), preset.url);
    }
    // No segment is chosen while the base URL is none of the presets.
    m_presets->setCurrentValue(m_preferences.aiBaseURL());
}

// Shows the loading row while loading, otherwise the chips if there are candidates, otherwise the
// message if it is not empty. The chips are rebuilt only when the list or the chosen model has
// changed.
void AIProviderSettingsSection::refreshModelArea()
{
    const bool loading = m_model->isLoadingModels();
    const QStringList &candidates = m_model->modelCandidates();
    m_refresh->setText(L10n::string(loading ? QStringLiteral("settings.ai.models.loading")
                                            : QStringLiteral("settings.ai.models.refresh")));
    // Refreshing is unavailable during a running load and for this one provider, whatever its
    // other settings are.
    m_refresh->setEnabled(!loading && m_preferences.aiProvider() != AIProviderKind::azureOpenAI);
    m_loadingRow->setVisible(loading);
    m_chipArea->setVisible(!loading && !candidates.isEmpty());
    m_modelMessage->setText(m_model->modelDiscoveryMessage());
    m_modelMessage->setVisible(!loading && candidates.isEmpty() && !m_model->modelDiscoveryMessage().isEmpty());

    const QString current = m_preferences.aiModel();
    // refresh() runs on any preference change, including each key typed into the URL field, so
    // unchanged chips are kept. The current model is part of the test because the chosen chip is
    // styled differently. At first both remembered values are empty, so an empty list with no
    // model builds nothing.
    if (candidates == m_shownChips && current == m_shownChipModel)
        return;
    m_shownChips = candidates;
    m_shownChipModel = current;
    for (QToolButton *chip : modelChips()) {
        // Taken out of the layout at once, because deletion comes later and modelChips() would
        // otherwise still return the old chips when the row is measured below.
        m_chips->removeWidget(chip);
        // A click on a chip selects a model and can lead back here while that chip is still
        // emitting its signal. Deleting it directly would destroy the sender in the middle of its
        // own click.
        chip->deleteLater();
    }
    const TerminalVisualSkin skin = m_preferences.skin();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString id = candidates[i];
        const bool chosen = id == current;
        auto *chip = new QToolButton;
        chip->setText(id);
        chip->setCheckable(true);
        chip->setChecked(chosen);
        chip->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
        chip->setCursor(Qt::PointingHandCursor);
        QColor border = chosen ? TerminalSkin::accent(skin) : TerminalSkin::hairline(skin);
        // The accent outline is drawn at half strength. The alpha survives into the style sheet
        // because the colour is written in HexArgb form, while a plain name() would drop it.
        if (chosen)
            border.setAlphaF(0.5);
        const QColor fill = TerminalSkinPalette::opaque(skin, chosen ? TerminalSkin::selectionFill(skin)
                                                                     : TerminalSkin::controlFill(skin));
        chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; "
                                           "padding: 4px 8px; color: %3; }")
                                .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb),
                                     TerminalSkinPalette::text(skin).name()));
        connect(chip, &QToolButton::clicked, this, [this, id] { m_model->selectModel(id); });
        // Index i puts the chip after the ones already inserted and before the stretch, keeping
        // the order of the candidates.
        m_chips->insertWidget(int(i), chip);
    }
    // One row of chips, scrolled sideways; the area is exactly as tall as the row (measured
    // once the chips have their style).
    int rowHeight = 0;
    for (QToolButton *chip : modelChips()) {
        chip->ensurePolished();
        rowHeight = std::max(rowHeight, chip->sizeHint().height());
    }
    // Chips 24 high give an area of 26, with the 2 covering the strip's top and bottom margins.
    // Without candidates the height is 2, but the area is hidden then.
    m_chipArea->setFixedHeight(rowHeight + 2);
}
