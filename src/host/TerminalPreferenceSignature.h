#pragma once

#include "preferences/GlassMaterial.h"
#include "preferences/TerminalCursorShape.h"
#include "preferences/TerminalVisualSkin.h"

#include <QString>
#include <QStringList>

class TerminalPreferences;

// The settings that shape a terminal's look, compared as a whole, so a tab redoes its
// colours, font and backgrounds only when one of them changed.
struct TerminalPreferenceSignature {
    TerminalVisualSkin skin{};
    QString fontFamily;
    QStringList fallbackFontFamilies;
    double fontSize = 0;
    double lineHeight = 0;
    bool glassEnabled = false;
    GlassMaterial glassMaterial{};
    double glassOpacity = 0;
    double windowOpacity = 0;
    double terminalOpacity = 0;
    double tintOpacity = 0;
    bool optionAsMeta = false;
    bool mouseReporting = false;
    qint64 scrollbackLines = 0;
    qint64 imageCacheMegabytes = 0;
    TerminalCursorShape cursorShape{};
    bool cursorBlink = false;

    static TerminalPreferenceSignature of(const TerminalPreferences &preferences);
    bool operator==(const TerminalPreferenceSignature &) const = default;
};
