#pragma once

#include "tunnel/SessionTunnelConfiguration.h"
#include "tunnel/SessionTunnelPreset.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SessionTunnelTab;

// The sheet in which the user sets up a tunnel on a tab: the remote target, the local port and
// a name, with the recently used presets as one-click fillers and a notice about the loopback
// listener and the tab's terminal. It starts nothing itself: Start hands the form, as typed, to
// the presenter's start action, and stays open showing the error it returns.
class SessionTunnelCreateSheet : public QDialog
{
    Q_OBJECT

public:
    // Nothing on success, else the text to show.
    using StartAction = std::function<std::optional<QString>(const SessionTunnelConfiguration &)>;

    static constexpr int sheetWidth = 580;

    SessionTunnelCreateSheet(SessionTunnelTab *tab, const QList<SessionTunnelPreset> &presets, StartAction onStart,
                             QWidget *parent = nullptr);

    // The form as it stands.
    SessionTunnelConfiguration configuration() const;
    QString errorMessage() const { return m_errorMessage; }
    QString sessionDescription() const;
    QList<QPushButton *> presetButtons() const { return m_presetButtons; }

    void applyPreset(const SessionTunnelPreset &preset);
    void start();

private:
    QLineEdit *portField(const QString &objectName, qint64 *value);
    void setErrorMessage(const QString &message);
    void fitHeight();
    void refreshSessionDescription();

    QPointer<SessionTunnelTab> m_tab;
    StartAction m_onStart;
    qint64 m_targetPort = 3306;
    qint64 m_localPort = 13306;
    QString m_errorMessage;
    QLabel *m_session = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_targetHost = nullptr;
    QLineEdit *m_targetPortField = nullptr;
    QLineEdit *m_localPortField = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_errorRow = nullptr;
    QList<QPushButton *> m_presetButtons;
};
