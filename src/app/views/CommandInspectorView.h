#pragma once

#include "app/views/CommandBlockCard.h"
#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AIExplainPanel;
class CommandBlockListModel;
class CommandBlockListView;
class CommandInspectorEmptyState;
class CommandInspectorModel;
class ElidedLabel;
class IconButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class RunbookExportButtons;
class RunbookOptionToggles;
class RunbookReplayVariablesBox;
class SegmentedControl;
class TerminalPreferences;
class TerminalWorkspace;
class ToggleChip;

// The right panel that shows what happened in the selected tab: a search field with a
// failures-only switch, the advanced controls (runbook options, replay variables, the AI
// context scope, a note, the exports and the sensitive-output notice), the notice line, the
// AI explanation, and the list of cards (the history match, then the blocks, newest first) or
// a line saying why there is nothing to list. Its state lives as long as it is shown; switching
// tabs keeps it. It follows the selected tab as its blocks and output change.
class CommandInspectorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;

    CommandInspectorView(TerminalWorkspace &workspace, TerminalPreferences &preferences, QWidget *parent = nullptr);
    ~CommandInspectorView() override;

    CommandInspectorModel &model() const { return *m_model; }
    CommandBlockListModel &listModel() const { return *m_listModel; }
    CommandBlockListView *list() const { return m_list; }
    CommandInspectorEmptyState *emptyState() const { return m_empty; }
    QLineEdit *searchField() const { return m_search; }
    ToggleChip *failuresOnlyChip() const { return m_failuresOnly; }
    QToolButton *advancedButton() const { return m_advancedButton; }
    QWidget *advancedControls() const { return m_advanced; }
    RunbookOptionToggles *optionToggles() const { return m_options; }
    RunbookReplayVariablesBox *replayVariables() const { return m_variables; }
    SegmentedControl *contextScopePicker() const { return m_scope; }
    QPlainTextEdit *noteField() const { return m_note; }
    RunbookExportButtons *exportButtons() const { return m_exports; }
    QWidget *sensitiveNotice() const { return m_sensitive; }
    QLabel *sensitiveNoticeText() const { return m_sensitiveText; }
    QLabel *noticeLine() const { return m_notice; }
    QLabel *subtitle() const { return m_subtitle; }
    IconButton *closeButton() const { return m_close; }
    AIExplainPanel *explainPanel() const { return m_explainPanel; }

    // Puts the keys in the search field.
    void focusSearch();

signals:
    // The close button: the window hides the panel.
    void closeRequested();
    // Escape in the search field emptied it: the keys go back to the terminal.
    void searchDismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSearchSection();
    QWidget *makeAdvancedControls();
    void refreshState();
    void refreshContent();
    void applySkin();
    // The notice floats over the foot of the panel: it comes and goes without moving the cards
    // under the pointer.
    void placeNotice();
    void runCardAction(const TerminalCommandBlock &block, CommandBlockCard::Action action);

    QPointer<TerminalPreferences> m_preferences;
    std::unique_ptr<CommandInspectorModel> m_model;
    std::unique_ptr<CommandBlockListModel> m_listModel;

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    IconButton *m_close = nullptr;
    QLineEdit *m_search = nullptr;
    ToggleChip *m_failuresOnly = nullptr;
    QToolButton *m_advancedButton = nullptr;
    QWidget *m_advanced = nullptr;
    RunbookOptionToggles *m_options = nullptr;
    RunbookReplayVariablesBox *m_variables = nullptr;
    SegmentedControl *m_scope = nullptr;
    QPlainTextEdit *m_note = nullptr;
    RunbookExportButtons *m_exports = nullptr;
    QWidget *m_sensitive = nullptr;
    QLabel *m_sensitiveIcon = nullptr;
    QLabel *m_sensitiveText = nullptr;
    QLabel *m_notice = nullptr;
    AIExplainPanel *m_explainPanel = nullptr;
    QStackedWidget *m_content = nullptr;
    CommandInspectorEmptyState *m_empty = nullptr;
    CommandBlockListView *m_list = nullptr;
    QList<QWidget *> m_dividers;
};
