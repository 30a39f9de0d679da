/*
 * Keeps a symbol matched to the text beside it: applySymbol draws the pixmap from the text label's
 * present font and tone, at construction, on a skin change and after set. The colour is part of
 * the pixmap, so a new skin needs a new pixmap.
 */
#include "settings/views/SymbolLabel.h"

#include "platform/Icons.h"
#include "preferences/TerminalPreferences.h"

#include <QFontMetrics>
#include <QHBoxLayout>

SymbolLabel::SymbolLabel(const QString &symbolName, const QString &text, TextStyle style,
                         TerminalPreferences &preferences, SettingsLabel::Tone tone, QFont::Weight weight,
                         QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_symbolName(symbolName)
    , m_symbol(new QLabel)
    , m_text(new SettingsLabel(text, style, preferences, tone, weight))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(m_symbol);
    row->addWidget(m_text);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SymbolLabel::applySymbol);
    applySymbol();
}

void SymbolLabel::set(const QString &symbolName, const QString &text, SettingsLabel::Tone tone)
{
    m_symbolName = symbolName;
    m_text->setText(text);
    // The tone has to be on the text label before applySymbol runs, which reads it back from
    // there.
    m_text->setTone(tone);
    applySymbol();
}

void SymbolLabel::applySymbol()
{
    // The symbol is a square as high as the font of the text, so it grows with the text style.
    const int side = QFontMetrics(m_text->font()).height();
    // A symbol's thin strokes show fainter than text in the same colour, so beside a faded
    // text it keeps the full text colour.
    const SettingsLabel::Tone tone = m_text->tone();
    const bool faded = tone == SettingsLabel::Tone::secondary || tone == SettingsLabel::Tone::tertiary;
    const QColor color = SettingsLabel::color(faded ? SettingsLabel::Tone::primary : tone, m_preferences);
    m_symbol->setPixmap(Icons::icon(m_symbolName, color).pixmap(QSize(side, side), devicePixelRatioF()));
    m_symbol->setFixedSize(side, side);
}
