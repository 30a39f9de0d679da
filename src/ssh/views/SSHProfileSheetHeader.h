#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

struct SSHConnectionProfile;

// The top of a sheet about one SSH profile: the sheet's symbol in the accent colour, its
// title, the profile's name and a line of help, and the profile's environment badge.
class SSHProfileSheetHeader : public QWidget
{
    Q_OBJECT

public:
    SSHProfileSheetHeader(const QString &symbol, const QString &title, const QString &subtitle,
                          const SSHConnectionProfile &profile, TerminalVisualSkin skin, QWidget *parent = nullptr);
};
