#pragma once

#include "settings/views/SettingsLabel.h"

#include <QVBoxLayout>
#include <QWidget>

class TerminalPreferences;

// The base of the settings pages: a column of rows, leading-aligned, `spacing` apart, with
// the page's texts in the shared styles. A page holds no settings state: every control reads
// and writes the settings object.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    SettingsPage(TerminalPreferences &preferences, int spacing, QWidget *parent = nullptr);

protected:
    TerminalPreferences &preferences() const { return m_preferences; }
    QVBoxLayout *column() const { return m_column; }
    // A localized headline, help text (caption, secondary, wrapping) or small heading.
    SettingsLabel *addHeadline(const QString &key);
    SettingsLabel *addHelp(const QString &key, TextStyle style = TextStyle::caption);
    SettingsLabel *helpText(const QString &text, TextStyle style = TextStyle::caption) const;
    // A hairline across the page with `space` above and below it.
    void addDivider(int space);
    template <typename Row>
    Row *add(Row *row)
    {
        m_column->addWidget(row);
        return row;
    }

private:
    TerminalPreferences &m_preferences;
    QVBoxLayout *m_column;
};
