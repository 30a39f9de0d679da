#pragma once

#include "ssh/SSHRouteDiagnosticPlanStep.h"

#include <QList>
#include <QString>

// One probe command shown with the configuration preview, with the diagnostic step it stands for.
struct SSHConfigPreviewCommand {
    QString title;
    QString command;
    SSHRouteDiagnosticPlanStep diagnosticStep;

    bool operator==(const SSHConfigPreviewCommand &) const = default;
    QString id() const { return title + QLatin1Char('-') + command; }
};

// A profile's generated configuration as the preview sheet shows it, with its figures and
// probe commands.
struct SSHConfigPreview {
    QString config;
    QString configPath;
    QString targetAlias;
    int hostBlockCount = 0;
    int lineCount = 0;  // non-empty lines of `config`
    QList<SSHConfigPreviewCommand> commands;
    // What the probes leave out and why, one sentence each.
    QStringList notes;

    bool operator==(const SSHConfigPreview &) const = default;
};
