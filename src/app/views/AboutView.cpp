/*
 * Builds the About page once, as a scroll area around a single content widget, and leaves the
 * colours to applySkin(), which runs at the end of the constructor and again on each skinChanged
 * signal. Colours travel as palettes: the skin's palette goes to the view and its content, and
 * copies with one role changed go to the version, the summary and the link. The preferences are
 * held weakly; once they are gone the last colours stay.
 */
#include "app/views/AboutView.h"

#include "app/views/AboutPenguinAnimationView.h"
#include "app/views/AboutPenguinFrames.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/AppVersion.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

AboutView::AboutView(TerminalPreferences &preferences, QWidget *parent)
    : QScrollArea(parent)
    , m_preferences(&preferences)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The content takes the viewport's width, so the summary wraps to it and no sideways scrolling
    // is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    // The content fills itself with its palette's window colour, so applySkin() has to give it the
    // skin's palette too.
    content->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(18);
    m_animation = new AboutPenguinAnimationView(AboutPenguinFrames::frameCount);
    m_animation->setFixedSize(128, 128);
    header->addWidget(m_animation, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *name = new QLabel(L10n::string(QStringLiteral("app.name")));
    name->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    m_version = new QLabel(QString::fromLatin1(AppVersion::display));
    m_version->setFont(TextStyles::font(TextStyle::caption));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleRow->addWidget(name, 0, Qt::AlignBaseline);
    titleRow->addWidget(m_version, 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);

    m_summary = new QLabel(L10n::string(QStringLiteral("settings.about.summary")));
    m_summary->setFont(TextStyles::font(TextStyle::callout));
    m_summary->setWordWrap(true);
    texts->addWidget(m_summary);

    m_homePageLink = new QToolButton;
    m_homePageLink->setText(L10n::string(QStringLiteral("settings.about.author_homepage")));
    m_homePageLink->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_homePageLink->setAutoRaise(true);
    m_homePageLink->setCursor(Qt::PointingHandCursor);
    m_homePageLink->setFont(TextStyles::font(TextStyle::subheadline, QFont::Medium));
    m_homePageLink->setToolTip(homePage);
    connect(m_homePageLink, &QToolButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(homePage)); });
    texts->addWidget(m_homePageLink, 0, Qt::AlignLeft);
    header->addLayout(texts, 1);

    column->addLayout(header);
    column->addStretch(1);
    setWidget(content);

    connect(&preferences, &TerminalPreferences::skinChanged, this, &AboutView::applySkin);
    // Has to follow setWidget() and the creation of the labels and the link, because applySkin()
    // uses them without checking for null.
    applySkin();
}

void AboutView::applySkin()
{
    if (!m_preferences)
        return;
    const TerminalVisualSkin skin = m_preferences->skin();
    setPalette(TerminalSkinPalette::palette(skin));
    widget()->setPalette(palette());
    // A label draws its text with the WindowText role and a tool button with ButtonText, hence the
    // two different copies.
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, TerminalSkinPalette::secondaryText(skin));
    m_version->setPalette(secondary);
    m_summary->setPalette(secondary);
    QPalette link = palette();
    link.setColor(QPalette::ButtonText, TerminalSkin::accent(skin));
    m_homePageLink->setPalette(link);
    // The icon is a picture already drawn in the accent colour, which a palette change does not
    // reach, so it is made again for each skin.
    m_homePageLink->setIcon(Icons::icon(QStringLiteral("link"), TerminalSkin::accent(skin)));
}
