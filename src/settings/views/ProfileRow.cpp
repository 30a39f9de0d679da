/*
 * Builds one row from a copy of a profile taken at construction and paints the rounded background
 * behind it. Clicks on set-default and delete go straight to the store by profile id, while an
 * edit click only emits a signal carrying the row's copy. Texts, icon colours and enabled states
 * are fixed when the row is made, so a changed profile or skin needs a new row, which ProfilesPage
 * supplies by rebuilding its list.
 */
#include "settings/views/ProfileRow.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/views/SettingsLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

ProfileRow::ProfileRow(const TerminalProfile &profile, TerminalProfileStore &store, TerminalPreferences &preferences,
                       QWidget *parent)
    : QWidget(parent)
    , m_profile(profile)
    , m_preferences(preferences)
    , m_setDefault(new QPushButton(L10n::string(QStringLiteral("profile.set_default"))))
    , m_edit(new QToolButton)
    , m_delete(new QToolButton)
{
    // The object name is the profile id in plain hyphenated form, so it does not depend on the
    // display name.
    setObjectName(profile.id.toString(QUuid::WithoutBraces));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto *symbol = new QLabel;
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    const QColor symbolColor =
        profile.isDefault ? TerminalSkinPalette::star(preferences.skin()) : SettingsLabel::color(SettingsLabel::Tone::secondary, preferences);
    // symbolName() reads m_profile, which the initializer list has already filled. The 14-point
    // size is scaled by the device pixel ratio: a ratio of 2 asks for a 28-pixel image.
    symbol->setPixmap(Icons::icon(symbolName(), symbolColor).pixmap(QSize(14, 14), devicePixelRatioF()));
    row->addWidget(symbol);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new SettingsLabel(profile.displayName(), TextStyle::subheadline, preferences,
                                       SettingsLabel::Tone::primary, QFont::DemiBold));
    texts->addWidget(new SettingsLabel(L10n::string(titleKey(profile.shell)) + QStringLiteral(" \u00b7 ")
                                           + L10n::string(titleKey(profile.promptStyle)),
                                       TextStyle::caption, preferences, SettingsLabel::Tone::secondary));
    row->addLayout(texts);
    row->addStretch(1);
    // The stretch can shrink to nothing in a narrow row; this fixed gap still keeps the texts off
    // the buttons.
    row->addSpacing(8);

    m_setDefault->setFlat(true);
    // Qt makes push buttons inside a dialog auto-default, which would let Enter press this one.
    m_setDefault->setAutoDefault(false);
    m_setDefault->setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    m_setDefault->setEnabled(!profile.isDefault);
    row->addWidget(m_setDefault);
    m_edit->setAutoRaise(true);
    // The theme's own icons are drawn for the desktop's palette, not the skin's.
    const QColor ink = TerminalSkinPalette::text(preferences.skin());
    m_edit->setIcon(Icons::icon(QStringLiteral("pencil"), ink));
    m_edit->setToolTip(L10n::string(QStringLiteral("profile.edit")));
    m_edit->setAccessibleName(m_edit->toolTip());
    row->addWidget(m_edit);
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::icon(QStringLiteral("trash"), ink));
    m_delete->setToolTip(L10n::string(QStringLiteral("profile.delete")));
    m_delete->setAccessibleName(m_delete->toolTip());
    m_delete->setEnabled(!profile.isDefault);
    row->addWidget(m_delete);

    // The store is the context object and the lambdas hold the id by value, so they use nothing of
    // the row, which a store change can hide and schedule for deletion while its own click is
    // still being handled.
    const QUuid id = profile.id;
    connect(m_setDefault, &QPushButton::clicked, &store, [&store, id] { store.setDefaultProfile(id); });
    connect(m_edit, &QToolButton::clicked, this, [this] { emit editRequested(m_profile); });
    connect(m_delete, &QToolButton::clicked, &store, [&store, id] { store.deleteProfile(id); });
}

QString ProfileRow::symbolName() const
{
    return m_profile.isDefault ? QStringLiteral("star.fill") : QStringLiteral("terminal");
}

void ProfileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = TerminalSkin::controlFill(m_preferences.skin());
    // Scales the skin's own alpha instead of replacing it: a control fill at 0.5 is painted at
    // 0.3.
    fill.setAlphaF(float(fill.alphaF() * 0.6));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(shape, fill);
}
