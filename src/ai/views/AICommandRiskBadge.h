#pragma once

#include "records/TerminalCommandRiskProfile.h"

#include <QLabel>

// The risk level of a suggested command as a small coloured capsule: green read-only, orange
// mutating, red dangerous, yellow unknown. It never shows the reasons, never wraps or shortens.
class AICommandRiskBadge : public QLabel
{
    Q_OBJECT

public:
    explicit AICommandRiskBadge(const TerminalCommandRiskProfile &profile, QWidget *parent = nullptr);

    static QColor color(TerminalCommandRiskLevel level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
