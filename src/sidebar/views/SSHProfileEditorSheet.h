#pragma once

#include "sidebar/SSHProfileEditorForm.h"

#include <QDialog>

#include <functional>
#include <optional>

class ClampedLabel;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SSHProfileEditorPanel;
class SegmentedControl;

// The sheet in which the user creates or edits one SSH profile. It edits a working copy
// (SSHProfileEditorForm) and shows, live from what is typed, the route through the jump
// hosts, a table of the port forwards with their access addresses, and the preflight issues
// and security warnings. Save hands the edited profile to `onSave`, which may refuse it with a
// reason the sheet then shows; Cancel (or Escape, or closing the sheet) calls `onCancel`. The
// presenter stores the profile and closes the sheet; the sheet stores nothing.
class SSHProfileEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    // Returns the reason the profile was refused, or nothing when it was taken.
    using SaveAction = std::function<std::optional<QString>(const SSHConnectionProfile &)>;

    SSHProfileEditorSheet(const SSHConnectionProfile &profile, std::function<void()> onCancel, SaveAction onSave,
                          QWidget *parent = nullptr);

    // The main screen's visible height less 160, within 520...680; 600 without a screen.
    static int sheetHeight(std::optional<int> visibleScreenHeight);

    const SSHProfileEditorForm &form() const { return m_form; }
    SSHConnectionProfile editedProfile() const { return m_form.editedProfile(); }

    // The controls, for tests that drive them as a person would.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *groupField() const { return m_group; }
    QLineEdit *tagsField() const { return m_tags; }
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *portField() const { return m_port; }
    SegmentedControl *environmentPicker() const { return m_environment; }
    SegmentedControl *safetyPolicyPicker() const { return m_safetyPolicy; }
    QCheckBox *keepAliveBox() const { return m_keepAlive; }
    QLineEdit *keepAliveIntervalField() const { return m_keepAliveInterval; }
    QLineEdit *keepAliveCountField() const { return m_keepAliveCount; }
    QCheckBox *connectionReuseBox() const { return m_reuse; }
    QLineEdit *connectionReusePersistField() const { return m_reusePersist; }
    QCheckBox *reconnectBox() const { return m_reconnect; }
    QLineEdit *reconnectAttemptsField() const { return m_reconnectAttempts; }
    QLineEdit *reconnectDelayField() const { return m_reconnectDelay; }
    QCheckBox *remoteShellIntegrationBox() const { return m_remoteShellIntegration; }
    QPlainTextEdit *identityEditor() const { return m_identities; }
    QPlainTextEdit *jumpEditor() const { return m_jumps; }
    QPlainTextEdit *portForwardEditor() const { return m_forwards; }
    QPlainTextEdit *optionEditor() const { return m_options; }
    QPlainTextEdit *startupEditor() const { return m_startup; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What the previews show now.
    QString routeText() const;
    // The route line: its symbol and its text of at most two lines.
    QWidget *routeLine() const { return m_routeLine; }
    QLabel *routeSymbol() const { return m_routeSymbol; }
    ClampedLabel *routeLabel() const { return m_route; }
    // The forward table's rows (kind, listener, destination, access), empty when no table shows.
    QList<QStringList> forwardPreviewRows() const;
    bool showsForwardWarning() const;
    QStringList preflightTitles() const;
    QStringList securityTitles() const;
    // The reason the last save was refused; empty when none is shown.
    QString refusalText() const;

    void save();
    void reject() override;

protected:
    // The previews are drawn in the sheet's colours: a new palette redraws them.
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeGrid();
    QWidget *makeTextBlock(const char *titleKey, const char *helpKey, int height, QPlainTextEdit **editor,
                           const QString &text, QString SSHProfileEditorForm::*field);
    QLineEdit *makeField(QGridLayout *grid, int row, const char *labelKey, QString SSHProfileEditorForm::*field);
    QLineEdit *makeNumberField(const QString &placeholder, QString SSHProfileEditorForm::*field);
    QCheckBox *makeSwitch(const char *titleKey, bool SSHProfileEditorForm::*field);
    void changed();
    void refreshPreviews();
    void refreshForwardPreview(const SSHConnectionProfile &profile);

    SSHProfileEditorForm m_form;
    std::function<void()> m_onCancel;
    SaveAction m_onSave;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_group = nullptr;
    QLineEdit *m_tags = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_port = nullptr;
    SegmentedControl *m_environment = nullptr;
    SegmentedControl *m_safetyPolicy = nullptr;
    QLabel *m_safetySummary = nullptr;
    QCheckBox *m_keepAlive = nullptr;
    QLineEdit *m_keepAliveInterval = nullptr;
    QLineEdit *m_keepAliveCount = nullptr;
    QCheckBox *m_reuse = nullptr;
    QLineEdit *m_reusePersist = nullptr;
    QCheckBox *m_reconnect = nullptr;
    QLineEdit *m_reconnectAttempts = nullptr;
    QLineEdit *m_reconnectDelay = nullptr;
    QCheckBox *m_remoteShellIntegration = nullptr;
    QPlainTextEdit *m_identities = nullptr;
    QPlainTextEdit *m_jumps = nullptr;
    QPlainTextEdit *m_forwards = nullptr;
    QPlainTextEdit *m_options = nullptr;
    QPlainTextEdit *m_startup = nullptr;
    QWidget *m_routeLine = nullptr;
    QLabel *m_routeSymbol = nullptr;
    ClampedLabel *m_route = nullptr;
    SSHProfileEditorPanel *m_forwardTable = nullptr;
    SSHProfileEditorPanel *m_forwardWarning = nullptr;
    SSHProfileEditorPanel *m_preflight = nullptr;
    SSHProfileEditorPanel *m_security = nullptr;
    QList<QStringList> m_forwardRows;
    QStringList m_preflightTitles;
    QStringList m_securityTitles;
    QLabel *m_refusal = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
