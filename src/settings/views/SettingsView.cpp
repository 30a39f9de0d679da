/*
 * Assembles the settings window's content: a header, a sidebar and a stack of pages. A table of
 * factories decides which tabs are offered, and the navigation object holds the selected one; its
 * change signal makes the view build that page if needed and bring it to the front. Pages are
 * built on first use and then kept, so switching back finds the same widget. The AI page also
 * exchanges its draft and status with the session object, which must outlive the view, as must the
 * preferences and the profile store.
 */
#include "settings/views/SettingsView.h"

#include "ai/AIProviderSettingsModel.h"
#include "ai/views/AIProviderSettingsSection.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/AppVersion.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "session/TerminalNotificationCoordinator.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/AppIconPage.h"
#include "settings/views/BehaviorPage.h"
#include "settings/views/FloatingPanelPage.h"
#include "settings/views/GlassPage.h"
#include "settings/views/NotificationsPage.h"
#include "settings/views/ProfilesPage.h"
#include "settings/views/SettingsDivider.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SkinPage.h"
#include "settings/views/ToolsPage.h"
#include "settings/views/TypographyPage.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>

SettingsView::SettingsView(TerminalPreferences &preferences, TerminalProfileStore &profileStore,
                           SettingsWindowSession &session, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_profileStore(profileStore)
    , m_session(session)
    , m_notificationCoordinator(TerminalNotificationCoordinator::shared())
    , m_factories(pageFactories())
    , m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("SettingsView"));
    QList<SettingsTab> offered;
    // The tabs are offered in the order of the enumeration, not in the order in which the
    // factories are written.
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        if (m_factories.contains(tab))
            offered.append(tab);
    }
    m_navigation = new SettingsNavigation(offered, this);
    m_sidebar = new SettingsSidebar(*m_navigation, preferences);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 16);
    outer->setSpacing(14);
    // The header creates the title symbol that applySkin fills, so it must be made before the
    // applySkin call below.
    outer->addWidget(makeHeader());
    outer->addWidget(new SettingsDivider(Qt::Horizontal, preferences));
    auto *main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_sidebar);
    main->addSpacing(14);
    main->addWidget(new SettingsDivider(Qt::Vertical, preferences));
    main->addSpacing(14);
    main->addWidget(m_pages, 1);
    outer->addLayout(main, 1);

    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    connect(m_navigation, &SettingsNavigation::selectedTabChanged, this, &SettingsView::showSelectedPage);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsView::applySkin);
    applySkin();
    // The connection above reports later changes of selection, so the page selected at the start
    // has to be shown by hand.
    showSelectedPage();
}

// The pages of the window. A page whose feature is not built yet has no entry and is not
// listed.
QMap<SettingsTab, std::function<QWidget *()>> SettingsView::pageFactories()
{
    // The factories run long after this method has returned. Capturing this local reference by
    // reference is still valid, because it binds to the preferences object itself and not to a
    // local copy.
    TerminalPreferences &preferences = m_preferences;
    return {
        {SettingsTab::appearance, [&preferences] { return new SkinPage(preferences); }},
        {SettingsTab::appIcon, [&preferences] { return new AppIconPage(preferences); }},
        {SettingsTab::typography, [&preferences] { return new TypographyPage(preferences); }},
        {SettingsTab::glass, [&preferences] { return new GlassPage(preferences); }},
        {SettingsTab::floatingPanel, [&preferences] { return new FloatingPanelPage(preferences); }},
        {SettingsTab::behavior, [&preferences] { return new BehaviorPage(preferences); }},
        {SettingsTab::profiles, [this] { return new ProfilesPage(m_preferences, m_profileStore); }},
        {SettingsTab::notifications, [this] { return new NotificationsPage(m_preferences, m_notificationCoordinator); }},
        {SettingsTab::ai, [this] { return makeAIPage(); }},
        {SettingsTab::tools, [&preferences] { return new ToolsPage(preferences); }},
    };
}

// The AI page keeps its key draft and status line in the window's session, so they outlive
// the page; Save stores the draft through the session.
QWidget *SettingsView::makeAIPage()
{
    auto *section = new AIProviderSettingsSection(m_preferences, UserDefaults::standard());
    AIProviderSettingsModel &model = section->model();
    // The session's values are copied in before the model's changes are connected back. In the
    // other order, setting the draft could report a change while the model's status was still its
    // initial one, and that would overwrite the status kept in the session.
    model.setAPIKeyDraft(m_session.aiAPIKeyDraft());
    model.setStatusMessage(m_session.aiStatusMessage());
    connect(&m_session, &SettingsWindowSession::aiAPIKeyDraftChanged, &model, &AIProviderSettingsModel::setAPIKeyDraft);
    connect(&m_session, &SettingsWindowSession::aiStatusMessageChanged, &model,
            &AIProviderSettingsModel::setStatusMessage);
    // From here draft and status flow both ways, and one notice from the model writes both values.
    // With the session as the context object, the connection ends when either the model or the
    // session is destroyed.
    connect(&model, &AIProviderSettingsModel::changed, &m_session, [this, &model] {
        m_session.setAiAPIKeyDraft(model.apiKeyDraft());
        m_session.setAiStatusMessage(model.statusMessage());
    });
    // The model gets back the result of the session's commit.
    model.setSaveAPIKeyHandler([this] { return m_session.commitAPIKeyDraft(m_preferences); });
    return section;
}

QWidget *SettingsView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The symbol stays empty until applySkin draws it in the skin's text colour.
    m_titleSymbol = new QLabel;
    row->addWidget(m_titleSymbol);
    row->addWidget(new SettingsLabel(L10n::string(QStringLiteral("settings.title")), TextStyle::title2, m_preferences,
                                     SettingsLabel::Tone::primary, QFont::DemiBold));
    row->addStretch(1);
    row->addWidget(new SettingsLabel(QString::fromLatin1(AppVersion::display), TextStyle::caption, m_preferences,
                                     SettingsLabel::Tone::secondary));
    return header;
}

QWidget *SettingsView::page(SettingsTab tab)
{
    // A missing entry reads as null, so a page not built yet falls through to its factory.
    if (QWidget *existing = m_contents.value(tab))
        return existing;
    const auto factory = m_factories.constFind(tab);
    // A tab without a factory gives null and adds nothing to the stack.
    if (factory == m_factories.constEnd())
        return nullptr;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(rawValue(tab));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is fitted to the viewport's width, and with the horizontal bar off a long page
    // scrolls just vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *padding = new QWidget;
    auto *column = new QVBoxLayout(padding);
    column->setContentsMargins(2, 12, 2 + 12, 14);
    QWidget *content = (*factory)();
    column->addWidget(content);
    // The stretch takes up the spare height, so a short page stays at the top at its own height.
    column->addStretch(1);
    scroll->setWidget(padding);
    m_pages->addWidget(scroll);
    // Two maps share the tab as key: the scroll area is what the stack switches to, while the
    // content inside it is what callers receive. Both are filled together, so a tab is in both or
    // in neither.
    m_scrollAreas.insert(tab, scroll);
    m_contents.insert(tab, content);
    return content;
}

// This looks up without building, so it is null for a tab whose page doesn't exist.
QWidget *SettingsView::currentPage() const { return m_contents.value(m_navigation->selectedTab()); }

void SettingsView::showSelectedPage()
{
    const SettingsTab tab = m_navigation->selectedTab();
    // Called for its effect: it builds the page on first use and enters its scroll area in the map
    // read next. If there is no page for the tab, the stack stays on the one it was showing.
    page(tab);
    if (QScrollArea *scroll = m_scrollAreas.value(tab))
        m_pages->setCurrentWidget(scroll);
}

void SettingsView::applySkin()
{
    const TerminalVisualSkin skin = m_preferences.skin();
    // Child widgets inherit this palette for the roles they don't set themselves, so plain
    // controls on the pages follow the skin too.
    setPalette(TerminalSkinPalette::palette(skin));
    // The pixmap has its colour drawn in and doesn't follow the palette, so it is made again for
    // each skin.
    m_titleSymbol->setPixmap(Icons::icon(QStringLiteral("slider.horizontal.3"), TerminalSkinPalette::text(skin))
                                 .pixmap(QSize(18, 18), devicePixelRatioF()));
}
