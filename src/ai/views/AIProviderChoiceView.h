#pragma once

#include "preferences/AIProviderKind.h"
#include "preferences/TerminalVisualSkin.h"

#include <QAbstractButton>

// One provider in the settings' grid: its symbol, a check mark when chosen, its name and a
// summary of at most two lines, on a rounded tile filled and outlined by the skin.
class AIProviderChoiceView : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int minimumTileWidth = 150;
    static constexpr int minimumTileHeight = 104;

    AIProviderChoiceView(AIProviderKind provider, TerminalVisualSkin skin, QWidget *parent = nullptr);

    AIProviderKind provider() const { return m_provider; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSkin(TerminalVisualSkin skin);

    static QString symbolName(AIProviderKind provider);
    // The summary as the tile shows it at its present width: broken between words, and when
    // more would follow the second line, that line ends with the last whole word that leaves
    // room for an ellipsis.
    QStringList shownSummary() const;
    QFont summaryFont() const;
    int textWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AIProviderKind m_provider;
    TerminalVisualSkin m_skin;
    bool m_selected = false;
};
