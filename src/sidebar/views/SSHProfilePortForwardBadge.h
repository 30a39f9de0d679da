#pragma once

#include "sidebar/views/SidebarCountBadge.h"

// The teal badge with the number of a profile's port forwards; its help lists one forward
// per line. A profile without forwards gets no badge (see `make`).
class SSHProfilePortForwardBadge : public SidebarCountBadge
{
    Q_OBJECT

public:
    SSHProfilePortForwardBadge(qsizetype count, const QString &summary, QWidget *parent = nullptr);

    // The badge, or null when there is nothing to count.
    static SSHProfilePortForwardBadge *make(qsizetype count, const QString &summary);
    static QColor tealColor();
};
