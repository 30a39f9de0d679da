#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QWidget>

class QVariantAnimation;
class QVBoxLayout;
class SidebarSectionHeader;

// The collapsible card every sidebar section sits in: a header line (symbol, title, chevron)
// that opens and closes the card, and the section's content below it while open. The card
// keeps its open state for as long as it exists; the content is built once by the section and
// only hidden while the card is closed. Colours follow the skin: the fill and the border are
// stronger while the card is open.
class SidebarSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int animationMs = 160;

    SidebarSection(const QString &title, const QString &systemImage, TerminalVisualSkin skin, bool isExpanded,
                   QWidget *parent = nullptr);

    // Where the section puts its content (a column, 7 points between items).
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QWidget *contentArea() const { return m_content; }
    SidebarSectionHeader *header() const { return m_header; }

    bool isExpanded() const { return m_expanded; }
    // Opens or closes the card; the content slides in or out.
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }
    // Whether the open or close movement is still under way.
    bool isAnimating() const;

    TerminalVisualSkin skin() const { return m_skin; }
    // Sections recolour their own content as well.
    virtual void setSkin(TerminalVisualSkin skin);

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalVisualSkin m_skin;
    bool m_expanded;
    SidebarSectionHeader *m_header = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QVariantAnimation *m_slide = nullptr;
};
