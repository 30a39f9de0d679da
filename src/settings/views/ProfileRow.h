#pragma once

#include "preferences/TerminalProfile.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class TerminalPreferences;
class TerminalProfileStore;

// One local profile on the profiles page: a star for the default profile (a terminal symbol
// for the others), its name and its shell and prompt, and buttons that make it the default
// or delete it at once (both disabled for the default profile), and one that asks to edit it.
class ProfileRow : public QWidget
{
    Q_OBJECT

public:
    ProfileRow(const TerminalProfile &profile, TerminalProfileStore &store, TerminalPreferences &preferences,
               QWidget *parent = nullptr);

    QUuid profileID() const { return m_profile.id; }
    QPushButton *setDefaultButton() const { return m_setDefault; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }
    QString symbolName() const;

signals:
    void editRequested(const TerminalProfile &profile);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalProfile m_profile;
    TerminalPreferences &m_preferences;
    QPushButton *m_setDefault;
    QToolButton *m_edit;
    QToolButton *m_delete;
};
