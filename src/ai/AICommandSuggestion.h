#pragma once

#include "records/TerminalCommandRiskProfile.h"

#include <QString>
#include <QUuid>

// One command the AI command assistant offers: a single line of shell text, why it fits
// (at most 600 characters) and its risk rating.
struct AICommandSuggestion {
    QUuid id = QUuid::createUuid();
    QString command;
    QString explanation;
    TerminalCommandRiskProfile riskProfile;

    // Rated by the risk analyzer from the command.
    static AICommandSuggestion make(const QString &command, const QString &explanation);

    bool operator==(const AICommandSuggestion &) const = default;
};
