#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QToolButton>

#include <optional>

// One tag filter of the SSH profile list, a capsule: "#tag", or "all" for no filter. The
// chosen chip is white on the accent colour.
class SidebarTagChip : public QToolButton
{
    Q_OBJECT

public:
    SidebarTagChip(const QString &title, const std::optional<QString> &tag, bool selected, TerminalVisualSkin skin,
                   QWidget *parent = nullptr);

    std::optional<QString> tag() const { return m_tag; }
    bool isSelected() const { return m_selected; }

private:
    std::optional<QString> m_tag;
    bool m_selected;
};
