#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SettingsLabel;
class TerminalPreferences;

// Edits the ordered fallback font families (at most eight): a row per family with its
// position, a menu of the installed families no other row holds, and buttons to move it up or
// down and remove it; an add button appends the first family not listed yet. Every edit
// writes the whole list to the settings at once. A family that is not installed here stays
// listed, marked as such and naming the family drawn in its place.
class FallbackFontListEditor : public QWidget
{
    Q_OBJECT

public:
    struct Row {
        QComboBox *menu;
        QToolButton *moveUp;
        QToolButton *moveDown;
        QToolButton *remove;
    };

    FallbackFontListEditor(const QString &title, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QList<Row> rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }
    SettingsLabel *emptyText() const { return m_empty; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void write(const std::optional<QStringList> &families);

    TerminalPreferences &m_preferences;
    SettingsLabel *m_empty;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_add;
    QList<Row> m_rows;
};
