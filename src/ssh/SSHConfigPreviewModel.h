#pragma once

#include "ssh/SSHConfigPreview.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteProbeSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the configuration preview sheet shows and does, without widgets: the profile's
// generated configuration as computed when the sheet opened, the probe commands of its first
// hop with the results pasted back or run, and the status line every action writes. Actions
// that copy return the text for the clipboard (nothing when nothing is to be copied); the
// sheet puts it there. Copying or running a probe first writes the configuration file the
// probes name.
class SSHConfigPreviewModel : public QObject
{
    Q_OBJECT

public:
    explicit SSHConfigPreviewModel(const SSHConnectionProfile &profile, QObject *parent = nullptr);

    const SSHConnectionProfile &profile() const { return m_profile; }
    const SSHConfigPreview &preview() const { return m_preview; }
    const QList<SSHConfigPreviewCommand> &commands() const { return m_preview.commands; }
    SSHRouteProbeSession &probes() { return m_probes; }
    const SSHRouteProbeSession &probes() const { return m_probes; }
    QString message() const { return m_message; }

    // The configuration text on screen.
    QString copyConfiguration();
    // Writes the configuration file, then gives the commands one per line.
    std::optional<QString> copyCommands(const QList<SSHConfigPreviewCommand> &commands);
    // Interprets the clipboard's text (nothing when it holds none) as the command's output.
    void parseClipboard(int position, const std::optional<QString> &clipboardText);
    // The masked Markdown report; nothing while no command has a result.
    std::optional<QString> copyResultsReport();
    void clearResults();
    // Writes the configuration file, then runs the command (or every command).
    void runCommand(int position);
    void runAllCommands();
    // Whether a tab of the profile is open, asked when a probe runs: such a tab holds the
    // ports of the profile's forwards, so the connection check runs without them.
    void setProfileTabOpen(std::function<bool()> open) { m_profileTabOpen = std::move(open); }
    // The masked output of the step's last run; nothing for a pasted result.
    std::optional<QString> copyRunOutput(int position);

signals:
    void changed();

private:
    // The configuration written to its file; false (and the message says why) when it fails.
    bool writeConfiguration(int *freshCommandCount = nullptr);
    void setMessage(const QString &message);
    void startRun(int position);

    SSHConnectionProfile m_profile;
    SSHConfigPreview m_preview;
    SSHRouteProbeSession m_probes;
    QString m_message;
    std::function<bool()> m_profileTabOpen;
};
