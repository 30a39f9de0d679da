/*
 * Lays out one row: the symbol at the left, a column of three texts that takes the spare width,
 * and the environment badge at the right. Everything is read from the arguments during
 * construction, so a later change to the profile does not show.
 */
#include "ssh/views/SSHProfileSheetHeader.h"

#include "platform/Icons.h"
#include "preferences/views/TextStyle.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/views/EnvironmentBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SSHProfileSheetHeader::SSHProfileSheetHeader(const QString &symbol, const QString &title, const QString &subtitle,
                                             const SSHConnectionProfile &profile, TerminalVisualSkin skin,
                                             QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("headerIcon"));
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    // The 26 pixel symbol is centred in a 34 pixel box, which leaves 4 pixels on each side.
    icon->setPixmap(Icons::icon(symbol, TerminalSkin::accent(skin)).pixmap(26, 26));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLabel = new QLabel(title);
    titleLabel->setFont(TextStyles::font(TextStyle::headline));
    auto *name = new QLabel(profile.displayName());
    name->setObjectName(QStringLiteral("profileName"));
    // The name comes from the profile, and QLabel would otherwise render text that looks like
    // markup.
    name->setTextFormat(Qt::PlainText);
    name->setFont(TextStyles::font(TextStyle::subheadline, QFont::DemiBold));
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setFont(TextStyles::font(TextStyle::caption));
    subtitleLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(titleLabel);
    texts->addWidget(name);
    texts->addWidget(subtitleLabel);
    // The stretch gives the wrapping subtitle its width and pushes the badge to the trailing edge.
    row->addLayout(texts, 1);
    row->addWidget(new EnvironmentBadge(profile.environment, skin), 0, Qt::AlignTop);
}
