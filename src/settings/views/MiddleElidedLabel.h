#pragma once

#include "settings/views/SettingsLabel.h"

// A settings text on one line that shows as much as fits, leaving out the middle (long
// paths and commands keep their start and their end).
class MiddleElidedLabel : public SettingsLabel
{
    Q_OBJECT

public:
    MiddleElidedLabel(const QString &text, TextStyle style, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QString fullText() const { return m_fullText; }
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fullText;
};
