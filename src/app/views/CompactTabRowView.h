#pragma once

#include "app/views/TabRowBase.h"

class ElidedLabel;

// A tab in the collapsed sidebar: the status dot and the title only; closing and detaching are
// in the context menu, and the hover help names the tab and its selection key.
class CompactTabRowView : public TabRowBase
{
    Q_OBJECT

public:
    CompactTabRowView(TerminalSession &tab, TerminalVisualSkin skin, QWidget *parent = nullptr);

    ElidedLabel *titleLabel() const { return m_title; }

protected:
    void refresh() override;

private:
    ElidedLabel *m_title = nullptr;
};
