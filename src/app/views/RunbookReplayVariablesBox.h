#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QPointer>
#include <QWidget>

class CommandInspectorModel;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QToolButton;

// The replay script's variables: the home and working directory to stand in for, as typed
// (blank means the defaults), a button that clears both, and the line with the values the
// script will use.
class RunbookReplayVariablesBox : public QWidget
{
    Q_OBJECT

public:
    explicit RunbookReplayVariablesBox(CommandInspectorModel &model, QWidget *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);
    QLineEdit *homeField() const { return m_home; }
    QLineEdit *workingDirectoryField() const { return m_workdir; }
    QToolButton *resetButton() const { return m_reset; }
    ElidedLabel *defaultsLine() const { return m_defaults; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QPointer<CommandInspectorModel> m_model;
    TerminalVisualSkin m_skin = TerminalVisualSkin::seaSalt;
    QLineEdit *m_home = nullptr;
    QLineEdit *m_workdir = nullptr;
    QToolButton *m_reset = nullptr;
    ElidedLabel *m_defaults = nullptr;
};
