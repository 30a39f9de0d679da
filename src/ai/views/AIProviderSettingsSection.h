#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AIProviderChoiceView;
class AIProviderSettingsModel;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SegmentedControl;
class TerminalPreferences;
class UserDefaults;

// The AI page of the settings window: the account link card, the provider grid, the custom
// provider's name, the base URL (with the gateway's region presets) and the model, the models
// the provider reports as chips, the API key with Save and Clear, the status line and the
// privacy note. Everything it edits lives in the preferences, the keyring or its model
// (`model()`, whose key draft and status line the settings window may keep in its session).
// Showing the page refreshes the model list and prepares the account link; hiding it stops
// the link.
class AIProviderSettingsSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int presetPickerWidth = 260;

    AIProviderSettingsSection(TerminalPreferences &preferences, UserDefaults &defaults, QWidget *parent = nullptr);

    AIProviderSettingsModel &model() const { return *m_model; }

    // The controls, for the settings window's search and for tests.
    const QList<AIProviderChoiceView *> &providerTiles() const { return m_tiles; }
    QLineEdit *customNameField() const { return m_customName; }
    QLineEdit *baseURLField() const { return m_baseURL; }
    QLineEdit *modelField() const { return m_modelField; }
    QLineEdit *apiKeyField() const { return m_apiKey; }
    QPushButton *saveKeyButton() const { return m_save; }
    QPushButton *clearKeyButton() const { return m_clear; }
    QToolButton *refreshModelsButton() const { return m_refresh; }
    QPushButton *connectButton() const { return m_connect; }
    // One button per listed model, in order.
    QList<QToolButton *> modelChips() const;
    QList<QToolButton *> presetButtons() const;
    QLabel *modelMessageLabel() const { return m_modelMessage; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *loginMessageLabel() const { return m_loginMessage; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAccountCard();
    QWidget *buildEndpoint();
    QWidget *buildModels();
    QWidget *buildAPIKey();
    void layoutTiles();
    void refresh();
    void refreshModelArea();
    void refreshPresets();

    TerminalPreferences &m_preferences;
    AIProviderSettingsModel *m_model = nullptr;

    QLabel *m_connectIcon = nullptr;
    QPushButton *m_connect = nullptr;
    QLabel *m_loginMessage = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<AIProviderChoiceView *> m_tiles;
    int m_gridColumns = 0;
    QWidget *m_customNameRow = nullptr;
    QLineEdit *m_customName = nullptr;
    QWidget *m_presetRow = nullptr;
    SegmentedControl *m_presets = nullptr;
    QLineEdit *m_baseURL = nullptr;
    QLineEdit *m_modelField = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_chipArea = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QStringList m_shownChips;
    QString m_shownChipModel;
    QLabel *m_modelMessage = nullptr;
    QLabel *m_keyStateSymbol = nullptr;
    QLabel *m_keyState = nullptr;
    QLineEdit *m_apiKey = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_status = nullptr;
};
