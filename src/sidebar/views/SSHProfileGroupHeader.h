#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QAbstractButton>

// The header of one group of the SSH profile list: a chevron, the group's name and the number
// of its profiles in a capsule. A click opens or closes the group.
class SSHProfileGroupHeader : public QAbstractButton
{
    Q_OBJECT

public:
    SSHProfileGroupHeader(const QString &groupID, const QString &name, qsizetype count, bool collapsed,
                          TerminalVisualSkin skin, QWidget *parent = nullptr);

    QString groupID() const { return m_groupID; }
    bool isCollapsed() const { return m_collapsed; }
    qsizetype count() const { return m_count; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_groupID;
    qsizetype m_count;
    bool m_collapsed;
    TerminalVisualSkin m_skin;
};
