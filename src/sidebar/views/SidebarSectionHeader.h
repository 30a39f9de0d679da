#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QAbstractButton>

// The clickable top line of a sidebar section: the section's symbol and title on the left and
// a chevron on the right that points down while the section is open. The whole line reacts.
class SidebarSectionHeader : public QAbstractButton
{
    Q_OBJECT

public:
    SidebarSectionHeader(const QString &title, const QString &systemImage, TerminalVisualSkin skin,
                         QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    void setSkin(TerminalVisualSkin skin);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
    TerminalVisualSkin m_skin;
    bool m_expanded = false;
};
